// common/doorlock.cpp — flock on VEXLO.LCK in the door directory.
//
// flock locks belong to an open file description, so a second open of the lock file in the same
// process would wait for the first forever. The monthly maintenance holds the lock while it
// rewrites the player file, and the player-file writer takes it too; so the lock counts its
// holders per directory within the process and only the outermost one opens and closes the file.
#include "common/doorlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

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

std::string AbsoluteDir(const std::string& dir) {
    std::error_code ec;
    auto path = std::filesystem::absolute(dir.empty() ? "." : dir, ec);
    return ec ? dir : path.lexically_normal().string();
}

// The lock file is never followed through a link: a VEXLO.LCK that is a symbolic link would have
// the door create or lock a file wherever the link points. Such a door directory is locked
// through the directory itself instead; every node meets the same link, so all of them do the
// same and still take turns.
int OpenLockTarget(const std::string& dir) {
    const std::string path = (std::filesystem::path(dir) / kLockFileName).string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != ELOOP) return fd;
    return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int OpenAndLock(const std::string& dir) {
    const int fd = OpenLockTarget(dir);
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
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
    fd_ = OpenAndLock(key);
    // Without a lock file (a read-only directory) the door still runs; it cannot write the
    // player file there either, and says so when it tries.
    if (fd_ >= 0) HeldLocks().push_back(HeldLock{key, fd_, 1});
}

DoorDirLock::~DoorDirLock() {
    if (fd_ < 0) return;
    auto& locks = HeldLocks();
    for (auto it = locks.begin(); it != locks.end(); ++it) {
        if (it->fd != fd_) continue;
        if (--it->depth == 0) {
            ::flock(it->fd, LOCK_UN);
            ::close(it->fd);
            locks.erase(it);
        }
        return;
    }
}

}  // namespace game
