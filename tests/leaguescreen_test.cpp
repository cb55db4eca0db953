// tests/leaguescreen_test.cpp — the league bulletins: the box of the score bulletins, twice
// (players, then boards), lines of the same widths, and the @X form reading as the plain one.
#include <regex>

#include <gtest/gtest.h>

#include "game/leaguescreen.h"
#include "publish/leaguestandings.h"

namespace {

league::Settings TestLeague() {
    league::Settings s;
    s.name = "Northern Lights";
    s.board = {21, 1, 100, 0};
    s.boardName = "Alpha BBS";
    s.members = {{{21, 1, 101, 0}, "Beta BBS"}, {{21, 1, 102, 0}, "A Board Name Far Too Long For Its Column"}};
    return s;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

TEST(LeagueBulletins, TwoBoxesOfTheScoreBulletinsWidths) {
    const league::Settings s = TestLeague();
    league::LeagueTable table;
    table.Put({s.board, {2026, 6}, 1, {{"Pat Player", 300, 2, 200, "06-15-2026"}}});
    table.Put({{21, 1, 101, 0}, {2026, 6}, 4, {{"Joe Smith", 1234, 7, 300, "06-14-2026"}}});
    // A board that left the league keeps its standings in the table but not on the bulletin.
    table.Put({{21, 1, 999, 0}, {2026, 6}, 4, {{"Gone Player", 9999, 7, 300, "06-14-2026"}}});
    const auto plain = Lines(game::PlainLeagueBulletin(table, {2026, 6}, s));
    // Twelve player rows in the first box; one row per board (this one and two members) in the second.
    ASSERT_EQ(plain.size(), 20u + 1 + 11u);
    for (size_t i = 0; i < plain.size(); ++i) {
        if (i == 20) {
            EXPECT_EQ(plain[i], "");
            continue;
        }
        const size_t inBox = i < 20 ? i : i - 21;
        const size_t lastRow = i < 20 ? 18 : 9;
        EXPECT_EQ(plain[i].size(), inBox >= 7 && inBox <= lastRow ? 75u : 74u) << "line " << i + 1 << ": " << plain[i];
    }
    const std::string all = game::PlainLeagueBulletin(table, {2026, 6}, s);
    EXPECT_NE(plain[7].find("Joe Smith"), std::string::npos);
    EXPECT_NE(plain[7].find("Beta BBS"), std::string::npos);
    EXPECT_NE(plain[8].find("Pat Player"), std::string::npos);
    EXPECT_EQ(all.find("Gone Player"), std::string::npos);
    EXPECT_NE(all.find("A Board Name Far Too Long"), std::string::npos);

    // Without its colour codes the @X bulletin is as wide as the plain one, line for line.
    const auto colour = Lines(game::ColourLeagueBulletin(table, {2026, 6}, s));
    ASSERT_EQ(colour.size(), plain.size());
    const std::regex code("@X[0-9][0-9A-F]");
    for (size_t i = 0; i < colour.size(); ++i) {
        EXPECT_EQ(std::regex_replace(colour[i], code, "").size(), plain[i].size()) << "line " << i + 1;
    }
}

}  // namespace
