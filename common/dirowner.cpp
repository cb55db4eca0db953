// common/dirowner.cpp — root takes the door directory's owner.
#include "common/dirowner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace common {

OwnerSwitch BecomeUser(uid_t uid, gid_t gid) {
    OwnerSwitch result;
    const passwd* user = ::getpwuid(uid);
    const group* grp = ::getgrgid(gid);
    // The names are looked up before the switch is tried, so a failure can still say who was
    // wanted; ids without an entry stand as numbers, such as "1001:100".
    result.owner = (user ? std::string(user->pw_name) : std::to_string(uid)) + ":" +
                   (grp ? std::string(grp->gr_name) : std::to_string(gid));
    // The user goes last, because giving up root also gives up the right to set groups. The first
    // call that fails stops the chain, so errno is still its own.
    const bool groups = user ? ::initgroups(user->pw_name, gid) == 0 : ::setgroups(1, &gid) == 0;
    if (!groups || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
        result.ok = false;
        result.error = std::strerror(errno);
        return result;
    }
    result.switched = true;
    return result;
}

OwnerSwitch TakeDirectoryOwner(const std::string& dir) {
    if (::geteuid() != 0) return {};
    struct stat st {};
    // stat follows links, so the owner is that of the directory itself.
    if (::stat(dir.c_str(), &st) != 0 || st.st_uid == 0) return {};
    return BecomeUser(st.st_uid, st.st_gid);
}

std::string OwnerSwitchFailure(const OwnerSwitch& attempt, const std::string& who) {
    return "run as root, but cannot become " + attempt.owner + ", " + who + ": " + attempt.error;
}

}  // namespace common
