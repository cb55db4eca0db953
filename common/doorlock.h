// common/doorlock.h — an advisory lock on the door directory (flock on VEXLO.LCK), held while the
// player file is read, merged and written, and while the monthly maintenance runs, so that calls
// on several nodes sharing one door directory take turns. A lock that cannot be taken is an
// error for every writer: a save never goes on unlocked, where it could undo another node's.
#pragma once
#include <chrono>
#include <functional>
#include <string>

namespace common {

inline constexpr const char* kLockFileName = "VEXLO.LCK";

// Whether the lock of `dir` could be taken right now, with `why` when not; takes and releases
// it without waiting and creates nothing (vexlo check). A lock another process holds is fine.
// The lock file is made mode 0600, or 0660 when the door directory lets its group write (nodes
// running as several users of the BBS's group), never readable by others: whoever may open it
// may hold it.
[[nodiscard]] bool LockCanBeTaken(const std::string& dir, std::string* why);

// How long a writer waits for the lock that another process holds. Every writer waits a limited
// time: anyone who may open the lock file could otherwise hold it for as long as he likes and
// freeze every save. A call waits a few seconds and keeps its points for the next try; a sysop
// command may wait longer and says who holds the lock. `abandon` says when to stop at once (a
// signal to end the call); `waiting` hears once, when the lock is found held, who holds it.
struct LockWaitPolicy {
    std::chrono::milliseconds limit{5000};
    std::function<bool()> abandon;
    std::function<void(const std::string&)> waiting;
};
inline constexpr std::chrono::milliseconds kCallLockWait{5000};
inline constexpr std::chrono::milliseconds kSysopLockWait{30000};
void SetLockWaitPolicy(LockWaitPolicy policy);

// Who holds a lock on the file open at `fd`, from /proc/locks: "process 1234 (vexlo, user bbs)";
// empty when the system does not say.
std::string LockHolder(int fd);

class DoorDirLock {
public:
    // Waits, as the policy says, until the lock is held. Another lock file of the directory
    // (`lockFileName`) is a lock of its own, taken with the same care: the league table's, which
    // its writers hold whether or not they hold the door's.
    explicit DoorDirLock(const std::string& dir = ".", const char* lockFileName = kLockFileName);
    ~DoorDirLock();
    DoorDirLock(const DoorDirLock&) = delete;
    DoorDirLock& operator=(const DoorDirLock&) = delete;
    // False when the lock could not be taken (VEXLO.LCK a directory, a file that cannot be
    // opened, flock refused, another process holding it past the limit, a signal to end): a
    // writer then writes nothing and tells the sysop error().
    bool held() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    // True when it was not taken because someone else held it (past the limit, or a signal came).
    bool busy() const { return busy_; }

private:
    int fd_ = -1;
    bool busy_ = false;
    std::string error_;
};

// Whether this process holds the lock of `dir` now.
bool DoorDirLockHeld(const std::string& dir = ".");
// Runs `work` once this process no longer holds any door directory's lock (of any name): at once
// when it holds none, else when its outermost lock is released. Work that may take long (handing
// packets to a mailer) goes here, so another node's save never waits for it.
void AfterDoorUnlock(std::function<void()> work);

}  // namespace common
