#include "core/grid.h"

#include <gtest/gtest.h>

namespace vireon {
namespace {

// A 4-row grid (header + rows 1..3) with 3 data columns; column 3 is a check box.
Grid sample() {
    Grid g(4, 4);
    g.set_check_box_column(3);
    for (int r = 1; r <= 3; ++r) {
        g.set(r, 0, std::to_string(r));
        g.set(r, 1, "a" + std::to_string(r));
        g.set(r, 2, "b" + std::to_string(r));
        g.set(r, 3, "Y");
    }
    return g;
}

TEST(GridRows, InsertShiftsDownAndLosesTheLastRow) {
    Grid g = sample();
    Insert_Row(1, g);
    EXPECT_EQ(g.cell(1, 1), "");
    EXPECT_EQ(g.cell(1, 3), "");
    EXPECT_EQ(g.cell(2, 1), "a1");
    EXPECT_EQ(g.cell(3, 1), "a2");
    EXPECT_EQ(g.cell(3, 0), "3");  // the number column is never touched
    Grid last = sample();
    Insert_Row(3, last);
    EXPECT_EQ(last.cell(3, 1), "");
    EXPECT_EQ(last.cell(2, 1), "a2");
}

TEST(GridRows, DeleteShiftsUpAndEmptiesTheLastRow) {
    Grid g = sample();
    Delete_Row(1, g);
    EXPECT_EQ(g.cell(1, 1), "a2");
    EXPECT_EQ(g.cell(2, 2), "b3");
    EXPECT_EQ(g.cell(3, 1), "");
    Grid last = sample();
    Delete_Row(3, last);
    EXPECT_EQ(last.cell(3, 2), "");
    EXPECT_EQ(last.cell(2, 2), "b2");
}

TEST(GridRows, PasteChecksInOrder) {
    Grid g = sample();
    Row_Copy_Buffer buffer;
    EXPECT_EQ(check_paste(g, 1, false, buffer), PasteCheck::NotCopied);
    EXPECT_EQ(paste_message(PasteCheck::NotCopied), Message(348));

    Copy_Row(g, 2, buffer);
    EXPECT_EQ(buffer, (Row_Copy_Buffer{"a2", "b2", "Y"}));
    EXPECT_EQ(check_paste(g, 1, true, buffer), PasteCheck::AskOverwrite);

    // A row whose only non-empty cell is a check box is free.
    g.set(1, 1, " ");
    g.set(1, 2, "");
    EXPECT_EQ(check_paste(g, 1, true, buffer), PasteCheck::Ready);
    apply_paste(g, 1, buffer);
    EXPECT_EQ(g.cell(1, 1), "a2");
    EXPECT_EQ(g.cell(1, 3), "Y");

    // A row copied from a grid of another width.
    Grid wide(3, 5);
    EXPECT_EQ(check_paste(wide, 1, true, buffer), PasteCheck::BadCopy);
    EXPECT_EQ(paste_message(PasteCheck::BadCopy), Message(347));
}

}  // namespace
}  // namespace vireon
