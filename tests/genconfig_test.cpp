// tests/genconfig_test.cpp — vexldat's own lookup of files under any case and its reading of
// the 13 lines of VEXLO.CFG.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lettergen/genconfig.h"
#include "tests/fakes/fakes.h"

namespace {

namespace fs = std::filesystem;

// Checks how the configuration file is found and read, with each case in its own temporary
// directory. That directory is made current, so the "." handed to the lookup and the reader means
// the files just written. The lines are numbered from 1 so that a shifted or dropped line shows in
// its text. The first test settles which file is chosen, the others what is read from it and how
// failures are reported.
std::string NumberedLines(int count, const char* end = "\r\n") {
    std::string bytes;
    for (int i = 1; i <= count; ++i) bytes += "line " + std::to_string(i) + end;
    return bytes;
}

// Drops the directory part, so the cases do not depend on how the lookup joins it to the name. An
// empty path, meaning nothing was found, stays empty.
std::string FoundName(const std::string& path) {
    return path.empty() ? std::string() : fs::path(path).filename().string();
}

TEST(FindFileAnyCase, ExactNameFirstThenAnyCase) {
    struct Case {
        const char* name;
        std::vector<std::string> present;
        std::string found;
        std::vector<std::string> directories = {};
    };
    // Names one letter short or long must not match. With two inexact spellings "Vexlo.cfg" wins
    // over "vexlo.cfg", as V sorts before v in ASCII.
    const Case cases[] = {
        {"only exact", {"VEXLO.CFG"}, "VEXLO.CFG"},
        {"only lower case", {"vexlo.cfg"}, "vexlo.cfg"},
        {"mixed case", {"Vexlo.Cfg"}, "Vexlo.Cfg"},
        {"exact wins", {"vexlo.cfg", "VEXLO.CFG"}, "VEXLO.CFG"},
        {"first by name", {"vexlo.cfg", "Vexlo.cfg"}, "Vexlo.cfg"},
        {"none", {"VEXLO.CF", "XVEXLO.CFG"}, ""},
        // A directory is never the configuration, even under the exact name: the game would read
        // the file beside it, and vexldat must draw from the same one.
        {"directory under the exact name", {"vexlo.cfg"}, "vexlo.cfg", {"VEXLO.CFG"}},
        {"only a directory", {}, "", {"VEXLO.CFG"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::TempDoorDir dir;
        for (const auto& file : c.present) dir.Write(file, "x\n");
        // The relative name lands in the temporary directory, because dir has made it the current
        // one.
        for (const auto& sub : c.directories) fs::create_directory(sub);
        EXPECT_EQ(FoundName(lettergen::FindFileAnyCase(".", "VEXLO.CFG")), c.found);
    }
}

TEST(ReadConfigLines, ThirteenLinesOrAClearMessage) {
    struct Case {
        const char* name;
        const char* fileName;  // null: no file
        std::string bytes;
        lettergen::ConfigStatus status;
        const char* inMessage;
    };
    const Case cases[] = {
        {"CR LF", "VEXLO.CFG", NumberedLines(13), lettergen::ConfigStatus::Ok, ""},
        {"LF", "VEXLO.CFG", NumberedLines(13, "\n"), lettergen::ConfigStatus::Ok, ""},
        {"lower-case name", "vexlo.cfg", NumberedLines(13), lettergen::ConfigStatus::Ok, ""},
        {"no end on line 13", "VEXLO.CFG", NumberedLines(12) + "line 13", lettergen::ConfigStatus::Ok, ""},
        {"more than 13", "VEXLO.CFG", NumberedLines(20), lettergen::ConfigStatus::Ok, ""},
        {"twelve lines", "VEXLO.CFG", NumberedLines(12), lettergen::ConfigStatus::Short, "has 12 lines, 13 are needed"},
        {"empty", "VEXLO.CFG", "", lettergen::ConfigStatus::Short, "has 0 lines"},
        {"missing", nullptr, "", lettergen::ConfigStatus::Missing, "VEXLO.CFG not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::TempDoorDir dir;
        if (c.fileName) dir.Write(c.fileName, c.bytes);
        std::vector<std::string> lines;
        std::string error;
        ASSERT_EQ(lettergen::ReadConfigLines(".", lines, &error), c.status) << error;
        // An empty inMessage is found in any string, so the Ok rows ask nothing of the error text.
        EXPECT_NE(error.find(c.inMessage), std::string::npos) << error;
        if (c.status == lettergen::ConfigStatus::Ok) {
            // The row with 20 lines must also come back as exactly 13.
            ASSERT_EQ(lines.size(), 13u);
            EXPECT_EQ(lines[8], "line 9");
            EXPECT_EQ(lines[12], "line 13");
        }
    }
}

TEST(ReadConfigLines, DirectoryNamedLikeTheFileCountsAsMissing) {
    fakes::TempDoorDir dir;
    fs::create_directory(dir.path() / "VEXLO.CFG");
    std::vector<std::string> lines;
    std::string error;
    // The name is there but is no file, so the status must be Missing and not Short with 0 lines.
    EXPECT_EQ(lettergen::ReadConfigLines(".", lines, &error), lettergen::ConfigStatus::Missing);
    EXPECT_FALSE(error.empty());
}

}  // namespace
