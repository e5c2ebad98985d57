#pragma once
// Helpers of the sound object tests: a scripted playback source, a capture
// sink, the process's threads and open files, and a catcher of warning boxes.

#include "media/CBuffer.h"
#include "media/ShowWarning.h"
#include "tests/fixtures/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dvr::soundtest {

inline size_t threadCount()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

using dvr::test::threadNames;

// Whether this process holds `path` open (a device that writes it is open).
inline bool holdsOpen(const std::filesystem::path& path)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const auto target = std::filesystem::read_symlink(entry.path(), ec);
        if (!ec && target == path)
            return true;
    }
    return false;
}

// A sanitizer may start a helper thread of its own with the first thread; call
// this before counting threads.
inline void warmThreads()
{
    std::thread([] {}).join();
}

// Collects what ShowWarning shows while it lives.
class WarningCatcher {
public:
    WarningCatcher()
    {
        m_old = dvr::setWarningHandler([this](const std::string& text) {
            const std::lock_guard lock(m_mutex);
            m_texts.push_back(text);
        });
    }
    ~WarningCatcher() { dvr::setWarningHandler(std::move(m_old)); }
    WarningCatcher(const WarningCatcher&) = delete;
    WarningCatcher& operator=(const WarningCatcher&) = delete;

    std::vector<std::string> texts() const
    {
        const std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_texts;
    dvr::WarningHandler m_old;
};

// A playback callback's user data: hands out the blocks of its script in order
// (an empty block sets length 0), then length 0 for ever. `primeResults` are
// the results of the first calls; later calls return `laterResult`. `pace`
// makes every call take that long, as a device would.
struct PlaybackScript {
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<int> primeResults;
    int laterResult = 1;
    std::chrono::microseconds pace{0};
    bool silenceForEver = false; // after the script: 256 bytes of silence, not 0

    mutable std::mutex mutex;
    size_t calls = 0;
    std::vector<int32_t> offered; // the buffer length each call was lent

    size_t callCount() const
    {
        const std::lock_guard lock(mutex);
        return calls;
    }

    static int Callback(CBuffer* buffer, void* user)
    {
        auto* self = static_cast<PlaybackScript*>(user);
        if (self->pace.count() > 0)
            std::this_thread::sleep_for(self->pace);
        const std::lock_guard lock(self->mutex);
        const size_t call = self->calls++;
        self->offered.push_back(buffer->GetLength());
        if (call < self->blocks.size()) {
            const std::vector<uint8_t>& block = self->blocks[call];
            std::copy(block.begin(), block.end(), buffer->GetData());
            buffer->SetLength(static_cast<int32_t>(block.size()));
        } else if (self->silenceForEver) {
            std::memset(buffer->GetData(), 0, 256);
            buffer->SetLength(256);
        } else {
            buffer->SetLength(0);
        }
        return call < self->primeResults.size() ? self->primeResults[call] : self->laterResult;
    }
};

// A capture callback's user data: keeps the first `keep` buffers it is lent.
struct CaptureSink {
    size_t keep = 0;
    std::chrono::microseconds pace{0};

    mutable std::mutex mutex;
    size_t calls = 0;
    std::vector<std::vector<uint8_t>> buffers;

    size_t callCount() const
    {
        const std::lock_guard lock(mutex);
        return calls;
    }

    static int Callback(CBuffer* buffer, void* user)
    {
        auto* self = static_cast<CaptureSink*>(user);
        if (self->pace.count() > 0)
            std::this_thread::sleep_for(self->pace);
        const std::lock_guard lock(self->mutex);
        ++self->calls;
        if (self->buffers.size() < self->keep)
            self->buffers.emplace_back(buffer->GetData(), buffer->GetData() + buffer->GetLength());
        return 1;
    }
};

} // namespace dvr::soundtest
