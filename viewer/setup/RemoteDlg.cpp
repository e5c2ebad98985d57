/*
 * Runs the modal setup dialog around a tab control whose pages live for one opening at a time.
 * Both exec and open pass through OnInitDialog before the base class shows the window, and accept
 * leads to done, which drops the pages. The host's answer flag, cleared at each opening, decides
 * whether Close may end the dialog.
 */
#include "viewer/setup/RemoteDlg.h"

#include "platform/ui/MessageBoxes.h"
#include "viewer/setup/SetupPage.h"
#include "viewer/setup/core/SetupTexts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace dvr::setup {

RemoteDlg::RemoteDlg(SetupHost& host, SetupTiming timing, QWidget* parent,
                     SetupPageFactory factory)
    : QDialog(parent),
      m_host(host),
      m_context{host, m_memory, timing},
      m_factory(std::move(factory))
{
    setObjectName(QStringLiteral("RemoteDlg"));
    setWindowTitle(QString::fromLatin1(kRemoteSettingCaption));
    // A caption without a system menu: no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);

    m_tabs = new CMyTabCtrl(this);
    m_closeButton = new QPushButton(QStringLiteral("Close"), this);
    m_closeButton->setObjectName(QStringLiteral("Close"));
    m_closeButton->setAutoDefault(false);
    m_closeButton->setMinimumWidth(80);
    connect(m_closeButton, &QPushButton::clicked, this, &RemoteDlg::OnCloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->addWidget(m_tabs, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);
    resize(760, 470);
}

RemoteDlg::~RemoteDlg()
{
    // The pages refer to m_context, a member that is gone before the base class deletes the child
    // widgets, so they must go first.
    m_tabs->DestroyPages();
}

void RemoteDlg::OnInitDialog()
{
    // A flag left set by an earlier opening would block Close with no page timer left to end the
    // wait.
    m_host.setAnswerPending(false);
    m_tabs->InitPages(m_factory, m_context, m_host.isAdmin());
    // Every tab stays in sight: the dialog is at least as wide as its tab bar.
    const QMargins margins = layout()->contentsMargins();
    // A tab bar of 800 pixels wants 800 + 10 + 10 + 4 = 824, more than the 760 set at
    // construction.
    const int wanted = m_tabs->tabBar()->sizeHint().width() + margins.left() + margins.right() + 4;
    if (width() < wanted)
        resize(wanted, height());
    emit opened();
}

int RemoteDlg::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void RemoteDlg::open()
{
    OnInitDialog();
    QDialog::open();
}

void RemoteDlg::done(int result)
{
    // Slots connected directly to finished or accepted run inside this call and still find the
    // pages.
    QDialog::done(result);
    m_tabs->DestroyPages();
}

void RemoteDlg::OnCloseButton()
{
    if (m_host.answerPending()) {
        ui::ShowMessage(QString::fromLatin1(kResponseWaiting), this);
        return;
    }
    // close() would not do here: closeEvent ignores it.
    accept();
}

void RemoteDlg::keyPressEvent(QKeyEvent* event)
{
    if (!SetupPage::SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}

void RemoteDlg::closeEvent(QCloseEvent* event)
{
    // Only Close ends the dialog.
    event->ignore();
}

} // namespace dvr::setup
