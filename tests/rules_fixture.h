// tests/rules_fixture.h — what the tests of the game's rules and files share: a fake platform
// with an open door in a temporary door directory, a fresh World, and small helpers for the
// local screen and hand-made dictionary files.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/doorkit.h"
#include "doorkit/emulator.h"
#include "doorkit/screen.h"
#include "game/dictionary.h"
#include "state/gamestate.h"
#include "tests/fakes/fakes.h"

namespace rules_test {

// Whether the local screen follows the cursor and colour sequences the door sends; the kit's
// stand-in emulator of the early builds writes them out as text.
inline bool LocalScreenFollowsAnsi() {
    static const bool follows = [] {
        doorkit::EmulatorReset(1, 1, 80, 23);
        doorkit::EmulatorWrite("\x1b[2;3HZ");
        const bool placed = doorkit::LocalScreen().at(2, 3).ch == 'Z';
        doorkit::LocalScreen() = doorkit::ScreenBuffer{};
        return placed;
    }();
    return follows;
}

// For tests of where things stand on the local screen.
#define SKIP_WITHOUT_SCREEN_EMULATOR()         \
    if (!rules_test::LocalScreenFollowsAnsi()) \
    GTEST_SKIP() << "the local screen emulator does not interpret cursor sequences yet"

inline void OpenTestDoor() {
    doorkit::DoorTexts texts{};
    doorkit::DoorSettings settings{};
    texts[doorkit::kTextUserName] = "Test Caller";
    texts[doorkit::kTextConnectSpeed] = "38400";
    texts[doorkit::kTextCommPort] = "1";
    texts[doorkit::kTextEmulation] = "1";
    texts[doorkit::kTextMinutesLeft] = "60";
    settings[doorkit::kSetInactivitySeconds] = 600;
    settings[doorkit::kSetLastWindowRow] = 23;
    settings[doorkit::kSetWatchCarrier] = 1;
    settings[doorkit::kSetGiveIdleTime] = 1;
    doorkit::DoorOpen(texts, settings, doorkit::LinkSelector::Detect);
}

// A door directory of its own, a remote caller on a scripted line, a sysop console, today
// 06-15-2026, and an empty World.
class RulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = fakes::InstallFakePlatform(true, true, "06-15-2026");
        state::ResetWorld();
        game::ForgetDictionaryNotes();
        state::TheWorld().date = state::DateState{6, 2026, 15, 15, "06-15-2026"};
        OpenTestDoor();
    }

    // The text of screen row `row` from column `col`, `width` characters.
    static std::string ScreenAt(int row, int col, int width) {
        return std::string(doorkit::LocalScreen().RowText(row).substr(col - 1, width));
    }
    // The screen holds `text` at row `row` from column `col`.
    static ::testing::AssertionResult ShowsAt(int row, int col, const std::string& text) {
        const std::string shown = ScreenAt(row, col, static_cast<int>(text.size()));
        if (shown == text) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "row " << row << " col " << col << " shows \"" << shown << "\", expected \"" << text << "\"";
    }
    // The caller was sent `text` in one piece.
    ::testing::AssertionResult Sent(const std::string& text) const {
        if (fake.caller->sent.find(text) != std::string::npos) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not sent: \"" << text << "\"";
    }
    static std::string ScreenRow(int row) { return std::string(doorkit::LocalScreen().RowText(row)); }
    static std::string WholeScreen() { return fakes::ScreenText(doorkit::LocalScreen()); }

    // One dictionary file, CR LF line ends, in the order given.
    void WriteDictionary(const std::string& letter, const std::vector<std::string>& words,
                         const std::string& subdir = "") const {
        std::string text;
        for (const auto& w : words) text += w + "\r\n";
        dir.Write(subdir + letter + "1.dic", text);
    }
    // Every letter's file, empty unless `words` holds words of that letter (sorted here).
    void WriteAllDictionaries(std::vector<std::string> words) const {
        std::sort(words.begin(), words.end());
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            std::vector<std::string> mine;
            for (const auto& w : words)
                if (w[0] == letter) mine.push_back(w);
            WriteDictionary(std::string(1, letter), mine);
        }
    }

    fakes::TempDoorDir dir;
    fakes::FakePlatform fake{};
};

// Fills cells 1..36 from six row texts (row r, column c is cell (c - 1) * 6 + r); a blank leaves
// the cell empty.
inline void SetGrid(state::GameState& game, const std::vector<std::string>& rows) {
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c) {
            const char ch = rows[r - 1][c - 1];
            game.cells[(c - 1) * 6 + r] = ch == ' ' ? std::string() : std::string(1, ch);
        }
}

}  // namespace rules_test
