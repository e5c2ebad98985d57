/*
 * Gives the setup pages their common frame and the course of an update. The constructor puts a
 * body above a row with the Update button, whose click reaches the derived page's OnUpdate. That
 * page passes its messages to SendGroup, which sends them and starts a single-shot timer; when it
 * fires, the host's pending flag tells whether the wait went unanswered. Helpers build form rows
 * and lists for the derived pages.
 */
#include "viewer/setup/SetupPage.h"

#include "platform/ui/MessageBoxes.h"
#include "viewer/setup/core/SetupTexts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dvr::setup {

SetupPage::SetupPage(int pageIndex, SetupContext& context, QWidget* parent)
    : QWidget(parent), m_pageIndex(pageIndex), m_context(context)
{
    // pageIndex must be a valid index of kSetupPages; it also selects the answer period and the
    // page's slot in the channel memory.
    setObjectName(QString::fromLatin1(kSetupPages[static_cast<std::size_t>(pageIndex)].tabText));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    m_body = new QVBoxLayout;
    outer->addLayout(m_body, 1);

    m_updateButton = new QPushButton(QStringLiteral("Update"), this);
    m_updateButton->setObjectName(QStringLiteral("Update"));
    m_updateButton->setAutoDefault(false);
    m_updateButton->setMinimumWidth(96);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_updateButton);
    outer->addLayout(buttons);
    connect(m_updateButton, &QPushButton::clicked, this, [this] { OnUpdate(); });

    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, &SetupPage::OnAnswerTimer);
}

SetupPage::~SetupPage() = default;

std::chrono::milliseconds SetupPage::AnswerPeriod() const
{
    return m_context.timing.answerPeriod(m_pageIndex);
}

int SetupPage::OpeningChannel() const
{
    return Memory().openingChannel(m_pageIndex, Host().channelCount());
}

void SetupPage::RememberChannel(int channel)
{
    Memory().channel[static_cast<std::size_t>(m_pageIndex)] = channel;
}

void SetupPage::SendGroup(const std::vector<Message>& group)
{
    sendGroup(Host(), group);
    // The period counts from the end of the sending, not from the click.
    m_answerTimer.start(AnswerPeriod());
}

void SetupPage::OnAnswerTimer()
{
    // Once per Update; after the recorder's answer it says nothing.
    if (!Host().answerPending())
        return;
    // Cleared before the signal and the message, so handlers of answerTimedOut already see the
    // wait as over.
    Host().setAnswerPending(false);
    emit answerTimedOut();
    // Last: the page may be gone when the box returns (the dialog ended meanwhile).
    ui::ShowMessage(QString::fromLatin1(kNetworkResponseTimeOut), this);
}

QFormLayout* SetupPage::Form()
{
    // Built on first use, so a page that never asks for a form gets no empty one. Inserting at 0
    // keeps it above whatever the page has already put in the body.
    if (!m_form) {
        m_form = new QFormLayout;
        m_form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        m_form->setHorizontalSpacing(28);
        m_form->setVerticalSpacing(12);
        m_body->insertLayout(0, m_form);
    }
    return m_form;
}

void SetupPage::addRow(const char* label, QWidget* field)
{
    auto* text = new QLabel(QString::fromLatin1(label), this);
    text->setMinimumWidth(110);
    text->setBuddy(field);
    // A field named beforehand keeps its name; the others can be found by their caption.
    if (field->objectName().isEmpty())
        field->setObjectName(QString::fromLatin1(label));
    if (field->accessibleName().isEmpty())
        field->setAccessibleName(QString::fromLatin1(label));
    Form()->addRow(text, field);
}

QComboBox* SetupPage::MakeList(const std::vector<const char*>& texts)
{
    // The list has no parent until a layout or the caller gives it one.
    auto* list = new QComboBox;
    for (const char* text : texts)
        list->addItem(QString::fromLatin1(text));
    list->setMinimumWidth(150);
    return list;
}

void SetupPage::FillChannelList(QComboBox* list, const char* format) const
{
    // Emptying and refilling changes the current index and emits its signal, so a caller with a
    // connected handler blocks signals first. Captions count from 1 and indexes from 0: "CAMERA
    // %1" gives "CAMERA 3" at index 2.
    list->clear();
    const int entries = channelListSize(Host().channelCount());
    for (int c = 1; c <= entries; ++c)
        list->addItem(QString::fromLatin1(format).arg(c));
}

bool SetupPage::SwallowDialogKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Accepting the event keeps it from travelling on to the parent widget.
        event->accept();
        return true;
    default:
        return false;
    }
}

void SetupPage::keyPressEvent(QKeyEvent* event)
{
    if (!SwallowDialogKey(event))
        QWidget::keyPressEvent(event);
}

} // namespace dvr::setup
