// tests/atomicfile_test.cpp — whole-file writes through a temporary file and a rename, and the
// clearing of temporaries that writers killed mid-write left behind.
#include "common/atomicfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/fakes/fakes.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

struct LeftoverCase {
    const char* name;
    int ageSeconds;  // how long ago the file last changed
    int minimumAge;  // what the caller allows
    bool removed;
};

// Only the target's own temporaries (its name, a dot, six letters or digits), and only old
// enough ones, go.
const LeftoverCase kLeftovers[] = {
    {"VEXLO.ply.a1B2c3", 0, 0, true},      {"VEXLO.ply.ZZZZZZ", 3600, 0, true}, {"VEXLO.ply.a1B2c3", 3600, 600, true},
    {"VEXLO.ply.a1B2c3", 5, 600, false},    // perhaps another node's write in progress
    {"VEXLO.ply.bak", 3600, 0, false},      // the sysop's copy
    {"VEXLO.ply.a1B2c3d", 3600, 0, false},  // seven characters
    {"VEXLO.ply.a1-2c3", 3600, 0, false},   // not mkstemp's alphabet
    {"VEXLO.plyXa1B2c3", 3600, 0, false},   // no dot
    {"vexlo.ply.a1B2c3", 3600, 0, false},   // another file's (the case differs)
    {"VEXLO.DAT.a1B2c3", 3600, 0, false},
};

class LeftoverTemporaries : public ::testing::TestWithParam<LeftoverCase> {
protected:
    fakes::TempDoorDir dir;
};

TEST_P(LeftoverTemporaries, OnlyTheTargetsOwnOldTemporariesAreRemoved) {
    const LeftoverCase& c = GetParam();
    dir.Write("VEXLO.ply", "the file itself");
    dir.Write(c.name, "left by a killed writer");
    fs::last_write_time(dir.path() / c.name, fs::file_time_type::clock::now() - seconds(c.ageSeconds));
    common::RemoveLeftoverTemporaries("VEXLO.ply", seconds(c.minimumAge));
    EXPECT_EQ(!dir.Exists(c.name), c.removed) << c.name;
    EXPECT_EQ(dir.Read("VEXLO.ply"), "the file itself");
}

INSTANTIATE_TEST_SUITE_P(Names, LeftoverTemporaries, ::testing::ValuesIn(kLeftovers));

TEST(LeftoverTemporariesBeside, APathInAnotherDirectoryIsClearedThere) {
    fakes::TempDoorDir dir;
    fs::create_directory(dir.path() / "bulletins");
    dir.Write("bulletins/NEWS.TXT.q9W8e7", "left");
    dir.Write("NEWS.TXT.q9W8e7", "not beside the target");
    common::RemoveLeftoverTemporaries("bulletins/NEWS.TXT", seconds(0));
    EXPECT_FALSE(dir.Exists("bulletins/NEWS.TXT.q9W8e7"));
    EXPECT_TRUE(dir.Exists("NEWS.TXT.q9W8e7"));
}

TEST(LeftoverTemporariesBeside, AMissingDirectoryIsNoError) {
    fakes::TempDoorDir dir;
    EXPECT_NO_THROW(common::RemoveLeftoverTemporaries("no/such/dir/NEWS.TXT", seconds(0)));
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNoTemporary) {
    fakes::TempDoorDir dir;
    dir.Write("VEXLO.ply", "old");
    std::string error;
    ASSERT_TRUE(common::WriteFileAtomically("VEXLO.ply", "new", &error)) << error;
    EXPECT_EQ(dir.Read("VEXLO.ply"), "new");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

// What CanWriteFile names is what WriteFileAtomically then meets: where it says yes the write
// goes through, and where it names a reason the write fails and leaves nothing behind.
TEST(CanWriteFile, NamesWhatStopsTheWriteAndOnlyThat) {
    struct Case {
        const char* what;
        const char* path;
        const char* reason;  // "" when the write goes through
    };
    const Case cases[] = {
        {"a new file", "NEWS.TXT", ""},
        {"a file that is there", "OLD.TXT", ""},
        {"through a link to a file", "LINKED.TXT", ""},
        {"no name at all", "", "no file is named"},
        {"a directory where the file goes", "adir", "adir is a directory"},
        {"a device", "/dev/null", "is not a plain file"},
        {"a missing directory", "nowhere/NEWS.TXT", "the directory nowhere does not exist"},
        {"a file where the directory goes", "OLD.TXT/NEWS.TXT", "OLD.TXT is not a directory"},
    };
    for (const Case& c : cases) {
        fakes::TempDoorDir dir;
        dir.Write("OLD.TXT", "old");
        dir.Write("TARGET.TXT", "target");
        fs::create_directory(dir.path() / "adir");
        fs::create_symlink("TARGET.TXT", dir.path() / "LINKED.TXT");
        std::string obstacle;
        const bool writable = common::CanWriteFile(c.path, 10, &obstacle);
        std::string error;
        const bool written =
            std::string(c.path) != "/dev/null" && common::WriteFileAtomically(c.path, "new text", &error);
        if (*c.reason == '\0') {
            EXPECT_TRUE(writable) << c.what << ": " << obstacle;
            EXPECT_TRUE(written) << c.what << ": " << error;
        } else {
            EXPECT_FALSE(writable) << c.what;
            EXPECT_NE(obstacle.find(c.reason), std::string::npos) << c.what << ": " << obstacle;
            EXPECT_FALSE(written) << c.what;
        }
    }
}

// The file a link chain ends in, relative texts taken from the link's own directory.
TEST(FinalLinkTarget, FollowsChainsToTheirEndAndStopsAtLoops) {
    fakes::TempDoorDir dir;
    fs::create_directory("text");
    dir.Write("text/news.asc", "x");
    fs::create_symlink("text/news.asc", "NEWS.TXT");
    fs::create_symlink(dir.path() / "NEWS.TXT", "text/again");
    fs::create_symlink("later.ans", "text/not-yet");
    fs::create_symlink("LOOP2", "LOOP1");
    fs::create_symlink("LOOP1", "LOOP2");
    dir.Write("plain.txt", "x");
    const struct {
        const char* path;
        std::string target;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"missing.txt", "missing.txt"},
        {"NEWS.TXT", "text/news.asc"},
        {"text/again", "text/news.asc"},
        {"text/not-yet", "text/later.ans"},  // a link to a file not made yet
        {"LOOP1", "LOOP1"},
    };
    for (const auto& c : cases) {
        const std::string got = common::FinalLinkTarget(c.path);
        EXPECT_TRUE(fs::path(got).lexically_normal() == fs::path(c.target) ||
                    fs::path(got).lexically_normal() == (dir.path() / c.target).lexically_normal())
            << c.path << " gave " << got;
    }
}

TEST(LeftoverTemporariesBeside, AnInfixNamesAnotherWritersTemporaries) {
    fakes::TempDoorDir dir;
    dir.Write("VEXLO.DAT.tmpQ1w2E3", "left by a killed vexldat");
    dir.Write("VEXLO.DAT.Q1w2E3", "not vexldat's");
    dir.Write("VEXLO.DAT.tmpQ1w2E3x", "seven characters");
    common::RemoveLeftoverTemporaries("VEXLO.DAT", seconds(0), ".tmp");
    EXPECT_FALSE(dir.Exists("VEXLO.DAT.tmpQ1w2E3"));
    EXPECT_TRUE(dir.Exists("VEXLO.DAT.Q1w2E3"));
    EXPECT_TRUE(dir.Exists("VEXLO.DAT.tmpQ1w2E3x"));
}

}  // namespace
