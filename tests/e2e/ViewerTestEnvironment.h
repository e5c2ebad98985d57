#pragma once
// What every test of the viewer's windows needs: a program folder and a drive C
// of its own (Setting.ini, address.dat, EventLog and C:\DVRBACKUP land there),
// the program's names, and message boxes that are recorded and answered
// instead of shown.

#include "media/widgets/CChildWindow.h"
#include "tests/e2e/MessageBoxRecorder.h"
#include "tests/recorder_sim/SimDes.h"
#include "tests/fixtures/QtTestApp.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TestSupport.h"
#include "viewer/CRV_PYLO_NetViewerApp.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace dvr::test {

// One address.dat record laid out by hand: name 50, address 30, port 6, user
// 14, password 20 (enciphered with the recorder's own DES, then zeros).
inline std::vector<uint8_t> record(const std::string& name, const std::string& address,
                                   const std::string& port, const std::string& user,
                                   const std::string& password)
{
    std::vector<uint8_t> bytes(120, 0);
    std::memcpy(bytes.data(), name.data(), std::min<std::size_t>(name.size(), 49));
    std::memcpy(bytes.data() + 50, address.data(), std::min<std::size_t>(address.size(), 29));
    std::memcpy(bytes.data() + 80, port.data(), std::min<std::size_t>(port.size(), 5));
    std::memcpy(bytes.data() + 86, user.data(), std::min<std::size_t>(user.size(), 13));
    const auto block = sim::encipherPassword(password, sim::kDefaultCipherKey);
    std::memcpy(bytes.data() + 100, block.data(), block.size());
    return bytes;
}

// What a viewer pane of `size` shows with the no-signal picture presented.
inline QImage noSignalPane(QSize size)
{
    CChildWindow reference(CChildWindow::kViewerSurfaceWidth, CChildWindow::kViewerSurfaceHeight,
                           ChildWindowMode::Viewer);
    reference.resize(size);
    reference.UpdateScreenRect();
    reference.ShowNoSignal();
    reference.Present(ChildOsd{});
    return reference.GrabPresented();
}

inline std::vector<uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ViewerTestEnvironment {
public:
    ViewerTestEnvironment()
        : m_programEnv("DVR_PROGRAM_DIR", m_programDir.path().string()),
          m_driveEnv("DVR_DRIVE_C", m_driveC.path().string())
    {
        qtApp();
        CRV_PYLO_NetViewerApp::SetApplicationNames();
    }

    ViewerTestEnvironment(const ViewerTestEnvironment&) = delete;
    ViewerTestEnvironment& operator=(const ViewerTestEnvironment&) = delete;

    const std::filesystem::path& programDir() const { return m_programDir.path(); }
    const std::filesystem::path& driveC() const { return m_driveC.path(); }

    // address.dat beside the program with these records.
    void writeAddressBook(const std::vector<std::vector<uint8_t>>& records) const
    {
        std::vector<unsigned char> bytes;
        for (const auto& r : records)
            bytes.insert(bytes.end(), r.begin(), r.end());
        writeFile(m_programDir.path() / "address.dat", bytes);
    }

    // The message boxes shown so far, in order, and the answer to Yes/No questions.
    QStringList messages() const { return m_boxes.messages(); }
    QStringList captions() const { return m_boxes.captions(); }
    void clearMessages() { m_boxes.clearMessages(); }
    void answerYes(bool yes) { m_boxes.answerYes(yes); }

private:
    TempDir m_programDir;
    TempDir m_driveC;
    ScopedEnv m_programEnv;
    ScopedEnv m_driveEnv;
    MessageBoxRecorder m_boxes;
};

} // namespace dvr::test
