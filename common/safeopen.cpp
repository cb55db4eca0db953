// common/safeopen.cpp — directories entered by descriptor, links checked, files opened without
// blocking and judged by what the descriptor is.
#include "common/safeopen.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "common/disk.h"

namespace common {
namespace {

// A null `why` is allowed: the caller then learns of a failure through the return value and errno
// alone.
void SetWhy(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// Links followed before a walk counts as going round, as the kernel's own limit.
constexpr int kMaxLinks = 40;

// Empty parts and "." are dropped, so "/a//b/./c/" gives a, b, c, and a leading slash has to be
// noticed by the caller. ".." is kept and left to openat, which resolves it from the directory
// really reached.
std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    size_t pos = 0;
    // `pos` ends one past the size, because the last part takes the end of the text as its slash;
    // that stops the loop, also for an empty path, which gives no parts.
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(pos, slash - pos);
        if (!part.empty() && part != ".") parts.push_back(part);
        pos = slash + 1;
    }
    return parts;
}

std::string ReadLinkAt(int dirfd, const std::string& name) {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlinkat(dirfd, name.c_str(), buffer.data(), buffer.size());
    // readlinkat adds no closing NUL and cuts a long target without an error, so a completely
    // filled buffer may hold only part of one. Such a target counts as unreadable, and empty text
    // is the only sign of failure callers get.
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
    return std::string(buffer.data(), static_cast<size_t>(n));
}

// Builds the path for messages only; nothing is opened by it. "." with "a" gives "a", and "/" with
// "a" gives "/a" instead of "//a".
std::string Joined(const std::string& shown, const std::string& part) {
    if (shown.empty() || shown == ".") return part;
    if (shown == "/") return "/" + part;
    return shown + "/" + part;
}

// Walks `path` from the directory `start` (closed here), one component at a time.
int WalkFrom(int start, const std::string& startShown, const std::string& path, bool mustBeTrusted, std::string* why,
             int makeMode = -1) {
    // `current` is the one descriptor the walk holds. Each step forward closes the directory it
    // leaves, each refusal closes the one it stands in, and a successful walk hands the last to
    // the caller, who must close it.
    int current = start;
    std::string shown = startShown;
    std::deque<std::string> todo;
    for (auto& part : Components(path)) todo.push_back(part);
    if (!path.empty() && path[0] == '/') {
        ::close(current);
        current = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        shown = "/";
        if (current < 0) {
            SetWhy(why, std::string("cannot enter /: ") + std::strerror(errno));
            return -1;
        }
    }
    int links = 0;
    // Counts only when the path has no components to enter; the first directory entered replaces
    // it with the owner of the directory above.
    uid_t parentOwner = DoorDirectoryOwner();
    while (!todo.empty()) {
        const std::string part = todo.front();
        todo.pop_front();
        // O_NOFOLLOW makes a link fail here instead of being followed silently, so its owner can
        // be checked below. O_DIRECTORY turns away a plain file or a FIFO at the open itself.
        const int walkFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
        int next = ::openat(current, part.c_str(), walkFlags);
        // A negative `makeMode` means nothing is made. EEXIST counts as success because another
        // process may make the directory between the two calls; the second open uses the same
        // flags, so whatever now stands there meets the same checks.
        if (next < 0 && errno == ENOENT && makeMode >= 0 &&
            (::mkdirat(current, part.c_str(), static_cast<mode_t>(makeMode)) == 0 || errno == EEXIST)) {
            next = ::openat(current, part.c_str(), walkFlags);
        }
        if (next >= 0) {
            struct stat above {};
            // Must run before `current` is closed: it is still the directory that `next` lies in,
            // and its owner is compared with the final directory's owner after the loop.
            parentOwner = ::fstat(current, &above) == 0 ? above.st_uid : ::geteuid();
            ::close(current);
            current = next;
            shown = Joined(shown, part);
            continue;
        }
        // Kept at once, since the fstatat below may overwrite errno and both the message and the
        // caller need the reason the open failed.
        const int err = errno;
        struct stat link {};
        // Both codes are tested because a link opened with O_NOFOLLOW and O_DIRECTORY together may
        // be reported as either. fstatat then tells a link from a plain file in the way.
        if ((err == ELOOP || err == ENOTDIR) && ::fstatat(current, part.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode)) {
            const std::string at = Joined(shown, part);
            // This holds whatever `mustBeTrusted` says, so walks made for reading refuse a
            // stranger's link as well.
            if (!TrustedOwner(link.st_uid)) {
                SetWhy(why, at + " is a symbolic link of " + OwnerName(link.st_uid) +
                                "'s, who is neither root, the user the door runs as (" + OwnerName(::geteuid()) +
                                ") nor the door directory's owner; the door does not follow it");
                ::close(current);
                // Set last, because building the message and closing the descriptor may change
                // errno, and callers choose their result by it.
                errno = EPERM;
                return -1;
            }
            const std::string text = ReadLinkAt(current, part);
            // The count runs over the whole walk, not per component: the 40th link is still
            // followed, the 41st ends it with ELOOP.
            if (text.empty() || ++links > kMaxLinks) {
                SetWhy(why, at + " is a link that cannot be read or goes round");
                ::close(current);
                errno = ELOOP;
                return -1;
            }
            // An absolute target starts again at the root. A relative one needs no change, as
            // `current` is still the directory holding the link.
            if (text[0] == '/') {
                ::close(current);
                current = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                shown = "/";
                if (current < 0) return -1;
            }
            auto parts = Components(text);
            // The target's parts go before what is left to walk: in a/b/c, with b a link to x/y,
            // the list goes from c to x, y, c. They pass through the same checks as the path's own
            // parts.
            todo.insert(todo.begin(), parts.begin(), parts.end());
            continue;
        }
        const std::string at = Joined(shown, part);
        if (err == ENOTDIR) {
            SetWhy(why, at + " is not a directory");
        } else {
            SetWhy(why, "cannot enter " + at + ": " + std::strerror(err));
        }
        ::close(current);
        errno = err;
        return -1;
    }
    struct stat info {};
    // Looks at the open descriptor, not the path, so the owner judged is that of the very
    // directory returned.
    if (::fstat(current, &info) != 0) {
        const int err = errno;
        ::close(current);
        errno = err;
        return -1;
    }
    // A directory of the mailer's user in his own spool is his to give the door; one that a
    // stranger made where the door's user keeps its files is not.
    if (mustBeTrusted && !TrustedOwner(info.st_uid) && info.st_uid != parentOwner) {
        SetWhy(why, "the directory " + (path.empty() ? std::string(".") : path) + " belongs to " +
                        OwnerName(info.st_uid) + ", who is neither root, the user the door runs as (" +
                        OwnerName(::geteuid()) +
                        "), the door directory's owner nor the owner of the directory it lies in; nothing is written "
                        "there");
        ::close(current);
        errno = EPERM;
        return -1;
    }
    return current;
}

int OpenDirectoryFrom(int start, const std::string& dir, bool mustBeTrusted, std::string* why) {
    // WalkFrom closes the descriptor it starts from, so it gets a duplicate and the caller's own
    // stays open.
    const int first = ::fcntl(start, F_DUPFD_CLOEXEC, 0);
    if (first < 0) return -1;
    return WalkFrom(first, ".", dir, mustBeTrusted, why);
}

}  // namespace

