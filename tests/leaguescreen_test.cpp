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
    const auto plain = Lines(publish::PlainLeagueBulletin(table, {2026, 6}, s));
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
    const std::string all = publish::PlainLeagueBulletin(table, {2026, 6}, s);
    EXPECT_NE(plain[7].find("Joe Smith"), std::string::npos);
    EXPECT_NE(plain[7].find("Beta BBS"), std::string::npos);
    EXPECT_NE(plain[8].find("Pat Player"), std::string::npos);
    EXPECT_EQ(all.find("Gone Player"), std::string::npos);
    EXPECT_NE(all.find("A Board Name Far Too Long"), std::string::npos);

    // Without its colour codes the @X bulletin is as wide as the plain one, line for line.
    const auto colour = Lines(publish::ColourLeagueBulletin(table, {2026, 6}, s));
    ASSERT_EQ(colour.size(), plain.size());
    const std::regex code("@X[0-9][0-9A-F]");
    for (size_t i = 0; i < colour.size(); ++i) {
        EXPECT_EQ(std::regex_replace(colour[i], code, "").size(), plain[i].size()) << "line " << i + 1;
    }
}

}  // namespace

namespace {

// An "@" in a name from a packet starts no colour code and no macro in either bulletin; the
// columns stay where they were.
TEST(LeagueBulletins, NamesFromPacketsCarryNoAtCodes) {
    const league::Settings s = TestLeague();
    league::LeagueTable table;
    table.Put({{21, 1, 101, 0}, {2026, 6}, 4, {{"@X4FRed@X07 Joe @USER@", 1234, 7, 300, "06-14-2026"}}});
    const std::string colour = publish::ColourLeagueBulletin(table, {2026, 6}, s);
    const std::string plain = publish::PlainLeagueBulletin(table, {2026, 6}, s);
    EXPECT_EQ(colour.find("@X4FRed"), std::string::npos);
    EXPECT_EQ(colour.find("@USER"), std::string::npos);
    EXPECT_NE(colour.find("*X4FRed*X07 Joe *USER*"), std::string::npos);
    EXPECT_NE(plain.find("*X4FRed*X07 Joe *USER*"), std::string::npos);
    // Every code left is the bulletin's own, each one a colour: "@X" and two hex digits.
    const std::regex code("@X[0-9][0-9A-F]");
    EXPECT_EQ(std::regex_replace(colour, code, "").find('@'), std::string::npos);
}

// A board below the twelfth place sees its own line on the boards' page and bulletin.
TEST(LeagueBulletins, ThisBoardsLineShowsWhenItIsNotInTheTopTwelve) {
    league::Settings s = TestLeague();
    s.members.clear();
    league::LeagueTable table;
    for (int n = 101; n <= 130; ++n) {
        const league::FtnAddress id{21, 1, n, 0};
        s.members.push_back({id, "Board " + std::to_string(n)});
        table.Put({id, {2026, 6}, 1, {{"Player " + std::to_string(n), 1000 + n, 3, 400, "06-14-2026"}}});
    }
    table.Put({s.board, {2026, 6}, 1, {{"Pat Player", 5, 1, 5, "06-15-2026"}}});
    const publish::Page page = publish::BoardsPage(table, {2026, 6}, s);
    ASSERT_EQ(page.lines.size(), 12u);
    EXPECT_EQ(page.lines[10].name.substr(0, 9), "Board 120");
    EXPECT_EQ(page.lines[11].name.substr(0, 13), "31. Alpha BBS");
    EXPECT_EQ(page.lines[11].points, 5);
    EXPECT_NE(publish::PlainLeagueBulletin(table, {2026, 6}, s).find("31. Alpha BBS"), std::string::npos);
    // In the top twelve it stands in its own place, without a number.
    table.Put({s.board, {2026, 6}, 2, {{"Pat Player", 9000, 1, 900, "06-15-2026"}}});
    const publish::Page top = publish::BoardsPage(table, {2026, 6}, s);
    EXPECT_EQ(top.lines[0].name.substr(0, 9), "Alpha BBS");
    EXPECT_EQ(top.lines[11].name.substr(0, 9), "Board 120");
}

}  // namespace
