#pragma once
// The drop-down lists of the setup pages built from the texts of PageLists.h,
// and their selections as the page models hold them (kNoSelection for a list
// without one).

#include "viewer/setup/core/PageLists.h"

#include <QComboBox>

#include <vector>

namespace dvr::setup {

inline std::vector<const char*> listTexts(ListTexts texts)
{
    return {texts.begin(), texts.end()};
}

// Replaces the entries of `list` by `texts`.
inline void fillList(QComboBox* list, ListTexts texts)
{
    list->clear();
    for (const char* text : texts)
        list->addItem(QString::fromLatin1(text));
}

inline void selectList(QComboBox* list, int selection)
{
    list->setCurrentIndex(selection >= 0 && selection < list->count() ? selection : -1);
}

inline int listSelection(const QComboBox* list)
{
    return list->currentIndex() >= 0 ? list->currentIndex() : kNoSelection;
}

} // namespace dvr::setup
