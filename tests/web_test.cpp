// tests/web_test.cpp — the web page and VEXLO.JSON: how caller texts are made safe for them, what
// they hold, and when they are written (after a save that reached the file, never after a refused
// one, never without [web]), and in a league the league's block drawn from the league table.
#include "publish/web.h"

#include <filesystem>

#include "formats/playerfile.h"
#include "game/scores.h"
#include "league/league.h"
#include "tests/rules_fixture.h"
#include "store/playerstore.h"

namespace {

using game::PlayerRow;
using game::PlayerTable;
using game::TheWorld;

PlayerRow Player(const std::string& name, long total, long best, const std::string& lastOn, int daysPlayed) {
    PlayerRow row;
    row.playerName = game::FitField(name, 25);
    row.playedDate = lastOn;
    row.lastOnDate = lastOn;
    row.monthScore = doorkit::SignedNumText(total);
    row.bestGame = doorkit::SignedNumText(best);
    row.dayMarks = std::string(static_cast<size_t>(daysPlayed), '2') + std::string(31 - static_cast<size_t>(daysPlayed), '0');
    return row;
}

// Last month's champion, three players and the empty rows after them.
PlayerTable ThreePlayers() {
    PlayerTable table;
    for (int n = 1; n <= 50; ++n) table[n] = game::EmptyPlayerRow();
    table[1] = Player("Champ Ion", 44, 500, "06-01-2026", 20);
    table[2] = Player("Ann Ray", 1234, 400, "06-14-2026", 7);
    table[3] = Player("<b>Bob</b> & \"Co\"", 35, 35, "06-14-2026", 0);
    table[4] = Player("Ren\x82 \x9A" "ber", 0, 0, "06-12-2026", 2);
    return table;
}

game::WebFacts June() {
    game::WebFacts facts;
    facts.bbsName = "Test BBS";
    facts.month = 6;
    facts.year = 2026;
    facts.today = "06-15-2026";
    return facts;
}

size_t Count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// ---- Texts from callers ----------------------------------------------------------------------

struct TextCase {
    const char* what;
    std::string cp437;
    std::string html;
    std::string json;
};

const TextCase kTextCases[] = {
    {"plain letters", "Jane Caller", "Jane Caller", "\"Jane Caller\""},
    {"a script element", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
     "\"\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\""},
    {"breaking out of an attribute", "\"><img src=x onerror=alert(1)>",
     "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;", "\"\\\"\\u003e\\u003cimg src=x onerror=alert(1)\\u003e\""},
    {"single quote and ampersand", "O'Neil & Sons", "O&#39;Neil &amp; Sons", "\"O'Neil \\u0026 Sons\""},
    {"an entity stays text", "&lt;", "&amp;lt;", "\"\\u0026lt;\""},
    {"backslash", "C:\\DOOR", "C:\\DOOR", "\"C:\\\\DOOR\""},
    {"control bytes are dropped", std::string("A\x01\x07\x1B[2JB\x7F\tC\r\nD\0E", 16), "A[2JBCDE", "\"A[2JBCDE\""},
    {"CP437 letters become their glyphs", "Ren\x82 M\x81ller \xA4", "Ren\xC3\xA9 M\xC3\xBCller \xC3\xB1",
     "\"Ren\xC3\xA9 M\xC3\xBCller \xC3\xB1\""},
    {"box and block characters", "\xB3\xDB\xC4", "\xE2\x94\x82\xE2\x96\x88\xE2\x94\x80",
     "\"\xE2\x94\x82\xE2\x96\x88\xE2\x94\x80\""},
    {"byte 255 is a no-break space", "A\xFF" "B", "A\xC2\xA0" "B", "\"A\xC2\xA0" "B\""},
    {"an @X code stays text", "@X0CRed", "@X0CRed", "\"@X0CRed\""},
    {"empty", "", "", "\"\""},
};

TEST(WebText, CallerTextsAreOnlyEverText) {
    for (const TextCase& c : kTextCases) {
        EXPECT_EQ(game::HtmlEscape(c.cp437), c.html) << c.what;
        EXPECT_EQ(game::JsonString(c.cp437), c.json) << c.what;
    }
}

TEST(WebText, EveryByteGivesValidUtf8WithoutControls) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string text = game::WebText(all);
    for (unsigned char c : text) EXPECT_FALSE(c < 0x20 || c == 0x7F) << "control byte " << int(c);
    // Valid UTF-8: lead bytes followed by the right number of continuation bytes.
    size_t i = 0, glyphs = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 0;
        ASSERT_NE(length, 0u) << "bad lead byte at " << i;
        ASSERT_LE(i + length, text.size());
        for (size_t k = 1; k < length; ++k) ASSERT_EQ(static_cast<unsigned char>(text[i + k]) >> 6, 0x2u);
        i += length;
        ++glyphs;
    }
    EXPECT_EQ(glyphs, 256u - 33u);  // one glyph per byte but the 33 control bytes
}

