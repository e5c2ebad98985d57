/*
 * Builds the setup pages through a factory and keeps them by page index, apart from the tab order.
 * InitPages first destroys earlier pages, so it can be called again; Page, ShowPage and
 * CurrentPageIndex translate between index and tab.
 */
#include "viewer/setup/CMyTabCtrl.h"

namespace dvr::setup {

CMyTabCtrl::CMyTabCtrl(QWidget* parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("SetupTabs"));
    connect(this, &QTabWidget::currentChanged, this, &CMyTabCtrl::OnCurrentChanged);
}

void CMyTabCtrl::InitPages(const SetupPageFactory& factory, SetupContext& context,
                           bool administrator)
{
    DestroyPages();
    // Keeps OnCurrentChanged from moving the focus while tabs are added.
    blockSignals(true);
    for (int index = 0; index < kSetupPageCount; ++index) {
        // Without the administrator's login the Sub Users page cannot be reached.
        if (index == kSubUsersPage && !administrator)
            continue;
        SetupPage* page = factory(index, context, this);
        if (!page)
            continue;
        // Stored by index, not tab: if page 2 is skipped, page 3 stays at 3 but gets tab 2.
        m_pages[static_cast<std::size_t>(index)] = page;
        page->OnInitDialog();
        addTab(page, QString::fromLatin1(kSetupPages[static_cast<std::size_t>(index)].tabText));
    }
    setCurrentIndex(0);
    blockSignals(false);
}

void CMyTabCtrl::DestroyPages()
{
    blockSignals(true);
    // Only removes the tabs; QTabWidget does not delete the pages, hence the loop below.
    clear();
    blockSignals(false);
    for (QPointer<SetupPage>& page : m_pages) {
        delete page.data();
        page = nullptr;
    }
}

SetupPage* CMyTabCtrl::Page(int index) const
{
    return index >= 0 && index < kSetupPageCount ? m_pages[static_cast<std::size_t>(index)].data()
                                                 : nullptr;
}

int CMyTabCtrl::CurrentPageIndex() const
{
    const auto* page = qobject_cast<const SetupPage*>(currentWidget());
    return page ? page->PageIndex() : -1;
}

bool CMyTabCtrl::ShowPage(int index)
{
    SetupPage* page = Page(index);
    const int tab = page ? indexOf(page) : -1;
    if (tab < 0)
        return false;
    setCurrentIndex(tab);
    return true;
}

void CMyTabCtrl::OnCurrentChanged(int tab)
{
    // Null when the last tab goes and the position is -1.
    if (QWidget* page = widget(tab))
        page->setFocus();
}

} // namespace dvr::setup
