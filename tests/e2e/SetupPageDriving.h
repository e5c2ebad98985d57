#pragma once
// What a user does on the remote setup's pages: a choice in a drop-down list
// and a drag on a grid.

#include "platform/ui/FlexGrid.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

namespace dvr::test {

// A user's choice in a drop-down list.
inline void choose(QComboBox* list, int index)
{
    ASSERT_NE(list, nullptr);
    ASSERT_LT(index, list->count());
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// A press on one cell of a grid and the release on another.
inline void drag(ui::FlexGrid* grid, int fromRow, int fromCol, int toRow, int toCol)
{
    QTest::mousePress(grid, Qt::LeftButton, {}, grid->CellRect(fromRow, fromCol).center());
    QTest::mouseRelease(grid, Qt::LeftButton, {}, grid->CellRect(toRow, toCol).center());
}

} // namespace dvr::test