TEST(IsoDate, OnlyRealDatesConvert) {
    const std::pair<const char*, const char*> cases[] = {
        {"06-14-2026", "2026-06-14"}, {"02-29-2028", "2028-02-29"}, {"02-29-2026", ""},
        {"13-01-2026", ""},           {"00-10-2026", ""},           {"          ", ""},
        {"6-14-2026", ""},            {"06/14/2026", ""},           {"06-14-20x6", ""},
        {"", ""},
    };
    for (const auto& [text, iso] : cases) EXPECT_EQ(game::IsoDate(text), iso) << text;
}

// ---- The page ----------------------------------------------------------------------------------

TEST(WebPage, ShowsTheChampionAndEveryPlayerInRankedOrder) {
    PlayerTable table = ThreePlayers();
    // More than the bulletins' twelve: every player of the month is on the page.
    for (int n = 5; n <= 20; ++n) table[n] = Player("Player " + std::to_string(n), 0, 0, "06-02-2026", 1);
    const std::string page = game::WebPage(table, June());

    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n"));
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("Champ Ion</span> With <span class=\"champion-points\">500</span>"), std::string::npos);
    EXPECT_NE(page.find("Test BBS &middot; June 2026"), std::string::npos);
    EXPECT_EQ(Count(page, "<td class=\"name\">"), 19u);
    const size_t ann = page.find(">Ann Ray<");
    const size_t bob = page.find(">&lt;b&gt;Bob&lt;/b&gt; &amp; &quot;Co&quot;<");
    const size_t rene = page.find(">Ren\xC3\xA9 \xC3\x9C" "ber<");
    const size_t last = page.find(">Player 20<");
    ASSERT_NE(ann, std::string::npos);
    ASSERT_NE(bob, std::string::npos);
    ASSERT_NE(rene, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    EXPECT_LT(ann, bob);
    EXPECT_LT(bob, rene);
    EXPECT_LT(rene, last);
    EXPECT_EQ(page.find("No One Yet"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"name\">Ann Ray</td><td class=\"date\"><time datetime=\"2026-06-14\">06-14-2026"
                        "</time></td><td class=\"num points\">1234</td><td class=\"num days\">7</td>"
                        "<td class=\"num average\">176</td>"),
              std::string::npos);
    // No day marked: the average is the points themselves.
    EXPECT_NE(page.find("<td class=\"num points\">35</td><td class=\"num days\">0</td><td class=\"num average\">35</td>"),
              std::string::npos);
}

