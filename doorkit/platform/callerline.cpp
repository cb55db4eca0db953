// doorkit/platform/callerline.cpp — which terminal, socket or pipe is the caller's line, so that
// nothing meant for the sysop (the console, notes, a shell) ever lands on it. Two descriptors
// are the same line when they are the same terminal device (told by the device number the
// kernel gives the terminal behind it, so /dev/tty and /dev/pts/N of one terminal match) or the
// same open file (device and inode: one socket, one pipe, one file).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "doorkit/platform/host.h"

namespace doorkit {
namespace {

struct FileIdentity {
    bool terminal = false;  // a character device: compared by its device number
    dev_t device = 0;       // st_rdev of a terminal, st_dev otherwise
    ino_t inode = 0;
};

std::vector<FileIdentity> callerLine;

// The terminal behind a descriptor: for /dev/tty, /dev/console and the like the kernel names the
// real one; a descriptor it does not answer for keeps its own device number.
dev_t RealTerminal(int fd, dev_t fallback) {
#ifdef TIOCGDEV
    unsigned int real = 0;
    if (isatty(fd) && ioctl(fd, TIOCGDEV, &real) == 0 && real != 0) {
        // The kernel's encoding of a device number: minor's low byte, major, minor's rest.
        const unsigned int majorNumber = (real & 0xfff00u) >> 8;
        const unsigned int minorNumber = (real & 0xffu) | ((real >> 12) & 0xfff00u);
        return makedev(majorNumber, minorNumber);
    }
#endif
    (void)fd;
    return fallback;
}

std::optional<FileIdentity> IdentityOfFd(int fd) {
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) return std::nullopt;
    if (S_ISCHR(info.st_mode)) return FileIdentity{true, RealTerminal(fd, info.st_rdev), 0};
    return FileIdentity{false, info.st_dev, info.st_ino};
}

// The terminal aliases (/dev/tty, /dev/console: major 5) are opened to learn which terminal
// they stand for; any other path is only looked at, so a serial line is never opened here.
std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) return std::nullopt;
    if (!S_ISCHR(info.st_mode)) return FileIdentity{false, info.st_dev, info.st_ino};
    if (major(info.st_rdev) == 5) {
        const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            const auto identity = IdentityOfFd(fd);
            close(fd);
            if (identity) return identity;
        }
    }
    return FileIdentity{true, info.st_rdev, 0};
}

bool Same(const FileIdentity& a, const FileIdentity& b) {
    if (a.terminal != b.terminal) return false;
    if (a.terminal) return a.device == b.device;
    return a.device == b.device && a.inode == b.inode;
}

bool OnCallerLine(const std::optional<FileIdentity>& identity) {
    if (!identity) return false;
    for (const FileIdentity& line : callerLine)
        if (Same(*identity, line)) return true;
    return false;
}

}  // namespace

void SetCallerLine(const std::vector<int>& fds, const std::string& device) {
    callerLine.clear();
    for (int fd : fds)
        if (const auto identity = IdentityOfFd(fd)) callerLine.push_back(*identity);
    if (const auto identity = IdentityOfPath(device)) callerLine.push_back(*identity);
}

bool IsCallerLine(int fd) { return OnCallerLine(IdentityOfFd(fd)); }

bool IsCallerLinePath(const std::string& path) { return OnCallerLine(IdentityOfPath(path)); }

}  // namespace doorkit
