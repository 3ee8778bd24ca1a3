/*
 * Tests a cell that checks borrows at run time: readers may overlap, a change must be alone, and a
 * breach ends the process.
 */
#include "zand-platform/borrow_cell.h"

#include <gtest/gtest.h>

#include <vector>

using zand::platform::BorrowCell;

TEST(BorrowCell, ReadsShareAndChangesFollowThem) {
    BorrowCell<std::vector<int>> cell(std::vector<int>{1, 2});
    {
        auto a = cell.borrow();
        auto b = cell.borrow();
        EXPECT_EQ(a->size(), 2u);
        EXPECT_EQ(&*a, &*b);
    }
    // The borrow for change is a temporary that ends with this statement, so the set below meets
    // no open one.
    cell.borrow_mut()->push_back(3);
    cell.set({4});
    EXPECT_EQ(*cell.borrow(), std::vector<int>{4});
}

// EXPECT_DEATH runs its block in a child process, so the parent's cell stays unborrowed for the
// next case.
TEST(BorrowCellDeathTest, ABorrowThatMeetsAChangeEndsTheProcess) {
    BorrowCell<std::vector<int>> cell;
    // A list changed while a loop still walks it.
    EXPECT_DEATH(
        {
            auto walking = cell.borrow();
            cell.borrow_mut()->push_back(1);
        },
        "lent for reading was borrowed for change");
    EXPECT_DEATH(
        {
            auto changing = cell.borrow_mut();
            (void)cell.borrow();
        },
        "lent for change was borrowed again");
    EXPECT_DEATH(
        {
            auto changing = cell.borrow_mut();
            cell.set({});
        },
        "lent for change was borrowed again");
}
