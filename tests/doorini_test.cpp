// tests/doorini_test.cpp — VEXLO.INI: known keys, notes for the sysop, the file's permissions.
#include "formats/doorini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/fakes/fakes.h"

namespace {

using game::DoorIni;

// Sections and keys are written in mixed case but asked for in lower case, and the space after
// "Quill League" must be gone from the value.
TEST(DoorIni, KnownKeysAreReadCaseInsensitivelyAndTrimmed) {
    const DoorIni ini = game::ParseDoorIni(
        "; a comment\n[League]\nName = Quill League \nBOARD_ID=21:1/100\n"
        "member = 21:1/100 Quill\nmember = 21:1/200 Ember\n\n[web]\nhtml = /srv/www/vexlo.htm\n");
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(ini.notes.empty()) << ini.notes.front();
    EXPECT_EQ(ini.Value("league", "name"), "Quill League");
    EXPECT_EQ(ini.Value("league", "board_id"), "21:1/100");
    // A repeated member key keeps both values in file order and adds no note, unlike a repeated
    // html key.
    EXPECT_EQ(ini.Values("league", "member"), (std::vector<std::string>{"21:1/100 Quill", "21:1/200 Ember"}));
    EXPECT_EQ(ini.Value("web", "html"), "/srv/www/vexlo.htm");
    EXPECT_TRUE(ini.HasSection("web"));
    EXPECT_FALSE(ini.Has("web", "json"));
    EXPECT_EQ(ini.Value("web", "json"), "");
}

TEST(DoorIni, WhatTheDoorDoesNotKnowIsANoteNotAnError) {
    struct Case {
        const char* text;
        const char* noteHas;
    };
    // Each text must give exactly one note. Lines count from 1 with the section header included,
    // and a key before any header falls in the section with the empty name.
    const Case cases[] = {
        {"[web]\nhtlm = x\n", "unknown key htlm in [web]"},
        {"[weather]\nsky = blue\n", "unknown section [weather]"},
        {"[web]\nhtml = a\nhtml = b\n", "given twice"},
        {"[web]\nthis line has no equals sign\n", "line 2 is no INI line"},
        {"html = x\n", "unknown section []"},
    };
    for (const Case& c : cases) {
        const DoorIni ini = game::ParseDoorIni(c.text);
        ASSERT_EQ(ini.notes.size(), 1u) << c.text;
        EXPECT_NE(ini.notes[0].find(c.noteHas), std::string::npos) << ini.notes[0];
    }
    // The note about a repeated key does not drop it: the later value wins.
    EXPECT_EQ(game::ParseDoorIni("[web]\nhtml = a\nhtml = b\n").Value("web", "html"), "b");
}

TEST(DoorIni, AMissingFileTurnsEveryExtensionOff) {
    fakes::TempDoorDir dir;
    // The temporary directory is the working directory while dir lives, so "." is an empty door
    // directory here.
    const DoorIni ini = game::ReadDoorIni(".");
    EXPECT_FALSE(ini.present);
    EXPECT_TRUE(ini.entries.empty());
    EXPECT_TRUE(ini.notes.empty());
}

TEST(DoorIni, TheFileIsFoundUnderAnyCaseAndItsModeIsKept) {
    fakes::TempDoorDir dir;
    dir.Write("vexlo.ini", "[web]\njson = scores.json\n");
    const std::string path = (dir.path() / "vexlo.ini").string();
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    DoorIni ini = game::ReadDoorIni(".");
    EXPECT_TRUE(ini.present);
    EXPECT_EQ(ini.Value("web", "json"), "scores.json");
    EXPECT_FALSE(ini.readableByOthers);
    // Read permission for the group alone (0640) or for others alone (0604) is enough to set the
    // flag.
    for (mode_t mode : {mode_t{0640}, mode_t{0604}}) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        EXPECT_TRUE(game::ReadDoorIni(".").readableByOthers) << std::oct << mode;
    }
}

TEST(DoorIni, ADirectoryOrBinaryJunkIsNotRead) {
    fakes::TempDoorDir dir;
    std::filesystem::create_directory(dir.path() / "VEXLO.INI");
    DoorIni ini = game::ReadDoorIni(".");
    EXPECT_TRUE(ini.entries.empty());

    // The length is given because a plain C string would end at the NUL after 14 bytes, leaving a
    // valid html entry. With all 17 bytes, nothing is kept and one note is made.
    ini = game::ParseDoorIni(std::string("[web]\nhtml = a\0b\n", 17));
    EXPECT_TRUE(ini.entries.empty());
    EXPECT_EQ(ini.notes.size(), 1u);
}

}  // namespace
