// tests/callmarks_test.cpp — the marks of the calls in progress. A mark is written without a
// flush to the disk; read back, it counts only when it is well formed and names a live process
// of this door's program, run by the mark's owner; anything else another user could lay in the
// door directory (a made-up process, a malformed line, control bytes, a FIFO, a link) lists no
// call, throws nothing and never hangs.
#include "store/callmarks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/disk.h"
#include "tests/fakes/fakes.h"

extern char** environ;

namespace {

// The system's disk, counting the flushes asked of it.
class CountingDisk : public common::DiskInterface {
public:
    int Fsync(int fd) override {
        ++fsyncs;
        return DiskInterface::Fsync(fd);
    }
    int SyncDirectory(const std::string& dir) override {
        ++directorySyncs;
        return DiskInterface::SyncDirectory(dir);
    }
    int fsyncs = 0;
    int directorySyncs = 0;
};

// Field 22 of /proc/PID/stat, read here on its own.
std::string StartTime(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string rest = stat.substr(stat.rfind(')') + 2);
    for (int field = 3; field < 22; ++field) rest = rest.substr(rest.find(' ') + 1);
    return rest.substr(0, rest.find(' '));
}

std::vector<std::string> ListedNames() {
    std::vector<std::string> names;
    for (const store::CallMark& call : store::CallsInProgress()) names.push_back(call.node + ":" + call.name);
    return names;
}

}  // namespace

// A mark is a hint that stale marks already survive: the call's first screen must not wait on a
// flush of it or of the directory.
TEST(CallMarks, AreWrittenWithoutAFlushToTheDisk) {
    fakes::TempDoorDir dir;
    CountingDisk disk;
    {
        common::ScopedDisk scoped(disk);
        std::string why;
        ASSERT_TRUE(store::MarkCall("3", "Jane Caller", &why)) << why;
    }
    EXPECT_EQ(disk.fsyncs, 0);
    EXPECT_EQ(disk.directorySyncs, 0);
    EXPECT_TRUE(dir.Exists("VEXLO.NODE3"));
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"3:Jane Caller"});
    store::ClearCallMark();
    EXPECT_FALSE(dir.Exists("VEXLO.NODE3"));
}

// Each row lays one mark beside this process's own (node 1, which must stay listed) and says
// whether it is listed; none throws, and the rows a stranger could write list no one.
struct MarkCase {
    const char* name;
    std::string file;  // the mark's file name
    std::string text;  // what it holds; "{self}", "{start}", "{init}", "{child}" are filled in
    bool listed;
};

class CallMarkRead : public testing::TestWithParam<MarkCase> {
protected:
    void SetUp() override {
        const char* argv[] = {"sleep", "60", nullptr};
        ASSERT_EQ(posix_spawnp(&child_, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    }
    void TearDown() override {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        store::ClearCallMark();
    }
    std::string Filled(std::string text) const {
        const auto put = [&text](const std::string& key, const std::string& value) {
            for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
        };
        put("{self}", std::to_string(::getpid()) + " " + StartTime(::getpid()));
        put("{init}", "1 " + StartTime(1));
        put("{child}", std::to_string(child_) + " " + StartTime(child_));
        return text;
    }
    pid_t child_ = 0;
};

TEST_P(CallMarkRead, OnlyALiveCallOfThisDoorIsListed) {
    const MarkCase& c = GetParam();
    fakes::TempDoorDir dir;
    std::string why;
    ASSERT_TRUE(store::MarkCall("1", "Own Call", &why)) << why;
    dir.Write(c.file, Filled(c.text));
    std::vector<std::string> wanted{"1:Own Call"};
    if (c.listed) wanted.push_back(c.file.substr(10) + ":Other Call");
    std::vector<std::string> notes;
    std::vector<store::CallMark> calls;
    ASSERT_NO_THROW(calls = store::CallsInProgress(&notes));
    std::vector<std::string> listed;
    for (const store::CallMark& call : calls) listed.push_back(call.node + ":" + call.name);
    EXPECT_EQ(listed, wanted);
    if (!c.listed) {
        EXPECT_FALSE(notes.empty()) << "the sysop hears of the strange mark";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallMarkRead,
    testing::Values(MarkCase{"AnotherOfThisProcess", "VEXLO.NODE2", "{self}\n2\nOther Call\n", true},
                    MarkCase{"ForgedInit", "VEXLO.NODE9", "{init}\n9\nOther Call\n", false},
                    MarkCase{"AnotherProgramOfTheSameUser", "VEXLO.NODE4", "{child}\n4\nOther Call\n", false},
                    MarkCase{"OneLetter", "VEXLO.NODE5", "x", false},
                    MarkCase{"LetterForPid", "VEXLO.NODE5", "x 1\n5\nOther Call\n", false},
                    MarkCase{"NegativePid", "VEXLO.NODE5", "-1 1\n5\nOther Call\n", false},
                    MarkCase{"PidPastItsRange", "VEXLO.NODE5", "99999999999999999999 1\n5\nOther Call\n", false},
                    MarkCase{"NodeOfLetters", "VEXLO.NODE6", "{self}\nx\nOther Call\n", false},
                    MarkCase{"NodeWithEscapes", "VEXLO.NODE6", "{self}\n\x1b]0;owned\x07\x1b[2J\nOther Call\n", false},
                    MarkCase{"NodeOtherThanItsName", "VEXLO.NODE6", "{self}\n7\nOther Call\n", false},
                    MarkCase{"NodePastItsRange", "VEXLO.NODE6", "{self}\n99999999999999999999\nOther Call\n", false},
                    MarkCase{"TooLong", "VEXLO.NODE6", "{self}\n6\nOther Call\n" + std::string(4096, 'x') + "\n",
                             false}),
    [](const testing::TestParamInfo<MarkCase>& p) { return std::string(p.param.name); });

// Nothing at a mark's name that is not a regular file is read: a FIFO would hang `who` and every
// edit in open(). A link to another node's mark is no call of its own: the node it names is not
// the one of its name.
TEST(CallMarks, AFifoOrALinkAtAMarksNameIsPassedOver) {
    fakes::TempDoorDir dir;
    std::string why;
    ASSERT_TRUE(store::MarkCall("1", "Own Call", &why)) << why;
    ASSERT_EQ(::mkfifo("VEXLO.NODE2", 0666), 0);
    ASSERT_EQ(::symlink("VEXLO.NODE1", "VEXLO.NODE3"), 0);
    std::vector<std::string> notes;
    const std::vector<store::CallMark> calls = store::CallsInProgress(&notes);
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].node, "1");
    EXPECT_EQ(notes.size(), 2U);
    struct stat st {};
    EXPECT_EQ(::lstat("VEXLO.NODE2", &st), 0) << "another user's FIFO is his to remove";
    store::ClearCallMark();
}

// A stale mark (its pid now another process's, or gone) is removed, as before.
TEST(CallMarks, AStaleMarkIsRemoved) {
    fakes::TempDoorDir dir;
    dir.Write("VEXLO.NODE4", std::to_string(::getpid()) + " 1\n4\nGone Call\n");
    EXPECT_TRUE(store::CallsInProgress().empty());
    EXPECT_FALSE(dir.Exists("VEXLO.NODE4"));
}
