// tests/fakes/ownersdisk.h — the system's disk, but files may be shown as other users' and
// groups': a test run by an ordinary user sees a stranger's link, a directory of the door
// directory's owner or a file of the web server's group as root would have laid them.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <utility>

#include "common/disk.h"

namespace fakes {

class OwnersDisk : public common::DiskInterface {
public:
    // Gives the file, directory or link at `path` (the link itself, not what it points to) to
    // `uid`:`gid`: for real when the test runs as root, else in what this disk says of it.
    void Give(const std::string& path, uid_t uid, gid_t gid);

    int Stat(const std::string& path, struct stat* info) override;
    int Lstat(const std::string& path, struct stat* info) override;
    int Fstat(int fd, struct stat* info) override;
    int FstatAt(int dirfd, const std::string& name, struct stat* info, int flags) override;

private:
    int Shown(int result, struct stat* info) const;
    // By device and inode, so every name and descriptor of the file shows the same owner.
    std::map<std::pair<dev_t, ino_t>, std::pair<uid_t, gid_t>> owners_;
};

}  // namespace fakes
