// tests/screen_test.cpp — the local screen's cell array.
#include <gtest/gtest.h>

#include "doorkit/screen.h"

namespace {

// Shows that a raw write at column 78 of the bottom row puts its third character in column 80 with
// the given attribute, leaves the row above blank, and has no effect for rows 0 and 26.
TEST(ScreenWriteRaw, ClipsAtTheRightEdgeAndKeepsOtherRows) {
    doorkit::LocalScreen() = doorkit::ScreenBuffer{};
    doorkit::ScreenWriteRaw(25, 78, "ABCDE", 31);
    const auto& screen = doorkit::LocalScreen();
    EXPECT_EQ(screen.at(25, 78), (doorkit::Cell{'A', 31}));
    EXPECT_EQ(screen.at(25, 80), (doorkit::Cell{'C', 31}));
    EXPECT_EQ(screen.at(24, 80), (doorkit::Cell{' ', 7}));
    doorkit::ScreenWriteRaw(26, 1, "X", 7);  // outside: ignored
    doorkit::ScreenWriteRaw(0, 1, "X", 7);
    EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
}

}  // namespace