TEST(WebPage, LoadsNothingAndRunsNothing) {
    const std::string page = game::WebPage(ThreePlayers(), June());
    for (const char* outside : {"<script", "<img", "<link", "src=", "href=", "url(", "@import", "http:", "https:"}) {
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
    EXPECT_NE(page.find("<style>"), std::string::npos);
}

TEST(WebPage, AMonthWithoutPlayersSaysSo) {
    PlayerTable table;
    for (int n = 1; n <= 50; ++n) table[n] = game::EmptyPlayerRow();
    const std::string page = game::WebPage(table, June());
    EXPECT_EQ(Count(page, "<td class=\"name\">"), 0u);
    EXPECT_NE(page.find("No one has played this month yet"), std::string::npos);
    EXPECT_NE(page.find("No One Yet</span> With <span class=\"champion-points\">0</span>"), std::string::npos);
}

game::WebLeague TwoBoards() {
    game::WebLeague league;
    league.name = "Word <Wars>";
    league.rows = {{"Ann Ray", "Test BBS", 2000, 9, 222}, {"<i>Zed</i>", "Other & Co", 90, 1, 90}};
    league.boards = {{"TST", "Test BBS", "06-15-2026"}, {"OTH", "Other & Co", ""}};
    return league;
}

TEST(WebPage, TheLeagueBlockAppearsOnlyInALeague) {
    game::WebFacts facts = June();
    EXPECT_EQ(game::WebPage(ThreePlayers(), facts).find("league"), std::string::npos);

    const game::WebLeague league = TwoBoards();
    facts.league = &league;
    const std::string page = game::WebPage(ThreePlayers(), facts);
    EXPECT_NE(page.find("<h2>League: Word &lt;Wars&gt;</h2>"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"name\">&lt;i&gt;Zed&lt;/i&gt;</td><td class=\"board\">Other &amp; Co</td>"
                        "<td class=\"num points\">90</td><td class=\"num days\">1</td><td class=\"num average\">90</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td class=\"board\">TST</td><td class=\"name\">Test BBS</td><td class=\"date\">"
                        "<time datetime=\"2026-06-15\">06-15-2026</time></td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td class=\"board\">OTH</td><td class=\"name\">Other &amp; Co</td><td class=\"date\">-</td>"),
              std::string::npos);
    // The board's own ranking comes first.
    EXPECT_LT(page.find(">Ann Ray<"), page.find("League:"));
}

// ---- The JSON file -------------------------------------------------------------------------------

TEST(WebJson, HoldsTheSameFactsWithNumbersAsNumbers) {
    PlayerTable table = ThreePlayers();
    table[3].lastOnDate = "          ";  // a date the table does not hold is null
    const std::string want =
        "{\n"
        "  \"version\": 1,\n"
        "  \"game\": \"VEXLO\",\n"
        "  \"bbs\": \"Test BBS\",\n"
        "  \"month\": \"2026-06\",\n"
        "  \"written\": \"2026-06-15\",\n"
        "  \"champion\": {\"name\": \"Champ Ion\", \"points\": 500, \"best\": 44},\n"
        "  \"players\": [\n"
        "    {\"rank\": 1, \"name\": \"Ann Ray\", \"last_on\": \"2026-06-14\", \"score\": 1234, \"plays\": 7, "
        "\"average\": 176, \"best\": 400},\n"
        "    {\"rank\": 2, \"name\": \"\\u003cb\\u003eBob\\u003c/b\\u003e \\u0026 \\\"Co\\\"\", \"last_on\": null, "
        "\"score\": 35, \"plays\": 0, \"average\": 35, \"best\": 35},\n"
        "    {\"rank\": 3, \"name\": \"Ren\xC3\xA9 \xC3\x9C" "ber\", \"last_on\": \"2026-06-12\", \"score\": 0, "
        "\"plays\": 2, \"average\": 0, \"best\": 0}\n"
        "  ],\n"
        "  \"league\": null\n"
        "}\n";
    EXPECT_EQ(game::WebJson(table, June()), want);
}

TEST(WebJson, EmptyMonthAndLeague) {
    PlayerTable table;
    for (int n = 1; n <= 50; ++n) table[n] = game::EmptyPlayerRow();
    game::WebFacts facts = June();
    facts.month = 1;
    facts.bbsName = "Caf\x82 \"<BBS>\"";
    const game::WebLeague league = TwoBoards();
    facts.league = &league;
    const std::string json = game::WebJson(table, facts);
    EXPECT_NE(json.find("  \"bbs\": \"Caf\xC3\xA9 \\\"\\u003cBBS\\u003e\\\"\",\n"), std::string::npos);
    EXPECT_NE(json.find("  \"month\": \"2026-01\",\n"), std::string::npos);
    EXPECT_NE(json.find("  \"players\": [],\n"), std::string::npos);
    EXPECT_NE(json.find("  \"league\": {\n    \"name\": \"Word \\u003cWars\\u003e\",\n    \"ranking\": [\n"
                        "      {\"rank\": 1, \"name\": \"Ann Ray\", \"board\": \"Test BBS\", \"total\": 2000, "
                        "\"games\": 9, \"average\": 222},\n"),
              std::string::npos);
    // A board that has not closed a month of the league yet says nothing of last month.
    EXPECT_NE(json.find("      {\"id\": \"OTH\", \"name\": \"Other \\u0026 Co\", \"last_heard\": null}\n    ],\n"
                        "    \"last_month\": null\n  }\n}\n"),
              std::string::npos);
}

// ---- When the files are written ------------------------------------------------------------------

class WebFilesTest : public rules_test::RulesTest {
protected:
    void SetWeb(const std::string& ini) { TheWorld().ini = game::ParseDoorIni(ini); }

    // A month with one other player; the caller has just finished a game of 90 points.
    void CallerFinishedAGame() {
        PlayerTable table;
        for (int n = 1; n <= 50; ++n) table[n] = game::EmptyPlayerRow();
        table[1] = Player("Champ Ion", 44, 500, "06-01-2026", 20);
        table[2] = Player("Ann Ray", 120, 60, "06-10-2026", 2);
        dir.Write("VEXLO.ply", game::EncodePlayerTable(table));
        std::string error;
        ASSERT_TRUE(game::LoadPlayerTable(&error)) << error;
        auto& world = TheWorld();
        world.config.bbsName = "Test BBS";
        world.config.bulletinPath1 = world.config.bulletinPath2 = "NONE";
        world.caller.callerName = "Jane Caller";
        world.caller.playerRow = 3;
        world.playerTable[3] = Player("Jane Caller", 0, 0, "06-15-2026", 0);
        world.caller.callerTotal = world.caller.callerBest = 90;
        world.caller.callerMarks = std::string(14, '0') + "2" + std::string(16, '0');
        world.caller.scoresUnsaved = true;
    }
};

TEST_F(WebFilesTest, TheScoreUpdateWritesBothWhereWebSays) {
    std::filesystem::create_directory(dir.path() / "www");
    SetWeb("[web]\nhtml = www/VEXLO.HTM\njson = www/VEXLO.JSON\n");
    CallerFinishedAGame();
    game::UpdateScores();
    const std::string page = dir.Read("www/VEXLO.HTM");
    const std::string json = dir.Read("www/VEXLO.JSON");
    EXPECT_LT(page.find(">Ann Ray<"), page.find(">Jane Caller<"));
    EXPECT_NE(json.find("{\"rank\": 2, \"name\": \"Jane Caller\", \"last_on\": \"2026-06-15\", \"score\": 90, "
                        "\"plays\": 1, \"average\": 90, \"best\": 90}"),
              std::string::npos);
    EXPECT_TRUE(fake.console->messages.empty());
}

TEST_F(WebFilesTest, OnlyTheFilesWebNames) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"[league]\nname = x\n", {}},
        {"[web]\nhtml = scores.htm\n", {"scores.htm"}},
        {"[web]\njson = scores.json\n", {"scores.json"}},
        {"[web]\nhtml =\njson = scores.json\n", {"scores.json"}},
    };
    for (const auto& [ini, written] : cases) {
        std::filesystem::remove(dir.path() / "scores.htm");
        std::filesystem::remove(dir.path() / "scores.json");
        SetWeb(ini);
        game::PublishWebFiles(ThreePlayers(), TheWorld());
        EXPECT_EQ(dir.Exists("scores.htm"), std::count(written.begin(), written.end(), "scores.htm") == 1) << ini;
        EXPECT_EQ(dir.Exists("scores.json"), std::count(written.begin(), written.end(), "scores.json") == 1) << ini;
    }
}

