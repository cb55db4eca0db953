// common/disk.h — the few system calls through which the door's files reach the disk: making a
// temporary file, writing, flushing, setting owner and mode, renaming, syncing a directory,
// locking and the clock of a wait for the lock. Every write and lock goes through Disk(), so a test can put a disk in its place that
// fails one step at a time and see that nothing already saved is lost and the sysop is told.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

namespace common {

// Each call returns what the system call returns (-1 with errno set on failure).
class DiskInterface {
public:
    virtual ~DiskInterface() = default;
    [[nodiscard]] virtual int MakeTemporary(std::string& pattern);  // mkstemp
    [[nodiscard]] virtual int Open(const std::string& path, int flags, mode_t mode);
    [[nodiscard]] virtual int OpenAt(int dirfd, const std::string& name, int flags, mode_t mode);  // openat
    [[nodiscard]] virtual ssize_t Write(int fd, const void* data, size_t size);
    [[nodiscard]] virtual int Fsync(int fd);
    [[nodiscard]] virtual int Fchmod(int fd, mode_t mode);
    [[nodiscard]] virtual int Fchown(int fd, uid_t uid, gid_t gid);
    [[nodiscard]] virtual int Close(int fd);
    [[nodiscard]] virtual int Rename(const std::string& from, const std::string& to);
    // renameat: both names relative to a directory held open.
    [[nodiscard]] virtual int RenameAt(int fromDir, const std::string& from, int toDir, const std::string& to);
    [[nodiscard]] virtual int Unlink(const std::string& path);
    [[nodiscard]] virtual int UnlinkAt(int dirfd, const std::string& name);  // unlinkat, a file
    // Opens the directory and fsyncs it, so a rename in it survives a power cut.
    [[nodiscard]] virtual int SyncDirectory(const std::string& dir);
    [[nodiscard]] virtual int Flock(int fd, int operation);
    // The clock a wait for the lock is measured by, and its pause between two tries: a test's
    // disk moves its own clock on at each pause instead of letting time pass.
    virtual std::chrono::steady_clock::time_point Now();
    virtual void Pause(std::chrono::milliseconds length);
};

// The disk in use: the system's, unless a test installed another.
DiskInterface& Disk();

// Writes all of `bytes` at `fd` through Disk(), again after a short write or a signal. False
// with errno set when a write fails (a full disk: ENOSPC).
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes);

// Puts `disk` in place of the current one for this object's lifetime (tests).
class ScopedDisk {
public:
    explicit ScopedDisk(DiskInterface& disk);
    ~ScopedDisk();
    ScopedDisk(const ScopedDisk&) = delete;
    ScopedDisk& operator=(const ScopedDisk&) = delete;

private:
    DiskInterface* previous_;
};

}  // namespace common
