/*
 * Builds a small window with a text and two buttons, starts its timer and brings the ways of
 * ending together. The constructor makes the widgets, connects the clicks and finishes with
 * OnInitDialog(), so the lifetime runs from construction, not from show(). The clicks, the timer,
 * Escape and a close request all lead to End(), which does its work once, guarded by m_ended. The
 * object must therefore live on the heap, because End() schedules its deletion.
 */
#include "viewer/EventPopupDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Auto-default is off because a QDialog otherwise lets Enter press one of its push buttons, which
// could end the pop-up by accident.
QPushButton* makeButton(const char* text, int id, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    button->setMinimumWidth(90);
    return button;
}

} // namespace

EventPopupDialog::EventPopupDialog(const char* caption, int dialogId, int timerId,
                                   const QString& text, std::chrono::milliseconds lifetime,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      m_timerId(timerId), m_timers([this](int id) { OnTimer(id); }, this)
{
    setObjectName(QString::number(dialogId));
    setWindowTitle(QString::fromLatin1(caption));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_text = new QLabel(this);
    m_text->setObjectName(QString::number(kTextId));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setMinimumSize(280, 90);
    m_view = makeButton("View", kViewId, this);
    m_close = makeButton("Close", kCloseId, this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_view);
    buttons->addSpacing(20);
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_text, 1);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_view, &QPushButton::clicked, this, &EventPopupDialog::OnView);
    connect(m_close, &QPushButton::clicked, this, &EventPopupDialog::OnClose);
    OnInitDialog(text, lifetime);
}

void EventPopupDialog::OnInitDialog(const QString& text, std::chrono::milliseconds lifetime)
{
    m_view->setText(QStringLiteral("VIEW"));
    m_close->setText(QStringLiteral("CLOSE"));
    m_text->setText(text);
    m_timers.SetTimer(m_timerId, lifetime);
}

QString EventPopupDialog::Text() const
{
    return m_text->text();
}

void EventPopupDialog::OnView()
{
    // A click that arrives after the end, while deletion is still pending, must not ask for the
    // channel again.
    if (m_ended)
        return;
    emit viewRequested();
    End();
}

void EventPopupDialog::OnClose()
{
    End();
}

void EventPopupDialog::OnTimer(int)
{
    m_timers.KillTimer(m_timerId);
    End();
}

void EventPopupDialog::End()
{
    if (m_ended)
        return;
    // Set before the signal goes out, so a slot of ended() that closes the pop-up again returns at
    // once.
    m_ended = true;
    m_timers.KillTimer(m_timerId);
    hide();
    emit ended();
    // Deferred because End() runs inside this object's own click, timer or close handler, which
    // still needs the object when it returns.
    deleteLater();
}

void EventPopupDialog::reject()
{
    // Escape acts as CLOSE (the base would only hide the window and leave it
    // counted as open).
    OnClose();
}

void EventPopupDialog::closeEvent(QCloseEvent* event)
{
    // The base class is kept from closing the window itself; End() hides it and reports the end.
    event->ignore();
    End();
}
