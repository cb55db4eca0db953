// common/dirowner.cpp — root takes the door directory's owner.
#include "common/dirowner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace game {

OwnerSwitch TakeDirectoryOwner(const std::string& dir) {
    OwnerSwitch result;
    if (::geteuid() != 0) return result;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || st.st_uid == 0) return result;
    const passwd* user = ::getpwuid(st.st_uid);
    const group* grp = ::getgrgid(st.st_gid);
    const std::string userName = user ? user->pw_name : std::to_string(st.st_uid);
    const std::string groupName = grp ? grp->gr_name : std::to_string(st.st_gid);
    // The groups first, while root may still set them; the user last, for good (real, effective
    // and saved), so nothing later can take root back.
    const bool groups = user ? ::initgroups(user->pw_name, st.st_gid) == 0 : ::setgroups(1, &st.st_gid) == 0;
    if (!groups || ::setgid(st.st_gid) != 0 || ::setuid(st.st_uid) != 0) {
        result.ok = false;
        result.error = "run as root, but cannot become " + userName + ":" + groupName +
                       ", the owner of the door directory: " + std::strerror(errno);
        return result;
    }
    result.owner = userName + ":" + groupName;
    return result;
}

}  // namespace game
