#pragma once
// The capture dialog of both programs (`BmpDisplay` in the player, `CCapture`
// in the viewer, which differ only in their resource ids): a caption-less,
// skinned modal window that shows the picture CAPTURE has just taken, with
// SAVE (as a JPEG file chosen in a file dialog), PRINT (on a printer chosen
// in the print dialog) and CLOSE. It is dragged by any point that is not a
// button, anywhere (not only within the screen).
//
// The dialog keeps the captured picture in memory for painting, printing and
// saving: "C:\Capture.bmp" is shared by both programs and could by then hold
// another program's capture or a stale one.
//
// Threads: UI thread only.

#include "resources/ResourceIds.h"
#include "resources/SkinPictures.h"

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <functional>
#include <map>

class CSkinButton;
class QPainter;
class QPrinter;

namespace dvr::ui {
class SkinnedWindow;
}

// The resource ids by which the two programs' dialogs differ.
struct CaptureDialogIds {
    dvr::ui::SkinSet skinSet;
    int skinNormal;
    int skinPressed;
    int skinLit;
    int skinMask;
    int pictureFrame;
    int saveButton;
    int printButton;
    int closeButton;
};

inline constexpr CaptureDialogIds kPlayerCaptureIds{
    .skinSet = dvr::ui::SkinSet::Player,
    .skinNormal = dvr::res::player::CaptureNormal,
    .skinPressed = dvr::res::player::CapturePressed,
    .skinLit = dvr::res::player::CaptureLit,
    .skinMask = dvr::res::player::CaptureMask,
    .pictureFrame = 1056,
    .saveButton = 1062,
    .printButton = 1059,
    .closeButton = 1083,
};
inline constexpr CaptureDialogIds kViewerCaptureIds{
    .skinSet = dvr::ui::SkinSet::Viewer,
    .skinNormal = dvr::res::viewer::CaptureNormal,
    .skinPressed = dvr::res::viewer::CapturePressed,
    .skinLit = dvr::res::viewer::CaptureLit,
    .skinMask = dvr::res::viewer::CaptureMask,
    .pictureFrame = 1098,
    .saveButton = 1096,
    .printButton = 1097,
    .closeButton = 1064,
};

// SAVE's file name: `path` as typed, with ".JPG" added when its name has no
// extension.
QString WithDefaultExtension(const QString& path);

// PRINT draws the picture at (0, 0) of the printable area, as wide as half
// the printable height and as high as half the printable width.
QRect PrintedPictureRect(const QSize& printable);
void DrawPrintedPicture(QPainter& painter, const QSize& printable, const QImage& picture);

class BmpDisplay : public QDialog {
    Q_OBJECT

public:
    // Asks for the file SAVE writes; empty when the user cancels.
    using SavePathChooser = std::function<QString(QWidget* parent)>;
    // Lets the user choose and set up `printer`; false when cancelled.
    using PrinterChooser = std::function<bool(QPrinter& printer, QWidget* parent)>;

    static constexpr const char* kPrintDocumentName = "Print1:Test";
    static constexpr const char* kSaveFilters[2] = {"JPG file(*.jpg)", "All files (*.*)"};
    static constexpr const char* kDefaultExtension = "JPG";

    // The player's dialog.
    explicit BmpDisplay(QWidget* parent = nullptr) : BmpDisplay(kPlayerCaptureIds, parent) {}
    BmpDisplay(const CaptureDialogIds& ids, QWidget* parent);
    ~BmpDisplay() override;

    // Shows `picture` and runs the dialog modally; returns when CLOSE (or the
    // Escape key) ends it, with Rejected.
    int DoModal(const QImage& picture);
    // What DoModal does before it runs: takes the picture, centres the
    // window and repaints it (for showing the dialog without running it).
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }

    // SAVE, PRINT, CLOSE.
    void OnSave();
    void OnPrint();
    void OnClose();

    // Empty choosers bring back the system's file and print dialogs.
    void SetSavePathChooser(SavePathChooser chooser);
    void SetPrinterChooser(PrinterChooser chooser);

    // The file the last SAVE wrote to (or tried to).
    const QString& SavedPath() const { return m_savedPath; }
    const CaptureDialogIds& Ids() const { return m_ids; }
    // SAVE, PRINT and CLOSE by their control ids; null for another id.
    CSkinButton* Button(int controlId) const;
    QWidget* PictureFrame() const { return m_pictureFrame; }

private:
    const CaptureDialogIds m_ids;
    dvr::ui::SkinnedWindow* m_skin = nullptr;
    QPixmap m_skinNormal;
    QPixmap m_skinPressed;
    QPixmap m_skinLit;
    std::map<int, CSkinButton*> m_buttons;
    QWidget* m_pictureFrame = nullptr;
    QImage m_picture;
    QString m_savedPath;
    SavePathChooser m_chooseSavePath;
    PrinterChooser m_choosePrinter;
};
