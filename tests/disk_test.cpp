// tests/disk_test.cpp — the door's writes and its lock with a disk that fails one step at a
// time: whatever step fails, the old file stays whole, no temporary is left, and the reason
// reaches the caller of the write or the sysop's notes; and what a write keeps of the file it
// replaces (mode, owner, group) and which links it follows. The door's own writes beside the
// atomic one (a key file, a busy flag, a move aside) with a full disk.
#include "common/disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/atomicfile.h"
#include "common/doorlock.h"
#include "formats/doorini.h"
#include "game/monthletters.h"
#include "game/monthstart.h"
#include "league/league.h"
#include "league/settings.h"
#include "state/gamestate.h"
#include "store/maintenance.h"
#include "tests/callsetup.h"
#include "tests/fakes/fakes.h"
#include "tests/fakes/ownersdisk.h"

namespace {

namespace fs = std::filesystem;

enum class Step { None, MakeTemporary, Write, Fsync, Fchmod, Fchown, Close, Rename, SyncDirectory, Flock };

// The system's disk, but the chosen step fails with `err`.
class FailingDisk : public fakes::OwnersDisk {
public:
    FailingDisk(Step step, int err) : step_(step), err_(err) {}
    int MakeTemporary(std::string& pattern) override {
        return Fail(Step::MakeTemporary) ? -1 : DiskInterface::MakeTemporary(pattern);
    }
    ssize_t Write(int fd, const void* data, size_t size) override {
        return Fail(Step::Write) ? -1 : DiskInterface::Write(fd, data, size);
    }
    int Fsync(int fd) override { return Fail(Step::Fsync) ? -1 : DiskInterface::Fsync(fd); }
    int Fchmod(int fd, mode_t mode) override { return Fail(Step::Fchmod) ? -1 : DiskInterface::Fchmod(fd, mode); }
    int Fchown(int fd, uid_t uid, gid_t gid) override {
        return Fail(Step::Fchown) ? -1 : DiskInterface::Fchown(fd, uid, gid);
    }
    int Close(int fd) override {
        // The descriptor is closed all the same, as close(2) does when it reports an error.
        const int closed = DiskInterface::Close(fd);
        return Fail(Step::Close) ? -1 : closed;
    }
    int Rename(const std::string& from, const std::string& to) override {
        return Fail(Step::Rename) ? -1 : DiskInterface::Rename(from, to);
    }
    int SyncDirectory(const std::string& dir) override {
        return Fail(Step::SyncDirectory) ? -1 : DiskInterface::SyncDirectory(dir);
    }
    int Flock(int fd, int operation) override {
        return Fail(Step::Flock) && (operation & LOCK_UN) == 0 ? -1 : DiskInterface::Flock(fd, operation);
    }
    int calls(Step step) const { return step == step_ ? failures_ : 0; }

private:
    bool Fail(Step step) {
        if (step != step_) return false;
        ++failures_;
        errno = err_;
        return true;
    }
    Step step_;
    int err_;
    int failures_ = 0;
};

struct NoteCatcher {
    NoteCatcher() {
        common::SetFileNoteSink([this](const std::string& note) { notes.push_back(note); });
    }
    ~NoteCatcher() { common::SetFileNoteSink(nullptr); }
    std::string All() const {
        std::string all;
        for (const auto& n : notes) all += n + "\n";
        return all;
    }
    std::vector<std::string> notes;
};

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct FailureCase {
    const char* name;
    Step step;
    int err;
    bool written;      // the new bytes are in place afterwards
    const char* told;  // in the error (not written) or a note (written)
};

// A step that fails before the rename leaves the old file; after it, the file is written and the
// sysop learns what could not be done. Owner and group are only asked for when they differ, so
// that case gives the old file the web server's group.
const FailureCase kFailures[] = {
    {"temporary", Step::MakeTemporary, ENOSPC, false, "cannot create a file in"},
    {"write", Step::Write, ENOSPC, false, "No space left on device"},
    {"write_quota", Step::Write, EFBIG, false, "file-size limit or quota"},
    {"fsync", Step::Fsync, EIO, false, "cannot flush"},
    {"fchmod", Step::Fchmod, EPERM, false, "cannot set the permissions"},
    {"close", Step::Close, EIO, false, "cannot write"},
    {"rename", Step::Rename, EXDEV, false, "cannot replace"},
    {"fchown", Step::Fchown, EPERM, true, "may not give it its group"},
    {"directory_sync", Step::SyncDirectory, EIO, true, "could not be flushed to the disk"},
};

class DiskFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DiskFailure, TheOldFileStaysWholeOrTheSysopIsTold) {
    const FailureCase& c = GetParam();
    fakes::TempDoorDir dir;
    dir.Write("VEXLO.ply", "old scores");
    ASSERT_EQ(::chmod("VEXLO.ply", 0640), 0);
    NoteCatcher notes;
    FailingDisk disk(c.step, c.err);
    if (c.step == Step::Fchown) disk.Give("VEXLO.ply", ::geteuid(), 33);
    std::string error;
    bool ok = false;
    {
        common::ScopedDisk scoped(disk);
        ok = common::WriteFileAtomically("VEXLO.ply", "new scores", &error);
    }
    EXPECT_EQ(disk.calls(c.step) > 0, true) << "the step was never taken";
    EXPECT_EQ(ok, c.written) << error;
    EXPECT_EQ(dir.Read("VEXLO.ply"), c.written ? "new scores" : "old scores");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"VEXLO.ply"}) << "a temporary file was left";
    const std::string told = c.written ? notes.All() : error;
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    struct stat st {};
    ASSERT_EQ(::stat("VEXLO.ply", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the mode of the file is kept whatever else failed";
}

INSTANTIATE_TEST_SUITE_P(EachStep, DiskFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(DiskLock, AFailingFlockIsAnErrorNotAnUnlockedSave) {
    fakes::TempDoorDir dir;
    FailingDisk disk(Step::Flock, ENOLCK);
    common::ScopedDisk scoped(disk);
    common::DoorDirLock lock;
    EXPECT_FALSE(lock.held());
    EXPECT_NE(lock.error().find("cannot lock"), std::string::npos) << lock.error();
    std::string why;
    EXPECT_FALSE(common::LockCanBeTaken(".", &why));
    EXPECT_NE(why, "");
}

TEST(DiskLock, ALockFileThatIsADirectoryIsAnError) {
    fakes::TempDoorDir dir;
    fs::create_directory(dir.path() / common::kLockFileName);
    common::DoorDirLock lock;
    EXPECT_FALSE(lock.held());
    EXPECT_NE(lock.error().find("is a directory"), std::string::npos) << lock.error();
    std::string why;
    EXPECT_FALSE(common::LockCanBeTaken(".", &why));
    EXPECT_NE(why.find("is a directory"), std::string::npos) << why;
}

TEST(DiskLock, AMissingOrHeldLockIsNoProblemForCheck) {
    fakes::TempDoorDir dir;
    std::string why;
    EXPECT_TRUE(common::LockCanBeTaken(".", &why)) << why;
    EXPECT_FALSE(dir.Exists(common::kLockFileName)) << "check creates nothing";
    common::DoorDirLock lock;
    ASSERT_TRUE(lock.held()) << lock.error();
    EXPECT_TRUE(common::LockCanBeTaken(".", &why)) << why;
}

// The system's disk with a clock of its own that moves only at the lock's pauses, and a lock that
// another process holds for the first `busyTries` tries; the `signalAfter`th pause brings a
// signal to end the call.
class BusyLockDisk : public common::DiskInterface {
public:
    BusyLockDisk(int busyTries, int signalAfter) : busyTries_(busyTries), signalAfter_(signalAfter) {}
    int Flock(int fd, int operation) override {
        if ((operation & LOCK_UN) == 0 && tries_++ < busyTries_) {
            errno = EWOULDBLOCK;
            return -1;
        }
        return DiskInterface::Flock(fd, operation);
    }
    std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::time_point{} + now_; }
    void Pause(std::chrono::milliseconds length) override {
        now_ += length;
        ++pauses_;
    }
    bool Signalled() const { return signalAfter_ >= 0 && pauses_ >= signalAfter_; }
    std::chrono::milliseconds waited() const { return now_; }

private:
    int busyTries_;
    int signalAfter_;
    int tries_ = 0;
    int pauses_ = 0;
    std::chrono::milliseconds now_{0};
};

struct LockWaitCase {
    const char* what;
    int busyTries;    // INT_MAX: held for ever
    int signalAfter;  // -1: no signal
    bool held;
    const char* said;
    int waitedMs;
};

const LockWaitCase kLockWaits[] = {
    {"free at once", 0, -1, true, "", 0},
    // Pauses of 1, 2 and 4 ms: a lock held a moment is taken a moment after it is freed.
    {"freed after three tries", 3, -1, true, "", 7},
    // 1 + 2 + ... + 32 ms, then 50 ms a pause, the last cut short at the limit.
    {"held past the limit", 1 << 30, -1, false, "for more than 5 seconds", 5000},
    {"a signal during the wait", 1 << 30, 2, false, "ended by a signal", 3},
};

class LockWait : public ::testing::TestWithParam<LockWaitCase> {};

TEST_P(LockWait, EndsAtTheLimitOrASignalAndSaysWhyAndWhoHoldsIt) {
    const LockWaitCase& c = GetParam();
    fakes::TempDoorDir dir;
    BusyLockDisk disk(c.busyTries, c.signalAfter);
    common::ScopedDisk scoped(disk);
    common::SetLockWaitPolicy({common::kCallLockWait, [&disk] { return disk.Signalled(); }, nullptr});
    {
        common::DoorDirLock lock;
        EXPECT_EQ(lock.held(), c.held) << c.what << ": " << lock.error();
        EXPECT_EQ(lock.busy(), !c.held) << c.what;
        EXPECT_NE(lock.error().find(c.said), std::string::npos) << c.what << ": " << lock.error();
        EXPECT_EQ(disk.waited().count(), c.waitedMs) << c.what;
    }
    common::SetLockWaitPolicy({});
}

INSTANTIATE_TEST_SUITE_P(Waits, LockWait, ::testing::ValuesIn(kLockWaits));

TEST(DiskLock, TheHolderOfALockIsNamedFromTheSystemsLockTable) {
    fakes::TempDoorDir dir;
    dir.Write(common::kLockFileName, "");
    // A second open file description of this process holds it, as another node would.
    const int other = ::open(common::kLockFileName, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    BusyLockDisk clock(0, -1);
    common::ScopedDisk scoped(clock);
    std::string told;
    common::SetLockWaitPolicy({std::chrono::milliseconds(200), nullptr, [&told](const std::string& t) { told = t; }});
    {
        common::DoorDirLock lock;
        EXPECT_FALSE(lock.held());
        const std::string holder = "process " + std::to_string(::getpid());
        EXPECT_NE(lock.error().find(holder), std::string::npos) << lock.error();
        EXPECT_NE(told.find(holder), std::string::npos) << "a sysop at a shell hears it while he waits: " << told;
    }
    common::SetLockWaitPolicy({});
    ::close(other);
}

struct LockModeCase {
    const char* what;
    mode_t dirMode;
    int oldMode;  // -1: no lock file yet
    mode_t mode;
};

// Whoever may open the lock file may hold it: never others, the group only where it may write
// the door directory.
const LockModeCase kLockModes[] = {
    {"a new lock file", 0755, -1, 0600},
    {"a new lock file where the group writes", 0775, -1, 0660},
    {"an older door's 0644", 0755, 0644, 0600},
    {"an older door's 0666 where the group writes", 02775, 0666, 0660},
};

class LockFileMode : public ::testing::TestWithParam<LockModeCase> {};

TEST_P(LockFileMode, IsNeverOpenToOthers) {
    const LockModeCase& c = GetParam();
    fakes::TempDoorDir dir;
    ASSERT_EQ(::chmod(".", c.dirMode), 0);
    if (c.oldMode >= 0) {
        dir.Write(common::kLockFileName, "");
        ASSERT_EQ(::chmod(common::kLockFileName, static_cast<mode_t>(c.oldMode)), 0);
    }
    {
        common::DoorDirLock lock;
        ASSERT_TRUE(lock.held()) << lock.error();
    }
    struct stat st {};
    ASSERT_EQ(::stat(common::kLockFileName, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Modes, LockFileMode, ::testing::ValuesIn(kLockModes));

TEST(DiskLock, AStrangersLockFileIsReplacedByTheDoorsOwn) {
    fakes::TempDoorDir dir;
    fakes::OwnersDisk owners;
    common::ScopedDisk scoped(owners);
    ASSERT_EQ(::chmod(".", 0755), 0);
    dir.Write(common::kLockFileName, "");
    owners.Give(common::kLockFileName, 1, 1);
    ASSERT_EQ(::chmod(common::kLockFileName, 0644), 0);
    // He keeps it open, so that he could take the lock whenever he liked.
    const int his = ::open(common::kLockFileName, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(his, 0);
    {
        common::DoorDirLock lock;
        ASSERT_TRUE(lock.held()) << lock.error();
        // His lock is on the file that was removed: it holds up no save of the door's.
        EXPECT_EQ(::flock(his, LOCK_EX | LOCK_NB), 0) << "his descriptor is not on the door's lock file";
    }
    ::close(his);
    struct stat st {};
    ASSERT_EQ(::stat(common::kLockFileName, &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// ---- What a write keeps -------------------------------------------------------------------

// The set-id and sticky bits of a file of the door's own user, which any user may set on his files.
TEST(WriteKeeps, TheSetIdAndStickyBitsOfTheDoorsOwnFile) {
    for (const mode_t mode : {04640u, 02640u, 01640u, 06755u}) {
        fakes::TempDoorDir dir;
        dir.Write("VEXLOBUL.TXT", "old");
        ASSERT_EQ(::chmod("VEXLOBUL.TXT", mode), 0);
        struct stat st {};
        ASSERT_EQ(::stat("VEXLOBUL.TXT", &st), 0);
        ASSERT_EQ(st.st_mode & 07777, mode) << "the system took a bit away before the write";
        std::string error;
        ASSERT_TRUE(common::WriteFileAtomically("VEXLOBUL.TXT", "new", &error)) << error;
        ASSERT_EQ(::stat("VEXLOBUL.TXT", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    }
}

// Giving the file back to another owner needs root for real: a disk that only shows owners
// cannot tell whether the set-id bit the change of owner clears is put back.
TEST(WriteKeeps, ModeGroupAndOwnerOfTheReplacedFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of other owners need root";
    fakes::TempDoorDir dir;
    dir.Write("index.html", "old");
    ASSERT_EQ(::chown("index.html", 1, 33), 0);
    ASSERT_EQ(::chmod("index.html", 02640), 0);
    std::string error;
    ASSERT_TRUE(common::WriteFileAtomically("index.html", "new", &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat("index.html", &st), 0);
    EXPECT_EQ(st.st_uid, 1u);
    EXPECT_EQ(st.st_gid, 33u);
    EXPECT_EQ(st.st_mode & 07777, 02640u) << "the set-id bit a change of owner clears is put back";
}

// The group is given for real and the setgid directory's group is the system's doing: root only.
TEST(WriteKeeps, ANewFileTakesItsModelsAttributesOrTheSetgidDirectorysGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of other groups need root";
    fakes::TempDoorDir dir;
    dir.Write("VEXLO.ply", "scores");
    ASSERT_EQ(::chown("VEXLO.ply", 0, 33), 0);
    ASSERT_EQ(::chmod("VEXLO.ply", 0640), 0);
    common::WriteOptions options;
    options.attributesFrom = "VEXLO.ply";
    std::string error;
    ASSERT_TRUE(common::WriteFileAtomically("VEXLO.ply.bak", "scores", &error, options)) << error;
    struct stat st {};
    ASSERT_EQ(::stat("VEXLO.ply.bak", &st), 0);
    EXPECT_EQ(st.st_gid, 33u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    fs::create_directory("web");
    ASSERT_EQ(::chown("web", 0, 33), 0);
    ASSERT_EQ(::chmod("web", 02775), 0);
    ASSERT_TRUE(common::WriteFileAtomically("web/VEXLO.JSON", "{}", &error)) << error;
    ASSERT_EQ(::stat("web/VEXLO.JSON", &st), 0);
    EXPECT_EQ(st.st_gid, 33u);
}

// ---- Which links a write follows -------------------------------------------------------------

// The user the test runs as, who is the door's user.
constexpr uid_t kDoorsUser = static_cast<uid_t>(-2);
uid_t Resolved(uid_t uid) { return uid == kDoorsUser ? ::geteuid() : uid; }

struct LinkCase {
    const char* name;
    uid_t linkOwner;    // of the link in the door directory
    uid_t targetOwner;  // of the file it points to
    bool followed;
};

// The door directory belongs to uid 1000 here.
const LinkCase kLinks[] = {
    {"own_link_own_target", kDoorsUser, kDoorsUser, true},
    {"directory_owners_link", 1000, 1000, true},
    {"directory_owners_link_to_the_door_users_file", 1000, kDoorsUser, true},
    {"strangers_link", 4242, kDoorsUser, false},
    {"strangers_link_to_his_file", 4242, 4242, false},
    {"own_link_to_strangers_file", kDoorsUser, 4242, false},
};

class LinkRule : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkRule, OnlyLinksOfTheDoorsUserOrTheDirectorysOwnerAreWrittenThrough) {
    const LinkCase& c = GetParam();
    fakes::TempDoorDir dir;
    fakes::OwnersDisk owners;
    common::ScopedDisk scoped(owners);
    fs::create_directory("door");
    fs::create_directory("elsewhere");
    owners.Give("door", 1000, 1000);
    dir.Write("elsewhere/target.txt", "theirs");
    owners.Give("elsewhere/target.txt", Resolved(c.targetOwner), Resolved(c.targetOwner));
    fs::create_symlink("../elsewhere/target.txt", "door/BULLET.TXT");
    owners.Give("door/BULLET.TXT", Resolved(c.linkOwner), Resolved(c.linkOwner));
    std::string error;
    EXPECT_EQ(common::WriteFileAtomically("door/BULLET.TXT", "bulletin", &error), c.followed) << error;
    EXPECT_TRUE(fs::is_symlink("door/BULLET.TXT")) << "the link stays a link";
    EXPECT_EQ(dir.Read("elsewhere/target.txt"), c.followed ? "bulletin" : "theirs");
    if (!c.followed) {
        EXPECT_NE(error.find("nothing was written"), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Owners, LinkRule, ::testing::ValuesIn(kLinks),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace

// The player file is flushed to the disk before it replaces the old one, and its directory
// after; a bulletin or a web file, made afresh at every save, is replaced whole without either.
TEST(DiskFlush, OnlyFilesTheNextSaveCannotMakeAgainAreFlushed) {
    for (const bool regenerable : {false, true}) {
        fakes::TempDoorDir dir;
        dir.Write("VEXLOBUL.TXT", "old");
        FailingDisk fsyncFails(Step::Fsync, EIO);
        FailingDisk dirSyncFails(Step::SyncDirectory, EIO);
        common::WriteOptions options;
        options.regenerable = regenerable;
        std::string error;
        {
            common::ScopedDisk scoped(fsyncFails);
            EXPECT_EQ(common::WriteFileAtomically("VEXLOBUL.TXT", "new", &error, options), regenerable) << error;
        }
        {
            NoteCatcher notes;
            common::ScopedDisk scoped(dirSyncFails);
            EXPECT_TRUE(common::WriteFileAtomically("VEXLOBUL.TXT", "newer", &error, options)) << error;
        }
        EXPECT_EQ(fsyncFails.calls(Step::Fsync) > 0, !regenerable) << "regenerable " << regenerable;
        EXPECT_EQ(dirSyncFails.calls(Step::SyncDirectory) > 0, !regenerable) << "regenerable " << regenerable;
        EXPECT_EQ(dir.Read("VEXLOBUL.TXT"), "newer");
    }
}

namespace {

// The system's disk, full for any file whose name holds `piece`: a write into it, or a rename
// to or from it, fails with ENOSPC.
class FullDiskAt : public common::DiskInterface {
public:
    explicit FullDiskAt(std::string piece) : piece_(std::move(piece)) {}
    ssize_t Write(int fd, const void* data, size_t size) override {
        return Hit(NameOf(fd)) ? Full() : DiskInterface::Write(fd, data, size);
    }
    int Rename(const std::string& from, const std::string& to) override {
        return Hit(from) || Hit(to) ? Full() : DiskInterface::Rename(from, to);
    }
    int RenameAt(int fromDir, const std::string& from, int toDir, const std::string& to) override {
        return Hit(from) || Hit(to) ? Full() : DiskInterface::RenameAt(fromDir, from, toDir, to);
    }
    int hits = 0;

private:
    static std::string NameOf(int fd) {
        std::error_code ec;
        return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
    }
    bool Hit(const std::string& name) const { return name.find(piece_) != std::string::npos; }
    int Full() {
        ++hits;
        errno = ENOSPC;
        return -1;
    }
    std::string piece_;
};

league::Settings BsoLeague(const std::string& doorDir) {
    const std::map<std::string, std::vector<std::string>> ini{
        {"name", {"Northern Lights"}},
        {"board_id", {"21:1/100"}},
        {"board_name", {"Alpha BBS"}},
        {"key", {"6c6561677565206b657920666f722074657374696e672c2033322062797465732e2e"}},
        {"member", {"21:1/100 Alpha BBS", "21:1/101 Beta BBS"}},
        {"letter_set", {"2"}},
        {"games_per_day", {"3"}},
        {"transport", {"bso"}},
        {"outbound", {"out"}},
        {"inbound", {"in"}}};
    const auto parsed = league::ParseSettings(
        [&](std::string_view key) {
            const auto it = ini.find(std::string(key));
            return it == ini.end() ? std::vector<std::string>{} : it->second;
        },
        doorDir);
    return *parsed.settings;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

struct FullDiskCase {
    const char* what;
    const char* at;  // a piece of the name of the file whose write finds the disk full
    std::function<std::string(fakes::TempDoorDir&)> run;  // what the sysop (or keygen's user) is told
    const char* told;
    const char* cause;  // the system's reason, in what is told
};

constexpr const char* kFull = "No space left on device";

const league::Month kJune{2026, 6};

const FullDiskCase kFullDisks[] = {
    {"the board's signing key", "VEXLEAGUE.KEY",
     [](fakes::TempDoorDir&) {
         std::string publicKey, error;
         EXPECT_FALSE(league::MakeKeyFile("VEXLEAGUE.KEY", &publicKey, &error));
         return error;
     },
     "cannot write VEXLEAGUE.KEY", kFull},
    {"a member's busy flag", ".bsy",
     [](fakes::TempDoorDir& dir) {
         return Joined(
             league::PublishStandings(BsoLeague(dir.path().string()), kJune, {{"Pat", 10, 1, 10, "06-15-2026"}}));
     },
     "cannot create the busy flag", kFull},
    {"a refused packet moved aside", "vxl_refused.vlp",
     [](fakes::TempDoorDir& dir) {
         const league::Settings league = BsoLeague(dir.path().string());
         fs::create_directories(league.inbound);
         const fs::path packet = fs::path(league.inbound) / "vxl_refused.vlp";
         dir.Write(packet.lexically_relative(dir.path()).string(), "not a league packet\n");
         fs::last_write_time(packet, fs::file_time_type::clock::now() - std::chrono::minutes(2));
         return Joined(league::ImportInbound(league, kJune).lines);
     },
     "could not be moved aside", kFull},
    {"a damaged letter file kept for the sysop", "VEXLO.DAT.bad-",
     [](fakes::TempDoorDir& dir) {
         fakes::FakePlatform fake = callsetup::InstallCall();
         dir.Write("VEXLO.DAT", "QZJXVQ\r\n");
         state::World& w = state::TheWorld();
         w.config.gamesPerDay = 1;
         w.date = state::DateState{6, 2026, 15, 15, "06-15-2026"};
         EXPECT_TRUE(callsetup::EndsTheCall([] { game::LoadMonthLetters(); }));
         EXPECT_EQ(dir.Read("VEXLO.DAT"), "QZJXVQ\r\n") << "the damaged file stays where it was";
         return Joined(fake.console->messages);
     },
     // The call's start says what it could not do; the sysop finds the disk full.
     "it could not be moved aside, so no new letters were drawn", ""},
    // Not one of the door's own writes, but the one whose failure the change of month once let
    // pass: the call played on into the month that had closed.
    {"the new month's player file", "VEXLO.ply.",
     [](fakes::TempDoorDir& dir) {
         fakes::FakePlatform fake = callsetup::InstallCall();
         callsetup::Slot champion, player;
         champion.playedDate = champion.lastOnDate = "05-01-2026";
         player.name = "Pat Player";
         player.playedDate = player.lastOnDate = "05-20-2026";
         player.total = player.best = 120;
         const std::string may = callsetup::PlayerFileBytes({champion, player}, "05-01-2026");
         dir.Write("VEXLO.ply", may);
         store::TakeToday(state::TheWorld().date);
         // Letters that need no drawing: the change of month is what is looked at.
         state::TheWorld().ini = formats::ParseDoorIni("[files]\nvexldat = /bin/true\n");
         EXPECT_TRUE(callsetup::EndsTheCall([] { game::RunMonthlyMaintenance(); }));
         EXPECT_EQ(dir.Read("VEXLO.ply"), may) << "the closed month stays as it was";
         return Joined(fake.console->messages);
     },
     "the new month did not begin", kFull},
};

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// The door's writes outside WriteFileAtomically, and the change of month's: a full disk at any
// of them is told with what it stopped, and leaves no half-written file behind.
TEST_P(FullDisk, AtEachOwnWriteIsToldAndLeavesNoHalfFile) {
    const FullDiskCase& c = GetParam();
    fakes::TempDoorDir dir;
    FullDiskAt disk(c.at);
    std::string told;
    {
        common::ScopedDisk scoped(disk);
        told = c.run(dir);
    }
    EXPECT_GT(disk.hits, 0) << c.what << ": the full disk was never met";
    EXPECT_NE(told.find(c.told), std::string::npos) << c.what << ": " << told;
    EXPECT_NE(told.find(c.cause), std::string::npos) << c.what << ": " << told;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(c.at), std::string::npos)
            << c.what << ": " << entry.path() << " was left";
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, FullDisk, ::testing::ValuesIn(kFullDisks), [](const auto& test) {
    std::string name = test.param.what;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
});

}  // namespace