uid_t DoorDirectoryOwner() {
    struct stat info {};
    // When the working directory cannot be looked at, the answer is the effective user, which adds
    // nobody to those TrustedOwner accepts.
    return ::stat(".", &info) == 0 ? info.st_uid : ::geteuid();
}

bool TrustedOwner(uid_t uid) { return uid == 0 || uid == ::geteuid() || uid == DoorDirectoryOwner(); }

std::string OwnerName(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    // The name is copied at once, because getpwuid may reuse its storage on the next call and some
    // messages here call this twice in one expression.
    return entry ? std::string(entry->pw_name) : std::to_string(uid);
}

bool MakeDirectoriesSafely(const std::string& dir, mode_t mode, std::string* why) {
    const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (here < 0) {
        SetWhy(why, std::string("cannot open the working directory: ") + std::strerror(errno));
        return false;
    }
    // Passing a mode of zero or more is what switches on the making of missing components.
    const int made = WalkFrom(here, ".", dir, true, why, static_cast<int>(mode));
    if (made < 0) {
        // A directory that cannot be made or entered is told in the system's words alone, after
        // the caller's "cannot make DIR"; a refused link or owner in full.
        const int err = errno;
        if (err != EPERM && err != ELOOP && err != ENOTDIR) SetWhy(why, std::strerror(err));
        errno = err;
        return false;
    }
    ::close(made);
    return true;
}

int OpenDirectorySafely(const std::string& dir, std::string* why) {
    const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (here < 0) {
        SetWhy(why, std::string("cannot open the working directory: ") + std::strerror(errno));
        return -1;
    }
    return WalkFrom(here, ".", dir, true, why);
}

std::string KindOf(mode_t mode) {
    if (S_ISREG(mode)) return "a plain file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "no plain file";
}

std::string DirectoryPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // Without this case "/x" would give an empty directory part, which WalkFrom takes as the
    // directory it starts in, not the root.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

