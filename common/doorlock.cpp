// common/doorlock.cpp — flock on VEXLO.LCK in the door directory.
//
// flock locks belong to an open file description, so a second open of the lock file in the same
// process would wait for the first forever. The monthly maintenance holds the lock while it
// rewrites the player file, and the player-file writer takes it too; so the lock counts its
// holders per directory within the process and only the outermost one opens and closes the file.
#include "common/doorlock.h"

#include <algorithm>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "common/atomicfile.h"
#include "common/disk.h"
#include "common/safeopen.h"

namespace common {
namespace {

struct HeldLock {
    std::string dir;   // absolute, so "." and the full path meet
    std::string name;  // the lock file's
    int fd = -1;
    int depth = 0;
};

std::vector<HeldLock>& HeldLocks() {
    static std::vector<HeldLock> locks;
    return locks;
}

std::vector<std::function<void()>>& DeferredWork() {
    static std::vector<std::function<void()>> work;
    return work;
}

void RunDeferredWork() {
    // Work may take a lock itself and leave more work behind; each runs once.
    while (HeldLocks().empty() && !DeferredWork().empty()) {
        std::vector<std::function<void()>> now;
        now.swap(DeferredWork());
        for (auto& work : now) work();
    }
}

std::string AbsoluteDir(const std::string& dir) {
    std::error_code ec;
    auto path = std::filesystem::absolute(dir.empty() ? "." : dir, ec);
    return ec ? dir : path.lexically_normal().string();
}

LockWaitPolicy& Policy() {
    static LockWaitPolicy policy;
    return policy;
}

// The lock file's mode: whoever may open it may hold it, so others never may; the group may
// when the door directory lets it write, for nodes that run as several users of one group.
mode_t LockFileMode(const std::string& dir) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0 && (info.st_mode & S_IWGRP) != 0) return 0660;
    return 0600;
}

// Whether `uid` is one of the door directory's group where that group may write it: nodes that
// run as several users of one group share the lock file the first of them made.
bool FellowNode(const std::string& dir, uid_t uid) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0 || (info.st_mode & S_IWGRP) == 0) return false;
    const passwd* user = ::getpwuid(uid);
    if (!user) return false;
    if (user->pw_gid == info.st_gid) return true;
    const group* entry = ::getgrgid(info.st_gid);
    for (char** member = entry ? entry->gr_mem : nullptr; member && *member; ++member) {
        if (std::strcmp(*member, user->pw_name) == 0) return true;
    }
    return false;
}

// The lock file is never followed through a link: a VEXLO.LCK that is a symbolic link would have
// the door create or lock a file wherever the link points. Such a door directory is locked
// through the directory itself instead; every node meets the same link, so all of them do the
// same and still take turns. A lock file the door may not write (a read-only directory, a file
// of another user's) is locked through a read-only descriptor, which flock takes as well.
// The open never blocks (a FIFO at the name would otherwise stop every save in open); what is no
// plain file is refused. A lock file or link that a stranger laid (neither a trusted owner nor a
// fellow node of the directory's group) is his to hold for ever: it is removed and the door
// makes its own.
int OpenLockTarget(const std::string& dir, const std::string& name, int create, std::string* error) {
    const std::string path = (std::filesystem::path(dir) / name).string();
    DiskInterface& disk = Disk();
    const mode_t mode = LockFileMode(dir);
    if (create != 0) {
        struct stat laid {};
        if (disk.Lstat(path, &laid) == 0 && !TrustedOwner(laid.st_uid) && !FellowNode(dir, laid.st_uid) &&
            ::unlink(path.c_str()) == 0) {
            FileNote("The lock file " + path + " was " + KindOf(laid.st_mode) + " of " + OwnerName(laid.st_uid) +
                     "'s, who could hold it for as long as he liked; it was removed and the door made its own.");
        }
    }
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = disk.Open(path, O_RDWR | create | flags, mode);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = disk.Open(path, O_RDONLY | flags, 0);
    if (fd < 0 && errno == ELOOP) fd = disk.Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        *error = errno == EISDIR ? "the lock file " + path + " is a directory"
                                 : "cannot open the lock file " + path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))) {
        *error = "the lock file " + path + " is " + KindOf(info.st_mode) + ", not a plain file";
        (void)disk.Close(fd);  // nothing was written through it
        return -1;
    }
    // A lock file of an older door (0644), or one the umask narrowed, is given its mode.
    if (create != 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) != mode) {
        ::fchmod(fd, mode);
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

// The pauses between two tries start at a millisecond and double up to a twentieth of a second:
// a save that meets another's lock (held a few milliseconds) takes it soon after it is freed,
// and a long wait still ends soon after the lock is free or a signal says to stop.
constexpr std::chrono::milliseconds kFirstRetryPause{1};
constexpr std::chrono::milliseconds kLongestRetryPause{50};

std::string Seconds(std::chrono::milliseconds length) {
    const long long tenths = (length.count() + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += '.' + std::to_string(tenths % 10);
    return text + " seconds";
}

int OpenAndLock(const std::string& dir, const std::string& name, std::string* error, bool* busy) {
    const int fd = OpenLockTarget(dir, name, O_CREAT, error);
    if (fd < 0) return -1;
    DiskInterface& disk = Disk();
    const LockWaitPolicy& policy = Policy();
    const auto start = disk.Now();
    auto pause = kFirstRetryPause;
    bool told = false;
    for (;;) {
        if (disk.Flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            *error = "cannot lock " + name + ": " + std::strerror(errno);
            (void)disk.Close(fd);  // the lock file holds no data to lose
            return -1;
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(disk.Now() - start);
        const bool abandoned = policy.abandon && policy.abandon();
        const bool overdue = waited >= policy.limit;
        const auto holder = [fd] {
            const std::string holderName = LockHolder(fd);
            return holderName.empty() ? std::string("another process") : holderName;
        };
        if (abandoned || overdue) {
            *busy = true;
            *error =
                "the lock " + name + " is held by " + holder() +
                (abandoned ? ", and the wait for it was ended by a signal" : " for more than " + Seconds(policy.limit));
            (void)disk.Close(fd);  // the lock file holds no data to lose
            return -1;
        }
        // The system's lock table, which names the holder, is read only for someone to tell: a
        // caller's save that waits a moment pays for no look at it.
        if (!told && policy.waiting) {
            policy.waiting("waiting for " + name + ", held by " + holder());
            told = true;
        }
        // The last pause ends at the limit, not past it.
        disk.Pause(std::min(pause, policy.limit - waited));
        pause = std::min(pause * 2, kLongestRetryPause);
    }
}

std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() > 32) line.resize(32);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) c = '?';
    }
    return line;
}

}  // namespace

