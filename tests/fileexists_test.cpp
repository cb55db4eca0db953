// tests/fileexists_test.cpp — the DOS-style file lookup: case-blind names, wildcards in the last
// component, exactly one match counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "doorkit/doorkit.h"
#include "tests/fakes/fakes.h"

namespace {

// Checks the file lookup against real directories, since the answers depend on which names lie on
// the disk. Each table row fills a fresh temporary directory, which is also the current one, so
// relative names resolve inside it. The row then asks FileExists for the count and ResolveFileName
// for the name as spelled on disk, and the two must agree. Absolute paths and symbolic links need
// their own setup and have separate tests.
struct LookupCase {
    const char* what;
    std::vector<std::string> files;  // created in a fresh door directory ("sub/" makes a dir)
    std::string name;                // the name asked for
    int exists;
    std::string resolved;  // what ResolveFileName gives
};
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.what; }

class FileLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(FileLookup, ExistsAndResolves) {
    const LookupCase& c = GetParam();
    fakes::TempDoorDir dir;
    for (const std::string& f : c.files) {
        const auto slash = f.rfind('/');
        // Parents come first because Write does not create them. For "sub/" the slash is at 3, so
        // "sub" is made and no file follows; "node1/DOOR.SYS" makes "node1" and then the file.
        if (slash != std::string::npos) std::filesystem::create_directories(dir.path() / f.substr(0, slash));
        if (f.back() != '/') dir.Write(f, "x");
    }
    EXPECT_EQ(doorkit::FileExists(c.name), c.exists) << c.what;
    EXPECT_EQ(common::ResolveFileName(c.name), c.resolved) << c.what;
}

// Rows with two spellings of one name need a case-sensitive file system. Where no spelling is
// exact, "Vexlo.Dat" comes before "vexlo.dat" because capitals sort first in ASCII.
const LookupCase kLookups[] = {
    {"existing file", {"VEXLO.ply"}, "VEXLO.ply", 1, "VEXLO.ply"},
    {"missing file", {"VEXLO.ply"}, "VEXLO.DAT", 0, ""},
    {"other case", {"vexlo.DAT"}, "VEXLO.DAT", 1, "vexlo.DAT"},
    {"exact case wins", {"vexlo.dat", "VEXLO.DAT", "Vexlo.Dat"}, "VEXLO.DAT", 1, "VEXLO.DAT"},
    {"two case variants, none exact: first in order", {"vexlo.dat", "Vexlo.Dat"}, "VEXLO.DAT", 1, "Vexlo.Dat"},
    {"star matches one", {"DORINFO1.DEF", "VEXLO.CFG"}, "DORINFO*.DEF", 1, "DORINFO1.DEF"},
    {"star matches two", {"DORINFO1.DEF", "DORINFO2.DEF"}, "DORINFO*.DEF", 0, ""},
    {"star matches none", {"VEXLO.CFG"}, "*.DEF", 0, ""},
    {"question mark matches one char", {"NODE1.SYS", "NODE12.SYS"}, "node?.sys", 1, "NODE1.SYS"},
    {"wildcard is case-blind", {"door.sys"}, "DOOR.*", 1, "door.sys"},
    {"two case variants count twice under a wildcard", {"a.txt", "A.TXT"}, "*.txt", 0, ""},
    {"directory part as given", {"node1/DOOR.SYS"}, "node1/door.sys", 1, "node1/DOOR.SYS"},
    {"directory part is not case-folded", {"node1/DOOR.SYS"}, "NODE1/DOOR.SYS", 0, ""},
    {"a directory is not a file", {"PCBOARD/"}, "pcboard", 0, ""},
    {"star skips directories", {"sub/", "ONE.TXT"}, "*", 1, "ONE.TXT"},
    {"empty name", {"A"}, "", 0, ""},
    {"name ending in a separator", {"node1/X"}, "node1/", 0, ""},
    {"missing directory", {}, "nowhere/DOOR.SYS", 0, ""},
    {"brackets are plain characters", {"[a].txt", "a.txt"}, "[A].TXT", 1, "[a].txt"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FileLookup, testing::ValuesIn(kLookups));

TEST(FileLookupAbsolute, AbsolutePathKeepsItsDirectory) {
    fakes::TempDoorDir dir;
    dir.Write("DOOR32.SYS", "x");
    // Only the last component is asked for in another case; the directory must come back
    // unchanged.
    const std::string asked = (dir.path() / "door32.sys").string();
    EXPECT_EQ(doorkit::FileExists(asked), 1);
    EXPECT_EQ(common::ResolveFileName(asked), (dir.path() / "DOOR32.SYS").string());
}

TEST(FileLookupLinks, LinkToAFileCountsLinkToNowhereDoesNot) {
    fakes::TempDoorDir dir;
    dir.Write("REAL.SYS", "x");
    std::filesystem::create_symlink("REAL.SYS", dir.path() / "DOOR.SYS");
    // The target is never created, so the link's name matches both lookups below, by case and by
    // wildcard, yet must not count.
    std::filesystem::create_symlink("GONE.SYS", dir.path() / "CHAIN.TXT");
    EXPECT_EQ(doorkit::FileExists("door.sys"), 1);
    EXPECT_EQ(doorkit::FileExists("chain.txt"), 0);
    EXPECT_EQ(doorkit::FileExists("*.TXT"), 0);
}

}  // namespace
