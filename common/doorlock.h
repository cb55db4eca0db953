// common/doorlock.h — an advisory lock on the door directory (flock on VEXLO.LCK), held while the
// player file is read, merged and written, and while the monthly maintenance runs, so that calls
// on several nodes sharing one door directory take turns. A lock that cannot be taken is an
// error for every writer: a save never goes on unlocked, where it could undo another node's.
#pragma once
#include <functional>
#include <string>

namespace game {

inline constexpr const char* kLockFileName = "VEXLO.LCK";

// Why the lock of `dir` could not be taken right now, or empty when it can; takes and releases
// it without waiting and creates nothing (vexlo check). A lock another process holds is fine.
std::string LockProblem(const std::string& dir);

class DoorDirLock {
public:
    explicit DoorDirLock(const std::string& dir = ".");  // blocks until the lock is held
    ~DoorDirLock();
    DoorDirLock(const DoorDirLock&) = delete;
    DoorDirLock& operator=(const DoorDirLock&) = delete;
    // False when the lock could not be taken (VEXLO.LCK a directory, a file that cannot be
    // opened, flock refused): a writer then writes nothing and tells the sysop error().
    bool held() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

// Whether this process holds the lock of `dir` now.
bool DoorDirLockHeld(const std::string& dir = ".");
// Runs `work` once this process no longer holds any door directory's lock: at once when it
// holds none, else when its outermost lock is released. Work that may take long (handing
// packets to a mailer) goes here, so another node's save never waits for it.
void AfterDoorUnlock(std::function<void()> work);

}  // namespace game