TEST_F(WebFilesTest, ARefusedSaveWritesNothing) {
    SetWeb("[web]\nhtml = VEXLO.HTM\njson = VEXLO.JSON\n");
    dir.Write("VEXLO.HTM", "the page of the last save");
    CallerFinishedAGame();
    // Another node began a new month during this call: its figures must not reach the new month.
    PlayerTable newMonth = TheWorld().playerTable;
    newMonth[1].playedDate = "07-01-2026";
    dir.Write("VEXLO.ply", game::EncodePlayerTable(newMonth));
    game::UpdateScores();
    EXPECT_EQ(dir.Read("VEXLO.ply"), game::EncodePlayerTable(newMonth)) << "the save was refused";
    EXPECT_EQ(dir.Read("VEXLO.HTM"), "the page of the last save");
    EXPECT_FALSE(dir.Exists("VEXLO.JSON"));
}

TEST_F(WebFilesTest, APathThatCannotBeWrittenIsANoteAndTheOtherFileStillGoesOut) {
    SetWeb("[web]\nhtml = missing/VEXLO.HTM\njson = VEXLO.JSON\n");
    game::PublishWebFiles(ThreePlayers(), TheWorld());
    EXPECT_TRUE(dir.Exists("VEXLO.JSON"));
    ASSERT_EQ(fake.console->messages.size(), 1u);
    EXPECT_NE(fake.console->messages[0].find("Web page missing/VEXLO.HTM skipped"), std::string::npos)
        << fake.console->messages[0];
    EXPECT_EQ(fake.caller->sent.find("skipped"), std::string::npos);
}

