// tests/letterfile_test.cpp — the VEXLO.DAT format: writing it whole, reading it back as the
// game does, and keeping the old month when a write fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lettergen/generator.h"
#include "formats/letterfile.h"
#include "tests/fakes/fakes.h"

namespace {

namespace fs = std::filesystem;
using formats::DayLines;

// The month depends only on the seed and the letter set, so two calls with the same arguments give
// equal months and a test can compare against one. Tests that need two different months pass
// different seeds.
DayLines SampleMonth(std::uint64_t seed = 11, int letterSet = 2) {
    lettergen::SeededUniform source(seed);
    return lettergen::GenerateLetterFile(lettergen::LoadLetterSet(letterSet), source, {});
}

// Everything in the directory but the named files: a temporary file left behind shows here.
std::vector<std::string> OtherEntries(const fs::path& dir, const std::vector<std::string>& known) {
    // directory_iterator gives names in no fixed order and does not go into subdirectories. The
    // callers ask only whether the result is empty, so no sorting is needed.
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
}

// The line end follows the last line too. A case that wants an unterminated last line has to
// append it itself, as the one for day 31 does.
std::string Lines(int count, const std::string& line, const char* end = "\r\n") {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += line + end;
    return bytes;
}

TEST(FormatLetterFile, ThirtyOneLinesOfSevenSegmentsWithCrLf) {
    std::string bytes = formats::FormatLetterFile(SampleMonth());
    // A line is 7 segments of 38 letters plus CR LF: 266 + 2 = 268 bytes, so the month is 31 * 268
    // = 8308 bytes with no room for a header or a trailer.
    ASSERT_EQ(bytes.size(), 31u * 268u);
    for (std::size_t day = 0; day < 31; ++day) {
        std::string line = bytes.substr(day * 268, 268);
        EXPECT_EQ(line.substr(266), "\r\n") << "day " << day + 1;
        for (char c : line.substr(0, 266)) {
            EXPECT_TRUE((c >= 'A' && c <= 'Z') || c == '*') << "day " << day + 1;
        }
    }
}

TEST(LetterFile, ReadingGivesBackExactlyTheGeneratedStreams) {
    // Bare file names resolve inside this directory while the object lives, so it has to be
    // created before the first file call of a test.
    fakes::TempDoorDir dir;
    lettergen::SlotLetters slots = lettergen::LoadLetterSet(4);
    lettergen::SeededUniform source(8);
    DayLines written;
    // 32 entries, so that the index is the day number; entry 0 stays unused, as in DayLines.
    std::vector<lettergen::DaySegments> streams(32);
    for (int day = 1; day <= 31; ++day) {
        // The days share one source, so each day's streams depend on what the days before it drew.
        // They are kept here because the source cannot be asked for them again.
        streams[day] = lettergen::GenerateDay(slots, source);
        written[day] = lettergen::JoinDayLine(streams[day]);
    }
    std::string error;
    ASSERT_TRUE(formats::WriteLetterFileAtomic(formats::kLetterFileName, written, &error)) << error;

    DayLines read;
    ASSERT_EQ(formats::ReadLetterFile(formats::kLetterFileName, read, 266, &error), formats::ReadStatus::Ok) << error;
    for (int day = 1; day <= 31; ++day) {
        for (int k = 1; k <= 7; ++k) {
            // Segment counts from 1, the array of streams from 0: segment 7, letters 229 to 266 of
            // the line, is compared with element 6.
            EXPECT_EQ(formats::Segment(read[day], k), streams[day][k - 1]) << "day " << day << " segment " << k;
        }
    }
}

TEST(ReadLetterFile, TakesBareLineFeedsAndIgnoresLinesPastDay31) {
    fakes::TempDoorDir dir;
    DayLines month = SampleMonth();
    std::string bytes;
    for (int day = 1; day <= 31; ++day) bytes += month[day] + "\n";
    // The 32nd line has 5 letters where 266 are demanded. An Ok result therefore also shows that
    // the length check stops at day 31, and comparing the whole month shows that the extra line
    // was stored nowhere.
    dir.Write("VEXLO.DAT", bytes + "EXTRA\n");
    DayLines read;
    std::string error;
    ASSERT_EQ(formats::ReadLetterFile("VEXLO.DAT", read, 266, &error), formats::ReadStatus::Ok) << error;
    EXPECT_EQ(read, month);
}

TEST(ReadLetterFile, ReportsMissingAndShortFiles) {
    const std::string full(266, 'A');
    struct Case {
        const char* name;
        std::string bytes;  // empty name below means: no file at all
        // Letters that the day's games need, 38 for each game: 38 for one, 76 for two, 114 for
        // three.
        int minLineLength;
        formats::ReadStatus status;
        const char* inMessage;
    };
    const Case cases[] = {
        {"thirty lines", Lines(30, full), 38, formats::ReadStatus::Short, "30 of 31 lines"},
        {"empty file", "", 38, formats::ReadStatus::Short, "0 of 31 lines"},
        {"no line end on day 31", Lines(30, full) + full, 266, formats::ReadStatus::Ok, ""},
        {"one game a day needs 38", Lines(31, std::string(38, 'B')), 38, formats::ReadStatus::Ok, ""},
        {"three games need 114", Lines(31, std::string(100, 'B')), 114, formats::ReadStatus::Short, "line 1 "},
        {"one short line", Lines(4, full) + Lines(1, "AB") + Lines(26, full), 76, formats::ReadStatus::Short,
         "line 5 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::TempDoorDir dir;
        dir.Write("VEXLO.DAT", c.bytes);
        DayLines read;
        std::string error;
        EXPECT_EQ(formats::ReadLetterFile("VEXLO.DAT", read, c.minLineLength, &error), c.status);
        EXPECT_NE(error.find(c.inMessage), std::string::npos) << error;
    }
}

TEST(ReadLetterFile, ShortFileKeepsWhatWasRead) {
    fakes::TempDoorDir dir;
    dir.Write("VEXLO.DAT", "FIRST\r\nSECOND\r\n");
    DayLines read;
    read[5] = "stale";
    // Passing no error string is allowed. Both lines are also far below the 38 letters asked for,
    // yet they are stored: a Short result still hands over what the file held.
    EXPECT_EQ(formats::ReadLetterFile("VEXLO.DAT", read, 38, nullptr), formats::ReadStatus::Short);
    EXPECT_EQ(read[1], "FIRST");
    EXPECT_EQ(read[2], "SECOND");
    // The file ends after day 2, so what the caller's object held for day 5 has to be cleared by
    // the read, or old letters would pass for new ones.
    EXPECT_EQ(read[5], "");
}

TEST(ReadLetterFile, MissingFileOrDirectory) {
    fakes::TempDoorDir dir;
    // A directory can be there under the right name without being a letter file; it has to count
    // as Missing, like a name that does not exist.
    fs::create_directory(dir.path() / "VEXLO.DAT");
    for (const char* path : {"NOSUCH.DAT", "VEXLO.DAT"}) {
        DayLines read;
        std::string error;
        EXPECT_EQ(formats::ReadLetterFile(path, read, 38, &error), formats::ReadStatus::Missing) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

TEST(Segment, CutsThirtyEightLettersAndFewerFromAShortLine) {
    std::string line;
    // Segment 1 is all A, segment 2 all B, up to G for segment 7, so a cut that is off by even one
    // letter shows a foreign letter.
    for (int k = 0; k < 7; ++k) line += std::string(38, static_cast<char>('A' + k));
    // 100 = 38 + 38 + 24: segment 2 is still whole, segment 3 has 24 letters left and segment 4
    // starts past the end.
    const std::string shortLine = line.substr(0, 100);
    struct Case {
        const std::string* line;
        int segment;
        std::string expected;
    };
    const Case cases[] = {
        {&line, 1, std::string(38, 'A')},
        {&line, 3, std::string(38, 'C')},
        {&line, 7, std::string(38, 'G')},
        {&shortLine, 2, std::string(38, 'B')},
        {&shortLine, 3, std::string(24, 'C')},
        {&shortLine, 4, ""},
        {&line, 0, ""},
        {&line, 8, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formats::Segment(*c.line, c.segment), c.expected)
            << "segment " << c.segment << " of " << c.line->size();
    }
}

TEST(WriteLetterFileAtomic, ReplacesTheOldMonthAndLeavesNoTemporaryFile) {
    fakes::TempDoorDir dir;
    dir.Write("VEXLO.DAT", "old month\r\n");
    DayLines month = SampleMonth();
    std::string error;
    ASSERT_TRUE(formats::WriteLetterFileAtomic("VEXLO.DAT", month, &error)) << error;
    EXPECT_EQ(dir.Read("VEXLO.DAT"), formats::FormatLetterFile(month));
    EXPECT_TRUE(OtherEntries(dir.path(), {"VEXLO.DAT"}).empty());
}

TEST(WriteLetterFileAtomic, NewFileIsReadableLikeAnyCreatedFileAndOldModeIsKept) {
    fakes::TempDoorDir dir;
    // The mode of a new file depends on the umask of the process, so it is fixed here: 0666
    // without 022 gives the 0644 expected below.
    mode_t previous = umask(022);
    std::string error;
    ASSERT_TRUE(formats::WriteLetterFileAtomic("VEXLO.DAT", SampleMonth(), &error)) << error;
    EXPECT_EQ(fs::status(dir.path() / "VEXLO.DAT").permissions() & fs::perms::all, fs::perms(0644));
    // 0640 is not what the umask would give, so finding it after the second write shows that the
    // mode came from the file being replaced.
    ASSERT_EQ(chmod("VEXLO.DAT", 0640), 0);
    ASSERT_TRUE(formats::WriteLetterFileAtomic("VEXLO.DAT", SampleMonth(12), &error)) << error;
    EXPECT_EQ(fs::status(dir.path() / "VEXLO.DAT").permissions() & fs::perms::all, fs::perms(0640));
    // The umask belongs to the whole process, so the tests that follow would inherit the changed
    // one.
    umask(previous);
}

TEST(WriteLetterFileAtomic, FailsCleanlyWhenTheTargetCannotBeReplaced) {
    struct Case {
        const char* name;
        const char* path;
    };
    // Tests run as root, so permission bits would not stop the write; these failures do.
    const Case cases[] = {
        {"target is a directory", "VEXLO.DAT"},
        {"directory does not exist", "nosuchdir/VEXLO.DAT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::TempDoorDir dir;
        fs::create_directory(dir.path() / "VEXLO.DAT");
        std::string error;
        EXPECT_FALSE(formats::WriteLetterFileAtomic(c.path, SampleMonth(), &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(fs::is_directory(dir.path() / "VEXLO.DAT"));
        EXPECT_TRUE(fs::is_empty(dir.path() / "VEXLO.DAT"));
        // In the second case this also shows that the write did not create "nosuchdir" on its own.
        EXPECT_TRUE(OtherEntries(dir.path(), {"VEXLO.DAT"}).empty());
    }
}

// A disk that fills up in the middle of the write: a file-size limit makes write() fail after
// 4 KiB, as a full disk would, and the old month must survive whole.
TEST(WriteLetterFileAtomic, FailedWriteLeavesTheOldMonthUntouched) {
    fakes::TempDoorDir dir;
    // 2000 bytes stay below the 4096-byte limit and the new month of 8308 bytes goes over it. The
    // different seeds keep the two contents apart, so a partial overwrite would show.
    const std::string oldMonth = formats::FormatLetterFile(SampleMonth(1)).substr(0, 2000);
    dir.Write("VEXLO.DAT", oldMonth);
    DayLines newMonth = SampleMonth(2);

    // The limit and the ignored signal hold for a whole process, and an ordinary process cannot
    // raise a hard limit again, so the write runs in a child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGXFSZ would by default kill the child at the limit. Ignored, it lets write() return an
        // error, which is the path under test.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        bool written = formats::WriteLetterFileAtomic("VEXLO.DAT", newMonth, &error);
        // _exit leaves without running destructors or the test framework's own exit work, which
        // belong to the parent. The codes are 0 for a write that succeeded, 3 for a failure with
        // the expected message and 4 for another message.
        _exit(written ? 0 : (error.find("cannot write") != std::string::npos ? 3 : 4));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the write should fail and say so";
    EXPECT_EQ(dir.Read("VEXLO.DAT"), oldMonth);
    EXPECT_TRUE(OtherEntries(dir.path(), {"VEXLO.DAT"}).empty());
}

// vexldat writes the letter file the game reads: the one spelt VEXLO.DAT when there is one, else
// the first of any other case in byte order, else VEXLO.DAT.
TEST(LetterFilePathIn, TheFileUnderTheCaseItHas) {
    // Capitals sort before small letters in byte order, so "Vexlo.Dat" comes before "vexlo.DAT".
    // In the last case both names only begin like the letter file, so neither is chosen.
    const struct {
        std::vector<std::string> present;
        std::string chosen;
    } cases[] = {
        {{}, "VEXLO.DAT"},
        {{"vexlo.dat"}, "vexlo.dat"},
        {{"vexlo.DAT", "Vexlo.Dat"}, "Vexlo.Dat"},
        {{"vexlo.dat", "VEXLO.DAT"}, "VEXLO.DAT"},
        {{"VEXLO.DAT.bad-2026-03-10", "vexlo.dat.tmpA1b2C3"}, "VEXLO.DAT"},
    };
    for (const auto& c : cases) {
        fakes::TempDoorDir dir;
        for (const auto& name : c.present) dir.Write(name, "x");
        // For "." the bare name comes back, without "./" in front; for another directory the name
        // is joined to its path.
        EXPECT_EQ(formats::LetterFilePathIn("."), c.chosen);
        EXPECT_EQ(formats::LetterFilePathIn(dir.path().string()), (dir.path() / c.chosen).string());
    }
    fakes::TempDoorDir dir;
    fs::create_directory(dir.path() / "vexlo.dat");  // a directory is no letter file
    EXPECT_EQ(formats::LetterFilePathIn("."), "VEXLO.DAT");
}

TEST(FirstDayWithStrayCharacter, LooksOnlyAtTheLettersTheGamesUse) {
    DayLines lines;
    for (int day = 1; day <= formats::kDays; ++day) lines[day] = std::string(formats::kLineLength, 'A');
    EXPECT_EQ(formats::FirstDayWithStrayCharacter(lines, 38), 0);
    // Index 37 is the 38th letter, the last one that a limit of 38 covers.
    lines[9][37] = '*';  // a wildcard is a letter of the file
    EXPECT_EQ(formats::FirstDayWithStrayCharacter(lines, 38), 0);
    // Index 40 lies in the second segment (38 to 75), so a limit of 38 does not reach it and a
    // limit of 76 does.
    lines[12][40] = 'a';  // in the second game's letters
    EXPECT_EQ(formats::FirstDayWithStrayCharacter(lines, 38), 0);
    EXPECT_EQ(formats::FirstDayWithStrayCharacter(lines, 76), 12);
    // Days 3 and 12 now both have a stray character; the lower day is the one reported.
    lines[3][0] = '#';
    EXPECT_EQ(formats::FirstDayWithStrayCharacter(lines, 76), 3);
}

}  // namespace
