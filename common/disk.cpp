// common/disk.cpp — the system's disk: each call is the system call of its name.
#include "common/disk.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace common {
namespace {

// Gives the pointer by reference so that ScopedDisk can swap it; both statics are made at the
// first call, whichever code asks first.
DiskInterface*& CurrentDisk() {
    static DiskInterface system;
    static DiskInterface* current = &system;
    return current;
}

}  // namespace

// The pattern must end in XXXXXX; mkostemp overwrites those characters in place, so the caller's
// string then names the file made.
int DiskInterface::MakeTemporary(std::string& pattern) { return ::mkostemp(pattern.data(), O_CLOEXEC); }
int DiskInterface::Open(const std::string& path, int flags, mode_t mode) { return ::open(path.c_str(), flags, mode); }
int DiskInterface::OpenAt(int dirfd, const std::string& name, int flags, mode_t mode) {
    return ::openat(dirfd, name.c_str(), flags, mode);
}
ssize_t DiskInterface::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int DiskInterface::Fsync(int fd) { return ::fsync(fd); }
int DiskInterface::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int DiskInterface::Fchown(int fd, uid_t uid, gid_t gid) { return ::fchown(fd, uid, gid); }
int DiskInterface::Close(int fd) { return ::close(fd); }
int DiskInterface::Rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()); }
int DiskInterface::RenameAt(int fromDir, const std::string& from, int toDir, const std::string& to) {
    return ::renameat(fromDir, from.c_str(), toDir, to.c_str());
}
int DiskInterface::Unlink(const std::string& path) { return ::unlink(path.c_str()); }
int DiskInterface::UnlinkAt(int dirfd, const std::string& name) { return ::unlinkat(dirfd, name.c_str(), 0); }

int DiskInterface::SyncDirectory(const std::string& dir) {
    const int fd = Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int synced = Fsync(fd);
    // Close may change errno, so the sync's own is kept across it for the caller's message.
    const int err = errno;
    (void)Close(fd);  // opened only to be synced: the sync's result is the answer
    errno = err;
    return synced;
}

int DiskInterface::Flock(int fd, int operation) { return ::flock(fd, operation); }
std::chrono::steady_clock::time_point DiskInterface::Now() { return std::chrono::steady_clock::now(); }
void DiskInterface::Pause(std::chrono::milliseconds length) {
    // Nanoseconds must stay below a whole second, hence the split: 1500 ms becomes 1 s and
    // 500000000 ns. A signal may end the pause early.
    timespec wait{static_cast<time_t>(length.count() / 1000), static_cast<long>(length.count() % 1000) * 1000000L};
    ::nanosleep(&wait, nullptr);
}

DiskInterface& Disk() { return *CurrentDisk(); }

// One write may take only part of the bytes: if 4096 of 10000 go, the next starts at 4096 with
// 5904 left. Empty input succeeds without a write.
bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = Disk().Write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // Interrupted before taking anything: `done` stands, and the same bytes are tried
            // again.
            if (errno == EINTR) continue;
            return false;
        }
        // A write that takes nothing and reports no error would otherwise go round for ever.
        if (n == 0) {
            // Such a write sets no errno, and WriteFileAtomically builds its message from it.
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The old disk is saved before the new one is set, so scopes can nest, provided they end in
// reverse order. Only the address is kept: `disk` must outlive the scope.
ScopedDisk::ScopedDisk(DiskInterface& disk) : previous_(CurrentDisk()) { CurrentDisk() = &disk; }
ScopedDisk::~ScopedDisk() { CurrentDisk() = previous_; }

}  // namespace common