TEST_F(WebFilesTest, AnExistingFileUnderAnotherCaseIsReplaced) {
    SetWeb("[web]\nhtml = VEXLO.HTM\n");
    dir.Write("vexlo.htm", "old");
    game::PublishWebFiles(ThreePlayers(), TheWorld());
    EXPECT_NE(dir.Read("vexlo.htm").find(">Ann Ray<"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "VEXLO.HTM") &&
                 !std::filesystem::equivalent(dir.path() / "VEXLO.HTM", dir.path() / "vexlo.htm"));
}

// ---- In a league -----------------------------------------------------------------------------------

class WebLeagueTest : public WebFilesTest {
protected:
    void SetUp() override {
        WebFilesTest::SetUp();
        std::filesystem::create_directory(dir.path() / "out");
        std::filesystem::create_directory(dir.path() / "in");
        league::Settings s;
        s.name = "Northern <Lights>";
        s.board = {21, 1, 100, 0};
        s.boardName = "Test BBS";
        s.key.assign(32, 7);
        s.members = {{{21, 1, 101, 0}, "Beta & Co"}, {{21, 1, 102, 0}, "Gamma BBS"}};
        s.outbound = (dir.path() / "out").string();
        s.inbound = (dir.path() / "in").string();
        TheWorld().league = s;
        SetWeb("[web]\nhtml = VEXLO.HTM\njson = VEXLO.JSON\n");
    }
};

