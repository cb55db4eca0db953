// common/doorlock.cpp — flock on VEXLO.LCK in the door directory.
//
// flock locks belong to an open file description, so a second open of the lock file in the same
// process would wait for the first forever. The monthly maintenance holds the lock while it
// rewrites the player file, and the player-file writer takes it too; so the lock counts its
// holders per directory within the process and only the outermost one opens and closes the file.
#include "common/doorlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/disk.h"

namespace game {
namespace {

struct HeldLock {
    std::string dir;  // absolute, so "." and the full path meet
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

// The lock file is never followed through a link: a VEXLO.LCK that is a symbolic link would have
// the door create or lock a file wherever the link points. Such a door directory is locked
// through the directory itself instead; every node meets the same link, so all of them do the
// same and still take turns. A lock file the door may not write (a read-only directory, a file
// of another user's) is locked through a read-only descriptor, which flock takes as well.
int OpenLockTarget(const std::string& dir, int create, std::string& error) {
    const std::string path = (std::filesystem::path(dir) / kLockFileName).string();
    DiskInterface& disk = Disk();
    int fd = disk.Open(path, O_RDWR | create | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = disk.Open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
    if (fd < 0 && errno == ELOOP) fd = disk.Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        error = errno == EISDIR ? "the lock file " + path + " is a directory"
                                : "cannot open the lock file " + path + ": " + std::strerror(errno);
    }
    return fd;
}

int OpenAndLock(const std::string& dir, std::string& error) {
    const int fd = OpenLockTarget(dir, O_CREAT, error);
    if (fd < 0) return -1;
    DiskInterface& disk = Disk();
    while (disk.Flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            error = std::string("cannot lock ") + kLockFileName + ": " + std::strerror(errno);
            disk.Close(fd);
            return -1;
        }
    }
    return fd;
}

}  // namespace

DoorDirLock::DoorDirLock(const std::string& dir) {
    const std::string key = AbsoluteDir(dir);
    for (auto& held : HeldLocks()) {
        if (held.dir == key) {
            ++held.depth;
            fd_ = held.fd;
            return;
        }
    }
    fd_ = OpenAndLock(key, error_);
    if (fd_ >= 0) HeldLocks().push_back(HeldLock{key, fd_, 1});
}

DoorDirLock::~DoorDirLock() {
    if (fd_ < 0) return;
    auto& locks = HeldLocks();
    for (auto it = locks.begin(); it != locks.end(); ++it) {
        if (it->fd != fd_) continue;
        if (--it->depth == 0) {
            Disk().Flock(it->fd, LOCK_UN);
            Disk().Close(it->fd);
            locks.erase(it);
            RunDeferredWork();
        }
        return;
    }
}

std::string LockProblem(const std::string& dir) {
    const std::string key = AbsoluteDir(dir);
    for (const auto& held : HeldLocks()) {
        if (held.dir == key) return {};
    }
    std::string error;
    const std::string path = (std::filesystem::path(key) / kLockFileName).string();
    struct stat st {};
    // No lock file yet: the first save makes it, where the directory takes new files.
    if (::lstat(path.c_str(), &st) != 0) return {};
    const int fd = OpenLockTarget(key, 0, error);
    if (fd < 0) return error;
    if (Disk().Flock(fd, LOCK_SH | LOCK_NB) != 0 && errno != EWOULDBLOCK) {
        error = std::string("cannot lock ") + kLockFileName + ": " + std::strerror(errno);
    } else {
        Disk().Flock(fd, LOCK_UN);
    }
    Disk().Close(fd);
    return error;
}

}  // namespace game

namespace game {

bool DoorDirLockHeld(const std::string& dir) {
    const std::string key = AbsoluteDir(dir);
    for (const auto& held : HeldLocks()) {
        if (held.dir == key) return true;
    }
    return false;
}

void AfterDoorUnlock(std::function<void()> work) {
    DeferredWork().push_back(std::move(work));
    RunDeferredWork();
}

}  // namespace game
