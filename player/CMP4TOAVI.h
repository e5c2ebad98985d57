#pragma once
// The "H264 -> AVI" dialog (161) that LS runs: ".." chooses a channel file
// and fills in its picture size, frame rate and a proposed output path (all
// editable); "Convert H264 to AVI" copies every frame into the AVI file on a
// worker, with the status text of its pass and a progress bar of the frames
// written, and ends by showing the outcome in the status text, then in a
// message box ("FINISH" as information, what went wrong as a warning). Close
// ends the dialog one second later (timer 961), after a conversion that runs
// then. The logic is AviConversion's.
//
// While a conversion runs, ".." and Convert are disabled. Escape and the
// window's close box act as Close. A dialog destroyed during a conversion
// (the program ends) aborts it; no file is written then.
//
// Threads: UI thread; the conversion runs on the dialog's worker, joined
// before the dialog goes.

#include "platform/ui/TimerTable.h"
#include "player/core/AviConversion.h"
#include "player/core/BackgroundJob.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CMP4TOAVI : public QDialog {
    Q_OBJECT

public:
    // Asks for the source file; empty when cancelled.
    using FilePicker = std::function<QString()>;

    struct Hooks {
        // Empty: the system's file dialog.
        FilePicker pickSource;
        // Whether a folder is on a fixed disk; empty: the platform's test.
        dvr::player::FixedDiskTest isFixedDisk;
        // The writer's RIFF size limit (tests give a small one).
        uint64_t maxRiffSize = dvr::player::CH264AviWriter::kMaxRiffSize;
    };

    explicit CMP4TOAVI(QWidget* parent = nullptr);
    CMP4TOAVI(QWidget* parent, Hooks hooks);
    ~CMP4TOAVI() override;

    // Runs the dialog modally.
    int DoModal();

    // Before a source has been chosen, the frame rate field proposes the
    // rate of `recording` (the one the player had open when LS was pressed),
    // as choosing it would; nothing changes when it cannot be read.
    void ProposeRateOf(const std::filesystem::path& recording);

    void SelectSource();   // ".."
    void Convert();        // "Convert H264 to AVI"
    void OnCloseButton();  // "Close"

    bool Converting() const { return m_job.IsActive(); }
    // The outcome of the last conversion.
    const std::optional<dvr::player::AviConversionOutcome>& LastOutcome() const
    {
        return m_outcome;
    }
    dvr::ui::TimerTable& Timers() { return m_timers; }

    // The controls (1098, 1099, 1091, 1017, 1093, 1094, 1095, 1096, 1097, 1104, 1105).
    QLineEdit* SourceEdit() const { return m_source; }
    QPushButton* ChooseButton() const { return m_choose; }
    QLineEdit* OutputEdit() const { return m_output; }
    QLineEdit* WidthEdit() const { return m_width; }
    QLineEdit* HeightEdit() const { return m_height; }
    QLineEdit* FrameRateEdit() const { return m_frameRate; }
    QCheckBox* InterlaceBox() const { return m_interlace; }
    QPushButton* ConvertButton() const { return m_convert; }
    QPushButton* CloseButton() const { return m_close; }
    QProgressBar* ProgressBar() const { return m_progress; }
    QLabel* StatusText() const { return m_status; }

public slots:
    // Escape and the close box: as Close.
    void reject() override;

private:
    void OnTimer(int id);
    void ShowProgress();
    void FinishConversion();
    // The fields into the values / the values into the fields.
    void TakeFields();
    void ShowFields();
    void EnableControls(bool enable);

    Hooks m_hooks;
    dvr::ui::TimerTable m_timers;
    dvr::player::AviFields m_fields;
    bool m_closePending = false;

    dvr::player::AviConversionJob m_conversion;
    dvr::player::AviConversionProgress m_progressValues;
    std::optional<dvr::player::AviConversionOutcome> m_outcome;
    std::optional<dvr::player::AviConversionOutcome> m_workerOutcome;
    dvr::player::BackgroundJob m_job{"avi-convert"}; // joined before the above go

    QLineEdit* m_source = nullptr;
    QPushButton* m_choose = nullptr;
    QLineEdit* m_output = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QLineEdit* m_frameRate = nullptr;
    QCheckBox* m_interlace = nullptr;
    QPushButton* m_convert = nullptr;
    QPushButton* m_close = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
};
