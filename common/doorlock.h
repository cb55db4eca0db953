// common/doorlock.h — an advisory lock on the door directory (flock on VEXLO.LCK), held while the
// player file is read, merged and written, and while the monthly maintenance runs, so that calls
// on several nodes sharing one door directory take turns.
#pragma once
#include <string>

namespace game {

inline constexpr const char* kLockFileName = "VEXLO.LCK";

class DoorDirLock {
public:
    explicit DoorDirLock(const std::string& dir = ".");  // blocks until the lock is held
    ~DoorDirLock();
    DoorDirLock(const DoorDirLock&) = delete;
    DoorDirLock& operator=(const DoorDirLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace game
