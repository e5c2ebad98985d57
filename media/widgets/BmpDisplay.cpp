/*
 * Runs the capture dialog: it keeps one picture in memory and paints, prints or saves it on
 * request. DoModal hands the picture to SetPicture, which stores it as 32-bit RGB, and then runs
 * the event loop until the dialog ends. The picture frame, OnPrint and OnSave all read that one
 * stored image, so they agree on what was captured. The file and printer choices go through
 * replaceable functions, with Qt's own dialogs as the defaults, so printing and saving can run
 * without a user.
 */
#include "media/widgets/BmpDisplay.h"

#include "media/CJpeg.h"
#include "media/CaptureBitmap.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/SkinnedWindow.h"
#include "resources/SkinLayout.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <filesystem>

namespace {

// The picture frame: the captured picture stretched over the whole frame.
class CapturePictureFrame : public QWidget {
public:
    CapturePictureFrame(const QImage& picture, QWidget* parent)
        : QWidget(parent), m_picture(picture)
    {
        // A press here starts a drag of the dialog.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Null until the first SetPicture; the frame then leaves its area unpainted.
        if (m_picture.isNull())
            return;
        QPainter painter(this);
        painter.drawImage(rect(), m_picture);
    }

private:
    // A reference to the dialog's m_picture, not a copy: a picture set later shows at the next
    // repaint without being passed on. The frame must not paint once the dialog's members are
    // gone.
    const QImage& m_picture;
};

// The default chooser behind OnSave. An empty string means cancelled, and OnSave then writes
// nothing.
QString chooseSavePath(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QString::fromLatin1(BmpDisplay::kSaveFilters[0]),
                           QString::fromLatin1(BmpDisplay::kSaveFilters[1])});
    dialog.setDefaultSuffix(QString::fromLatin1(BmpDisplay::kDefaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The default chooser behind OnPrint. The options turned off are ones OnPrint has no use for: it
// draws a single page holding one picture.
bool choosePrinter(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dialog.exec() == QDialog::Accepted;
}

using dvr::ui::toQRect;

} // namespace

// An existing extension is kept, whatever it is: "shot" becomes "shot.JPG", while "shot.bmp" stays
// as it is. An empty path stays empty, so it can't turn into a file named just ".JPG".
QString WithDefaultExtension(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + QString::fromLatin1(BmpDisplay::kDefaultExtension);
}

// A printable area of 4800 x 6600 gives a rectangle 3300 wide and 2400 high. The picture's own
// proportions play no part; drawImage stretches it to fit.
QRect PrintedPictureRect(const QSize& printable)
{
    return {0, 0, printable.height() / 2, printable.width() / 2};
}

void DrawPrintedPicture(QPainter& painter, const QSize& printable, const QImage& picture)
{
    painter.drawImage(PrintedPictureRect(printable), picture);
}

BmpDisplay::BmpDisplay(const CaptureDialogIds& ids, QWidget* parent)
    : QDialog(parent), m_ids(ids), m_chooseSavePath(chooseSavePath), m_choosePrinter(choosePrinter)
{
    setModal(true);
    m_skinNormal = QPixmap::fromImage(dvr::ui::skinPicture(ids.skinSet, ids.skinNormal));
    m_skinPressed = QPixmap::fromImage(dvr::ui::skinPicture(ids.skinSet, ids.skinPressed));
    m_skinLit = QPixmap::fromImage(dvr::ui::skinPicture(ids.skinSet, ids.skinLit));
    m_skin = new dvr::ui::SkinnedWindow(this, QStringLiteral("Capture"), m_skinNormal,
                                        dvr::ui::skinPicture(ids.skinSet, ids.skinMask));
    m_skin->KeepOnScreen(false);
    // Releasing a drag repaints the picture.
    connect(m_skin, &dvr::ui::SkinnedWindow::dragFinished, this,
            [this] { m_pictureFrame->update(); });

    namespace layout = dvr::skin::capture;
    // The drag handler connected above reads m_pictureFrame when the signal arrives, not when it
    // is connected, so the frame may be created after it.
    m_pictureFrame = new CapturePictureFrame(m_picture, this);
    m_pictureFrame->setObjectName(QStringLiteral("picture%1").arg(ids.pictureFrame));
    m_pictureFrame->setGeometry(toQRect(layout::PictureFrame));

    // One row for each button: its control id, caption, place and handler. The id also becomes the
    // object name and the key by which Button finds it, so ids must differ within a program's set.
    const struct {
        int id;
        const char* text;
        dvr::skin::Rect rect;
        void (BmpDisplay::*handler)();
    } buttons[] = {
        {ids.saveButton, "SAVE", layout::SaveButton, &BmpDisplay::OnSave},
        {ids.printButton, "PRINT", layout::PrintButton, &BmpDisplay::OnPrint},
        {ids.closeButton, "CLOSE", layout::CloseButton, &BmpDisplay::OnClose},
    };
    for (const auto& b : buttons) {
        auto* button = new CSkinButton(QString::fromLatin1(b.text), this);
        button->setObjectName(QStringLiteral("button%1").arg(b.id));
        button->SetBitmaps(m_skinNormal, m_skinPressed, m_skinLit);
        button->SetPlacement(b.rect.x, b.rect.y, b.rect.width, b.rect.height);
        connect(button, &CSkinButton::clicked, this, b.handler);
        // The map only refers to the buttons; the dialog is their parent and deletes them.
        m_buttons[b.id] = button;
    }
}

BmpDisplay::~BmpDisplay() = default;

CSkinButton* BmpDisplay::Button(int controlId) const
{
    const auto found = m_buttons.find(controlId);
    return found == m_buttons.end() ? nullptr : found->second;
}

// An empty function would throw when OnSave calls it, so it is replaced by the default here.
void BmpDisplay::SetSavePathChooser(SavePathChooser chooser)
{
    m_chooseSavePath = chooser ? std::move(chooser) : SavePathChooser(chooseSavePath);
}

void BmpDisplay::SetPrinterChooser(PrinterChooser chooser)
{
    m_choosePrinter = chooser ? std::move(chooser) : PrinterChooser(choosePrinter);
}

void BmpDisplay::SetPicture(const QImage& picture)
{
    // OnSave passes the raw rows on and paints nothing itself, so the pixel layout is fixed here,
    // whatever format the caller's image has.
    m_picture = picture.convertToFormat(QImage::Format_RGB32);
    dvr::ui::CentreOnScreen(this);
    update();
}

int BmpDisplay::DoModal(const QImage& picture)
{
    SetPicture(picture);
    return exec();
}

void BmpDisplay::OnClose()
{
    reject();
}

void BmpDisplay::OnPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!m_choosePrinter(printer, this))
        return;
    // Set before begin(), which starts the print job under this name.
    printer.setDocName(QString::fromLatin1(kPrintDocumentName));
    QPainter painter;
    // Fails when the printer can't be opened, for example when its output can't be written.
    // Nothing has been drawn by then, so a message is all that is needed.
    if (!painter.begin(&printer)) {
        dvr::ui::ShowMessage(QStringLiteral("The picture could not be printed."), this);
        return;
    }
    DrawPrintedPicture(painter, QSize(printer.width(), printer.height()), m_picture);
    painter.end();
}

