#pragma once
// The remote setup's tab control: the pages in tab order, built at each
// opening of the dialog (InitPages) and destroyed when it ends (DestroyPages).
// A page that the factory does not build has no tab; "Sub Users" has a tab
// only for the administrator. The current page is page 0 after InitPages; a
// click on a tab shows its page and gives it the keyboard focus.

#include "viewer/setup/SetupPage.h"

#include <QPointer>
#include <QTabWidget>

#include <array>
#include <functional>

namespace dvr::setup {

// Builds page `index` (a SetupPageIndex) as a child of `parent`, or returns
// null for a page that is not there.
using SetupPageFactory = std::function<SetupPage*(int index, SetupContext&, QWidget* parent)>;

// The viewer's pages.
SetupPage* CreateSetupPage(int index, SetupContext& context, QWidget* parent);

class CMyTabCtrl : public QTabWidget {
    Q_OBJECT

public:
    explicit CMyTabCtrl(QWidget* parent = nullptr);

    // Builds the pages in tab order, runs their OnInitDialog and shows page 0.
    void InitPages(const SetupPageFactory& factory, SetupContext& context, bool administrator);
    void DestroyPages();

    // The page of index `index` (a SetupPageIndex), null when it is not built.
    SetupPage* Page(int index) const;
    // The index of the page shown (a SetupPageIndex), -1 without pages.
    int CurrentPageIndex() const;
    // Shows page `index` when it has a tab, as a click on its tab does.
    bool ShowPage(int index);

private:
    void OnCurrentChanged(int tab);

    std::array<QPointer<SetupPage>, kSetupPageCount> m_pages;
};

} // namespace dvr::setup
