// common/dirowner.h — a program started as root works as the user and group that own the door
// directory, before it opens anything in it. Whoever owns the directory may lay links in it; as
// root, a write through such a link would reach root's own files (the BBS's user becomes root),
// and a file root made afresh would lock the BBS's user out of it. Calls, `check`, the sysop
// commands and vexldat all switch here.
#pragma once
#include <sys/types.h>

#include <string>

namespace common {

struct [[nodiscard]] OwnerSwitch {
    bool ok = true;         // false: root, but the user could not be taken; touch nothing
    bool switched = false;  // this process is `owner` now, for good
    std::string owner;      // "user:group" taken or tried; empty when nothing was to change
    std::string error;      // the system's reason, when !ok
};

// Takes `uid` and `gid` for good: the user's supplementary groups (the group alone when the user
// has no name), then the group, then the user (real, effective and saved), so nothing later can
// take root back. Only root may.
OwnerSwitch BecomeUser(uid_t uid, gid_t gid);

// Run as root, becomes the owner and group of the directory `dir`; elsewise, or when root owns
// the directory, changes nothing.
OwnerSwitch TakeDirectoryOwner(const std::string& dir);

// "run as root, but cannot become USER:GROUP, the owner of the door directory: REASON".
std::string OwnerSwitchFailure(const OwnerSwitch& attempt, const std::string& who);

}  // namespace common
