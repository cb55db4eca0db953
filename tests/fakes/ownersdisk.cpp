// tests/fakes/ownersdisk.cpp — owners laid for real by root, else shown by the disk.
#include "tests/fakes/ownersdisk.h"

#include <unistd.h>

#include <stdexcept>

namespace fakes {

// Lays owners on files for tests, by lchown as root and otherwise by a note in memory. Such a note
// is keyed by the device and inode that lstat reports, so the path must exist first. Each stat
// call asks the real disk and passes the answer through Shown, which overwrites only the user and
// group of noted files.
void OwnersDisk::Give(const std::string& path, uid_t uid, gid_t gid) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("nothing to give at " + path);
    if (::geteuid() == 0) {
        if (::lchown(path.c_str(), uid, gid) != 0) throw std::runtime_error("cannot give away " + path);
        return;
    }
    owners_[{info.st_dev, info.st_ino}] = {uid, gid};
}

int OwnersDisk::Shown(int result, struct stat* info) const {
    // After a failed call info holds no usable device and inode to look up.
    if (result != 0) return result;
    const auto it = owners_.find({info->st_dev, info->st_ino});
    if (it != owners_.end()) {
        info->st_uid = it->second.first;
        info->st_gid = it->second.second;
    }
    return result;
}

int OwnersDisk::Stat(const std::string& path, struct stat* info) {
    return Shown(DiskInterface::Stat(path, info), info);
}
int OwnersDisk::Lstat(const std::string& path, struct stat* info) {
    return Shown(DiskInterface::Lstat(path, info), info);
}
int OwnersDisk::Fstat(int fd, struct stat* info) { return Shown(DiskInterface::Fstat(fd, info), info); }
int OwnersDisk::FstatAt(int dirfd, const std::string& name, struct stat* info, int flags) {
    return Shown(DiskInterface::FstatAt(dirfd, name, info, flags), info);
}

}  // namespace fakes
