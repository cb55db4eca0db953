// tests/safeopen_test.cpp — what the door finds at a name where others may have laid something: a
// FIFO, device or directory is refused without the open waiting, a stranger's link (at the name
// or as a directory on the way) is not followed, and a read takes no more than the file may hold.
#include "common/safeopen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/atomicfile.h"
#include "tests/fakes/fakes.h"

namespace {

namespace fs = std::filesystem;

// A user who is neither root nor, in these tests, the door directory's owner.
constexpr uid_t kStranger = 1;

struct StandingCase {
    const char* what;
    std::function<void()> lay;  // lays it at "NAME" in the door directory
    common::SafeOpenResult result;
    const char* said;  // in the reason, when refused
};

const StandingCase kStandings[] = {
    {"a plain file",
     [] {
         std::FILE* f = std::fopen("NAME", "w");
         std::fclose(f);
     },
     common::SafeOpenResult::Ok, ""},
    {"nothing", [] {}, common::SafeOpenResult::Missing, ""},
    {"a FIFO", [] { ::mkfifo("NAME", 0666); }, common::SafeOpenResult::Refused, "is a FIFO"},
    {"a directory", [] { fs::create_directory("NAME"); }, common::SafeOpenResult::Refused, "is a directory"},
    {"a character device", [] { fs::create_symlink("/dev/null", "NAME"); }, common::SafeOpenResult::Refused,
     "is a character device"},
    {"a link to a plain file of the door's",
     [] {
         std::FILE* f = std::fopen("REAL", "w");
         std::fclose(f);
         fs::create_symlink("REAL", "NAME");
     },
     common::SafeOpenResult::Ok, ""},
    {"a link to nothing", [] { fs::create_symlink("GONE", "NAME"); }, common::SafeOpenResult::Missing, ""},
};

class WhatStandsAtTheName : public ::testing::TestWithParam<StandingCase> {};

TEST_P(WhatStandsAtTheName, IsOpenedOnlyWhenItIsAPlainFileAndNeverWaitedOn) {
    const StandingCase& c = GetParam();
    fakes::TempDoorDir dir;
    c.lay();
    for (const int flags : {O_RDONLY, O_WRONLY | O_APPEND}) {
        int fd = -1;
        std::string why;
        // A FIFO opened for reading without O_NONBLOCK would wait here for a writer for ever.
        EXPECT_EQ(common::OpenFileSafely("NAME", flags, fd, &why), c.result) << c.what << ": " << why;
        EXPECT_NE(why.find(c.said), std::string::npos) << c.what << ": " << why;
        if (fd >= 0) {
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "the descriptor is handed back blocking";
            ::close(fd);
        }
        EXPECT_EQ(c.result == common::SafeOpenResult::Ok, fd >= 0) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Standings, WhatStandsAtTheName, ::testing::ValuesIn(kStandings));

struct SizeCase {
    const char* what;
    size_t size;
    size_t limit;
    common::ReadResult result;
};

// A file of any length is judged by its size before a byte of it is read.
const SizeCase kSizes[] = {
    {"below the limit", 100, 4096, common::ReadResult::Ok},
    {"at the limit", 4096, 4096, common::ReadResult::Ok},
    {"one byte over", 4097, 4096, common::ReadResult::TooLarge},
    {"half a gigabyte, sparse", 512u * 1024 * 1024, 4096, common::ReadResult::TooLarge},
};

class ReadSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ReadSizes, AFileLargerThanItsFormatIsRefusedUnread) {
    const SizeCase& c = GetParam();
    fakes::TempDoorDir dir;
    dir.Write("FILE", "x");
    fs::resize_file(dir.path() / "FILE", c.size);
    std::string bytes;
    std::string why;
    EXPECT_EQ(common::ReadWholeFile("FILE", bytes, &why, c.limit), c.result) << c.what << ": " << why;
    EXPECT_LE(bytes.size(), c.limit) << c.what;
    if (c.result == common::ReadResult::TooLarge) {
        EXPECT_NE(why.find(std::to_string(c.size)), std::string::npos) << why;
    }