void BmpDisplay::OnSave()
{
    const QString chosen = m_chooseSavePath(this);
    if (chosen.isEmpty())
        return;
    // Stored before anything is written, so SavedPath also names a file whose saving failed.
    m_savedPath = WithDefaultExtension(chosen);

    // The picture as the rows of a 24-bit bitmap: bottom-up, blue, green,
    // red, each row padded to a multiple of 4 bytes.
    std::vector<uint8_t> dib =
        dvr::BitmapToDib(m_picture.constBits(), m_picture.width(), m_picture.height(),
                         static_cast<std::size_t>(m_picture.bytesPerLine()), 24);
    const std::filesystem::path path(QFile::encodeName(m_savedPath).toStdString());
    // Stays as it is when no bitmap could be built, so that case reaches the same message as a
    // failed write.
    JpegSaveResult result = JpegSaveResult::badPicture;
    if (!dib.empty()) {
        CJpeg jpeg;
        // The bitmap starts with its info header; SaveFile gets the address of the first pixel row
        // behind it.
        result = jpeg.SaveFile(path, m_picture.width(), m_picture.height(),
                               dib.data() + dvr::kBitmapInfoHeaderSize);
    }
    if (result != JpegSaveResult::ok)
        dvr::ui::ShowMessage(
            QString::fromStdString(JpegSaveResultText(result, m_savedPath.toStdString())), this);
}