SafeOpenResult OpenFileSafely(const std::string& path, int flags, int& fd, std::string* why, struct stat* info) {
    fd = -1;
    // Decides how strict the directory walks are: the final directory's owner is checked only when
    // the file is opened for writing.
    const bool reading = (flags & O_ACCMODE) == O_RDONLY;
    std::string dirWhy;
    int dirfd = -1;
    {
        const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (here < 0) {
            SetWhy(why, "cannot open " + path + ": " + std::strerror(errno));
            return SafeOpenResult::Refused;
        }
        dirfd = OpenDirectoryFrom(here, DirectoryPart(path), !reading, &dirWhy);
        ::close(here);
    }
    if (dirfd < 0) {
        const int err = errno;
        // Some failures of the walk leave no text, such as a descriptor that cannot be duplicated;
        // the system's words stand in then.
        SetWhy(why, dirWhy.empty() ? "cannot open " + path + ": " + std::strerror(err) : dirWhy);
        errno = err;
        return err == ENOENT ? SafeOpenResult::Missing : SafeOpenResult::Refused;
    }
    std::string name = NamePart(path);
    std::string shown = path;
    // Each turn tries `name` in `dirfd`. A link that may be followed replaces both and goes round
    // again; anything else leaves the loop or returns.
    for (int hops = 0;; ++hops) {
        fd = Disk().OpenAt(dirfd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
        if (fd >= 0) break;
        const int err = errno;
        struct stat link {};
        struct stat dirInfo {};
        if (err == ELOOP && hops < kMaxLinks && ::fstatat(dirfd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode) && ::fstat(dirfd, &dirInfo) == 0) {
            // As the kernel's protected_symlinks rule: a link is followed when the user the door
            // runs as, or the owner of the directory it lies in, laid it (and root's are root's).
            if (!TrustedOwner(link.st_uid) && link.st_uid != dirInfo.st_uid) {
                SetWhy(why, shown + " is a symbolic link of " + OwnerName(link.st_uid) +
                                "'s, who is neither the directory's owner nor the user the door runs as (" +
                                OwnerName(::geteuid()) + "); the door does not follow it");
                ::close(dirfd);
                errno = EPERM;
                return SafeOpenResult::Refused;
            }
            const std::string text = ReadLinkAt(dirfd, name);
            // A link that cannot be read falls through to the general refusal below, with the
            // ELOOP of the open.
            if (!text.empty()) {
                std::string linkWhy;
                // The target is resolved from the directory holding the link: "../data/x" walks
                // "../data" from `dirfd` and then tries "x" there. `dirfd` can be closed only
                // after this walk.
                const int next = OpenDirectoryFrom(dirfd, DirectoryPart(text), !reading, &linkWhy);
                ::close(dirfd);
                if (next < 0) {
                    const int nextErr = errno;
                    SetWhy(why, shown + " is a link to " + text + ": " + linkWhy);
                    errno = nextErr;
                    return nextErr == ENOENT ? SafeOpenResult::Missing : SafeOpenResult::Refused;
                }
                dirfd = next;
                name = NamePart(text);
                shown = text;
                continue;
            }
        }
        // A FIFO without a reader (ENXIO) or a directory (EISDIR) opened for writing is named
        // for what it is, as the same thing opened for reading is below.
        struct stat there {};
        if (err != ENOENT && ::fstatat(dirfd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) {
            SetWhy(why, path + " is " + KindOf(there.st_mode) + ", not a plain file; it was not used");
        } else {
            SetWhy(why, "cannot open " + path + ": " + std::strerror(err));
        }
        ::close(dirfd);
        errno = err;
        return err == ENOENT ? SafeOpenResult::Missing : SafeOpenResult::Refused;
    }
    ::close(dirfd);
    struct stat seen {};
    if (::fstat(fd, &seen) != 0) {
        const int err = errno;
        (void)Disk().Close(fd);  // refused before anything was read or written
        fd = -1;
        SetWhy(why, "cannot look at " + path + ": " + std::strerror(err));
        return SafeOpenResult::Refused;
    }
    if (!S_ISREG(seen.st_mode)) {
        (void)Disk().Close(fd);  // refused before anything was read or written
        fd = -1;
        SetWhy(why, path + " is " + KindOf(seen.st_mode) + ", not a plain file; it was not used");
        errno = S_ISDIR(seen.st_mode) ? EISDIR : EINVAL;
        return SafeOpenResult::Refused;
    }
    // A second name of a stranger's is how a file of his comes to stand at one of the door's
    // names; the door's own files have one name, or another its owner gave them.
    if (seen.st_nlink > 1 && !TrustedOwner(seen.st_uid)) {
        (void)Disk().Close(fd);  // refused before anything was read or written
        fd = -1;
        SetWhy(why, path + " is a hard link to a file of " + OwnerName(seen.st_uid) + "'s; it was not used");
        errno = EPERM;
        return SafeOpenResult::Refused;
    }
    // O_NONBLOCK served only the open. The other status flags are read first and written back, so
    // O_APPEND stays in force.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    // Filled only on success, from the same fstat the checks above used.
    if (info) *info = seen;
    return SafeOpenResult::Ok;
}

}  // namespace common