DoorDirLock::DoorDirLock(const std::string& dir, const char* lockFileName) {
    const std::string key = AbsoluteDir(dir);
    for (auto& held : HeldLocks()) {
        if (held.dir == key && held.name == lockFileName) {
            ++held.depth;
            fd_ = held.fd;
            return;
        }
    }
    fd_ = OpenAndLock(key, lockFileName, &error_, &busy_);
    if (fd_ >= 0) HeldLocks().push_back(HeldLock{key, lockFileName, fd_, 1});
}

DoorDirLock::~DoorDirLock() {
    if (fd_ < 0) return;
    auto& locks = HeldLocks();
    for (auto it = locks.begin(); it != locks.end(); ++it) {
        if (it->fd != fd_) continue;
        if (--it->depth == 0) {
            // The lock file holds no data, and closing it drops the lock whatever unlock said.
            (void)Disk().Flock(it->fd, LOCK_UN);
            (void)Disk().Close(it->fd);
            locks.erase(it);
            RunDeferredWork();
        }
        return;
    }
}

bool LockCanBeTaken(const std::string& dir, std::string* why) {
    const std::string key = AbsoluteDir(dir);
    for (const auto& held : HeldLocks()) {
        if (held.dir == key && held.name == kLockFileName) return true;
    }
    const std::string path = (std::filesystem::path(key) / kLockFileName).string();
    struct stat st {};
    // No lock file yet: the first save makes it, where the directory takes new files.
    if (::lstat(path.c_str(), &st) != 0) return true;
    const int fd = OpenLockTarget(key, kLockFileName, 0, why);
    if (fd < 0) return false;
    bool lockable = true;
    if (Disk().Flock(fd, LOCK_SH | LOCK_NB) != 0 && errno != EWOULDBLOCK) {
        *why = std::string("cannot lock ") + kLockFileName + ": " + std::strerror(errno);
        lockable = false;
    } else {
        (void)Disk().Flock(fd, LOCK_UN);  // the close below drops it in any case
    }
    (void)Disk().Close(fd);  // only looked at: nothing was written through it
    return lockable;
}

void SetLockWaitPolicy(LockWaitPolicy policy) { Policy() = std::move(policy); }

std::string LockHolder(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return {};
    std::string locks;
    if (ReadWholeFile("/proc/locks", locks, nullptr, 4u * 1024 * 1024) != ReadResult::Ok) return {};
    std::istringstream lines(locks);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string number, kind, advisory, access, pid, where;
        fields >> number >> kind;
        if (kind == "->") continue;  // a process waiting, not the holder
        fields >> advisory >> access >> pid >> where;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
        if (inode != info.st_ino || major != ::major(info.st_dev) || minor != ::minor(info.st_dev)) continue;
        if (pid.empty() || pid == "0" || pid.find_first_not_of("0123456789") != std::string::npos) return {};
        std::string comm;
        // A process gone meanwhile leaves its name unknown: "?" says so.
        (void)ReadWholeFile("/proc/" + pid + "/comm", comm, nullptr, 4096);
        struct stat process {};
        const std::string user = ::stat(("/proc/" + pid).c_str(), &process) == 0 ? OwnerName(process.st_uid) : "?";
        return "process " + pid + " (" + (comm.empty() ? std::string("?") : FirstLine(comm)) + ", user " + user + ")";
    }
    return {};
}

}  // namespace common

namespace common {

bool DoorDirLockHeld(const std::string& dir) {
    const std::string key = AbsoluteDir(dir);
    for (const auto& held : HeldLocks()) {
        if (held.dir == key && held.name == kLockFileName) return true;
    }
    return false;
}

void AfterDoorUnlock(std::function<void()> work) {
    DeferredWork().push_back(std::move(work));
    RunDeferredWork();
}

}  // namespace common
