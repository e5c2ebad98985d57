/*
 * Lays out a fixed-size log window and fills it in two steps: ShowOnReply brings it up and arms a
 * timer, and OnTimer copies whatever text the shared state holds by then. Every way of closing
 * meets in OnCloseButton, which hides the window and calls the owner back.
 */
#include "viewer/CLogView.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace {

// Dialog 213 is 411 x 399 dialog units of an 8-point font: 3/2 pixels
// across, 13/8 down per unit.
QRect fromDialogUnits(int x, int y, int width, int height)
{
    // Integer division drops fractions: 411 x 399 units become 616 x 648 pixels.
    return {x * 3 / 2, y * 13 / 8, width * 3 / 2, height * 13 / 8};
}

} // namespace

CLogView::CLogView(const dvr::LogViewState& state, std::function<void()> closed,
                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      m_state(state), m_closed(std::move(closed)), m_timers([this](int id) { OnTimer(id); }, this)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Remote Log View"));
    setModal(false);
    setFixedSize(fromDialogUnits(0, 0, 411, 399).size());

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QString::number(kTextId));
    m_text->setAccessibleName(QStringLiteral("Remote Log"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setGeometry(fromDialogUnits(7, 7, 397, 362));

    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QString::number(kCloseId));
    // Buttons in a QDialog are auto-default, so Enter could otherwise press Close.
    m_close->setAutoDefault(false);
    m_close->setGeometry(fromDialogUnits(354, 378, 50, 14));
    connect(m_close, &QPushButton::clicked, this, &CLogView::OnCloseButton);
}

void CLogView::ShowOnReply()
{
    show();
    raise();
    activateWindow();
    m_timers.SetTimer(kRefreshTimerId, kRefreshDelay);
}

void CLogView::OnTimer(int id)
{
    if (id != kRefreshTimerId)
        return;
    m_timers.KillTimer(id);
    const std::string text = dvr::logViewText(m_state.Text());
    // Passing the size keeps a zero byte from cutting the text short.
    m_text->setPlainText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    QTextCursor cursor = m_text->textCursor();
    cursor.movePosition(QTextCursor::Start);
    m_text->setTextCursor(cursor);
}

void CLogView::OnCloseButton()
{
    // A close within the delay must not leave a fill pending for a hidden view.
    m_timers.KillTimer(kRefreshTimerId);
    hide();
    if (m_closed)
        m_closed();
}

// QDialog::reject is not called, so the callback is the notice of closing, not QDialog's finished
// signal.
void CLogView::reject()
{
    OnCloseButton();
}
