// tests/doorini_test.cpp — VEXLO.INI: known keys, notes for the sysop, the file's permissions.
#include "formats/doorini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/fakes/fakes.h"

namespace {

using formats::DoorIni;

TEST(DoorIni, KnownKeysAreReadCaseInsensitivelyAndTrimmed) {
    const DoorIni ini = formats::ParseDoorIni(
        "; a comment\n[League]\nName = Quill League \nBOARD_ID=21:1/100\n"
        "member = 21:1/100 Quill\nmember = 21:1/200 Ember\n\n[web]\nhtml = /srv/www/vexlo.htm\n");
    // The message runs only when the check fails, so front() is not called on an empty list of
    // notes.
    EXPECT_TRUE(ini.notes.empty()) << ini.notes.front();
    EXPECT_EQ(ini.Value("league", "name"), "Quill League");
    EXPECT_EQ(ini.Value("league", "board_id"), "21:1/100");
    EXPECT_EQ(ini.Values("league", "member"), (std::vector<std::string>{"21:1/100 Quill", "21:1/200 Ember"}));
    EXPECT_EQ(ini.Value("web", "html"), "/srv/www/vexlo.htm");
    EXPECT_TRUE(ini.HasSection("web"));
    EXPECT_FALSE(ini.Has("web", "json"));
    // An absent key reads as an empty string, so Value alone cannot tell it from a key set to
    // nothing; Has can.
    EXPECT_EQ(ini.Value("web", "json"), "");
}

TEST(DoorIni, WhatTheDoorDoesNotKnowIsANoteNotAnError) {
    struct Case {
        const char* text;
        const char* noteHas;
    };
    const Case cases[] = {
        {"[web]\nhtlm = x\n", "unknown key htlm in [web]"},
        {"[weather]\nsky = blue\n", "unknown section [weather]"},
        {"[web]\nhtml = a\nhtml = b\n", "given twice"},
        {"[web]\nthis line has no equals sign\n", "line 2 is no INI line"},
        {"html = x\n", "unknown section []"},
    };
    for (const Case& c : cases) {
        const DoorIni ini = formats::ParseDoorIni(c.text);
        // Stops the test here because notes[0] below needs an element. The exact count also shows
        // that one bad line does not give a second note.
        ASSERT_EQ(ini.notes.size(), 1u) << c.text;
        EXPECT_NE(ini.notes[0].find(c.noteHas), std::string::npos) << ini.notes[0];
    }
    // A repeated key is noted, yet its last value wins: b, not a.
    EXPECT_EQ(formats::ParseDoorIni("[web]\nhtml = a\nhtml = b\n").Value("web", "html"), "b");
}

TEST(DoorIni, AMissingFileTurnsEveryExtensionOff) {
    fakes::TempDoorDir dir;
    const DoorIni ini = formats::ReadDoorIni(".");
    EXPECT_FALSE(ini.present);
    EXPECT_TRUE(ini.entries.empty());
    EXPECT_TRUE(ini.notes.empty());
}

TEST(DoorIni, TheFileIsFoundUnderAnyCaseAndItsModeIsKept) {
    fakes::TempDoorDir dir;
    dir.Write("vexlo.ini", "[web]\njson = scores.json\n");
    const std::string path = (dir.path() / "vexlo.ini").string();
    // Sets the mode outright, as the umask decides what a newly written file gets.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    DoorIni ini = formats::ReadDoorIni(".");
    EXPECT_TRUE(ini.present);
    EXPECT_EQ(ini.Value("web", "json"), "scores.json");
    EXPECT_FALSE(ini.readableByOthers);
    // One mode has only the group's read bit and the other only the one for others, so either bit
    // alone must raise the flag.
    for (mode_t mode : {mode_t{0640}, mode_t{0604}}) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        EXPECT_TRUE(formats::ReadDoorIni(".").readableByOthers) << std::oct << mode;
    }
}

TEST(DoorIni, ADirectoryOrBinaryJunkIsNotRead) {
    fakes::TempDoorDir dir;
    std::filesystem::create_directory(dir.path() / "VEXLO.INI");
    DoorIni ini = formats::ReadDoorIni(".");
    EXPECT_TRUE(ini.entries.empty());

    // The length of 17 is needed: 6 bytes for the section line, 8 up to the a, then NUL, b and
    // newline. Without it the string would end at the NUL and the junk would not be tested.
    ini = formats::ParseDoorIni(std::string("[web]\nhtml = a\0b\n", 17));
    EXPECT_TRUE(ini.entries.empty());
    EXPECT_EQ(ini.notes.size(), 1u);
}

}  // namespace

// A large league's member lines make VEXLO.INI long; it is read whole at every size a sysop
// could have written, and a FIFO left under its name is refused without waiting for a writer.
TEST(DoorIni, ALongFileIsReadWholeAndAFifoIsNotWaitedFor) {
    struct Case {
        int memberLines;
        size_t atLeastBytes;
    };
    // A member line is about 100 bytes, so 3,000 lines pass 256 KiB and 25,000 pass 2 MiB.
    for (const Case& c : {Case{3'000, 256 * 1024}, Case{25'000, 2 * 1024 * 1024}}) {
        fakes::TempDoorDir dir;
        std::string text = "[league]\nname = Northern Lights\n";
        for (int n = 0; n < c.memberLines; ++n) {
            // The numbers keep each address different: n = 1234 gives 21:4/234.
            text += "member = 21:" + std::to_string(2 + n / 500) + "/" + std::to_string(n % 500) +
                    " ed25519:" + std::string(64, 'a') + " Board " + std::to_string(n) + "\n";
        }
        // Written last on purpose: a read that stops early loses this key even if the member count
        // were right.
        text += "board_id = 21:1/100\n";
        ASSERT_GE(text.size(), c.atLeastBytes);
        dir.Write("VEXLO.INI", text);
        const DoorIni ini = formats::ReadDoorIni(".");
        EXPECT_TRUE(ini.notes.empty()) << c.memberLines << ": " << (ini.notes.empty() ? "" : ini.notes[0]);
        EXPECT_EQ(ini.Values("league", "member").size(), static_cast<size_t>(c.memberLines));
        EXPECT_EQ(ini.Value("league", "board_id"), "21:1/100") << "the line after the members";
    }
    fakes::TempDoorDir dir;
    // This directory is new, so the name is free; mkfifo fails if it exists. No writer ever opens
    // the FIFO, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((dir.path() / "VEXLO.INI").c_str(), 0600), 0);
    const DoorIni ini = formats::ReadDoorIni(".");
    EXPECT_TRUE(ini.entries.empty());
    ASSERT_EQ(ini.notes.size(), 1u);
    EXPECT_NE(ini.notes[0].find("not a plain file"), std::string::npos) << ini.notes[0];
}