    // The head of a file of fixed length: its first bytes and no more, and the whole size told.
    size_t size = 0;
    EXPECT_EQ(common::ReadFileHead("FILE", bytes, &why, 4200, &size), common::ReadResult::Ok);
    EXPECT_EQ(bytes.size(), std::min<size_t>(c.size, 4200)) << c.what;
    EXPECT_EQ(size, c.size) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReadSizes, ::testing::ValuesIn(kSizes));

// ---- Strangers' links (files of other owners need root) ----------------------------------------

struct LinkCase {
    const char* what;
    const char* path;  // what the door opens or writes
    const char* link;  // the link laid in the door directory
    const char* to;    // and where it points
    bool stranger;     // laid by kStranger, else by the door's own user
    bool followed;
};

const LinkCase kLinks[] = {
    {"a directory swapped for a stranger's link", "www/PAGE", "www", "elsewhere", true, false},
    {"a final link of a stranger's", "PAGE", "PAGE", "elsewhere/PAGE", true, false},
    {"a directory link of the door's own user", "www/PAGE", "www", "elsewhere", false, true},
    {"a final link of the door's own user", "PAGE", "PAGE", "elsewhere/PAGE", false, true},
};

class StrangersLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(StrangersLinks, AreNeitherReadNorWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "links of other owners need root";
    const LinkCase& c = GetParam();
    fakes::TempDoorDir dir;
    fs::create_directory("elsewhere");
    dir.Write("elsewhere/PAGE", "the BBS user's own file");
    fs::create_symlink(c.to, c.link);
    if (c.stranger) {
        ASSERT_EQ(::lchown(c.link, kStranger, kStranger), 0);
    }

    std::string bytes;
    std::string why;
    EXPECT_EQ(common::ReadWholeFile(c.path, bytes, &why) == common::ReadResult::Ok, c.followed)
        << c.what << ": " << why;
    if (!c.followed) {
        EXPECT_NE(why.find("not follow"), std::string::npos) << why;
    }

    why.clear();
    EXPECT_EQ(common::WriteFileAtomically(c.path, "the door's page", &why), c.followed) << c.what << ": " << why;
    EXPECT_EQ(dir.Read("elsewhere/PAGE"), c.followed ? "the door's page" : "the BBS user's own file") << c.what;
    for (const auto& entry : fs::directory_iterator("elsewhere")) {
        EXPECT_EQ(entry.path().filename(), "PAGE") << c.what << ": nothing else lands there";
    }
}

INSTANTIATE_TEST_SUITE_P(Links, StrangersLinks, ::testing::ValuesIn(kLinks));

TEST(StrangersDirectories, NothingIsWrittenIntoADirectoryAStrangerMadeAmongTheDoorsFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "directories of other owners need root";
    fakes::TempDoorDir dir;
    fs::create_directory("www");
    ASSERT_EQ(::chown("www", kStranger, kStranger), 0);
    std::string why;
    EXPECT_FALSE(common::WriteFileAtomically("www/PAGE", "page", &why));
    EXPECT_NE(why.find("belongs to"), std::string::npos) << why;
    EXPECT_FALSE(dir.Exists("www/PAGE"));
}

TEST(StrangersDirectories, NoDirectoryIsMadeThroughAStrangersLink) {
    if (::geteuid() != 0) GTEST_SKIP() << "links of other owners need root";
    fakes::TempDoorDir dir;
    fs::create_directory("elsewhere");
    fs::create_symlink("elsewhere", "outbound");
    ASSERT_EQ(::lchown("outbound", kStranger, kStranger), 0);
    std::string why;
    EXPECT_FALSE(common::MakeDirectoriesSafely("outbound/to_1_2_3", 0777, &why));
    EXPECT_NE(why.find("not follow"), std::string::npos) << why;
    EXPECT_TRUE(fs::is_empty("elsewhere"));
    EXPECT_TRUE(common::MakeDirectoriesSafely("inbound/bad", 0777, &why)) << why;
    EXPECT_TRUE(fs::is_directory("inbound/bad"));
}

}  // namespace