TEST_F(WebLeagueTest, TheSaveWritesTheLeaguesRankingWithPacketNamesAsText) {
    // The league table as imports left it: hostile names a member's packet brought, a board heard
    // from only last month, one that has left the league, and this board's rows of an earlier save.
    league::LeagueTable table;
    table.Put({{21, 1, 101, 0}, {2026, 6}, 9, {{"<script>alert(1)</script>", 5000, 9, 900, "06-14-2026"},
                                               {"\"><img src=x onerror=f()>", 95, 1, 95, "06-13-2026"}}});
    table.Put({{21, 1, 102, 0}, {2026, 5}, 4, {{"May Player", 10, 1, 10, "05-30-2026"}}});
    table.Put({{21, 1, 999, 0}, {2026, 6}, 4, {{"Gone Player", 9999, 7, 300, "06-14-2026"}}});
    table.Put({{21, 1, 100, 0}, {2026, 6}, 1, {{"Ann Ray", 60, 1, 60, "06-09-2026"}}});
    dir.Write(league::kTableFileName, league::EncodeTable(table));

    CallerFinishedAGame();
    game::UpdateScores();

    // This save's rows (Ann Ray 120, Jane Caller 90) are in the block, not the earlier save's.
    const std::string json = dir.Read("VEXLO.JSON");
    const std::string want =
        "  \"league\": {\n"
        "    \"name\": \"Northern \\u003cLights\\u003e\",\n"
        "    \"ranking\": [\n"
        "      {\"rank\": 1, \"name\": \"\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\", \"board\": "
        "\"Beta \\u0026 Co\", \"total\": 5000, \"games\": 9, \"average\": 555},\n"
        "      {\"rank\": 2, \"name\": \"Ann Ray\", \"board\": \"Test BBS\", \"total\": 120, \"games\": 2, "
        "\"average\": 60},\n"
        "      {\"rank\": 3, \"name\": \"\\\"\\u003e\\u003cimg src=x onerror=f()\\u003e\", \"board\": "
        "\"Beta \\u0026 Co\", \"total\": 95, \"games\": 1, \"average\": 95},\n"
        "      {\"rank\": 4, \"name\": \"Jane Caller\", \"board\": \"Test BBS\", \"total\": 90, \"games\": 1, "
        "\"average\": 90}\n"
        "    ],\n"
        "    \"boards\": [\n"
        "      {\"id\": \"21:1/101\", \"name\": \"Beta \\u0026 Co\", \"last_heard\": \"2026-06-14\"},\n"
        "      {\"id\": \"21:1/100\", \"name\": \"Test BBS\", \"last_heard\": \"2026-06-15\"},\n"
        "      {\"id\": \"21:1/102\", \"name\": \"Gamma BBS\", \"last_heard\": \"2026-05-30\"}\n"
        "    ],\n"
        // The save closed May here (its first of June): final after the grace period.
        "    \"last_month\": {\"month\": \"2026-05\", \"final\": false, \"final_at\": \"";
    const size_t jsonBlock = json.find("  \"league\": {");
    ASSERT_NE(jsonBlock, std::string::npos) << json;
    EXPECT_EQ(json.substr(jsonBlock, want.size()), want) << json;
    EXPECT_TRUE(json.ends_with("\"}\n  }\n}\n")) << json;

    const std::string page = dir.Read("VEXLO.HTM");
    const size_t block = page.find("<section class=\"league\">");
    ASSERT_NE(block, std::string::npos);
    EXPECT_NE(page.find("<h2>League: Northern &lt;Lights&gt;</h2>"), std::string::npos);
    const std::string league = page.substr(block);
    const char* inOrder[] = {"<td class=\"name\">&lt;script&gt;alert(1)&lt;/script&gt;</td><td class=\"board\">Beta "
                             "&amp; Co</td><td class=\"num points\">5000</td>",
                             "<td class=\"name\">Ann Ray</td><td class=\"board\">Test BBS</td>",
                             "<td class=\"name\">&quot;&gt;&lt;img src=x onerror=f()&gt;</td>",
                             "<td class=\"name\">Jane Caller</td><td class=\"board\">Test BBS</td>",
                             "<td class=\"board\">21:1/101</td><td class=\"name\">Beta &amp; Co</td>",
                             "<td class=\"board\">21:1/100</td>",
                             "<td class=\"board\">21:1/102</td><td class=\"name\">Gamma BBS</td><td class=\"date\">"
                             "<time datetime=\"2026-05-30\">05-30-2026</time></td>"};
    size_t at = 0;
    for (const char* piece : inOrder) {
        const size_t found = league.find(piece, at);
        EXPECT_NE(found, std::string::npos) << piece;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(Count(page, "<script"), 0u);
    EXPECT_EQ(Count(page, "<img"), 0u);
    EXPECT_EQ(page.find("Gone Player"), std::string::npos);
    EXPECT_EQ(page.find("May Player"), std::string::npos) << "last month's players are not this month's ranking";
    EXPECT_TRUE(fake.console->messages.empty()) << fake.console->messages[0];
}

TEST_F(WebLeagueTest, ADamagedLeagueTableIsANoteAndThePageGoesOutWithoutTheBlock) {
    dir.Write(league::kTableFileName, "VEXLEAGUE 1\nown-sequence x\n");
    CallerFinishedAGame();
    game::UpdateScores();
    const std::string json = dir.Read("VEXLO.JSON");
    const std::string page = dir.Read("VEXLO.HTM");
    EXPECT_NE(json.find("\"name\": \"Jane Caller\""), std::string::npos);
    EXPECT_NE(json.find("  \"league\": null\n}\n"), std::string::npos) << json;
    EXPECT_NE(page.find(">Jane Caller<"), std::string::npos);
    EXPECT_EQ(page.find("League:"), std::string::npos);
    EXPECT_EQ(dir.Read(league::kTableFileName), "VEXLEAGUE 1\nown-sequence x\n") << "the table is left for the sysop";
    ASSERT_FALSE(fake.console->messages.empty());
    for (const std::string& note : fake.console->messages) EXPECT_NE(note.find("is damaged"), std::string::npos) << note;
    EXPECT_EQ(fake.caller->sent.find("damaged"), std::string::npos);
}

}  // namespace
