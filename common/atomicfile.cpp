// common/atomicfile.cpp — temporary file, fsync, rename.
#include "common/atomicfile.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "common/disk.h"
#include "common/safeopen.h"

namespace common {
namespace {

// Replaces a file as a whole and reads it back as a whole. A write first resolves symbolic links
// to the file really meant, fills a temporary beside it, sets owner, mode and contents, and
// renames it over the target; a failure before the rename removes the temporary. The writer
// changes the disk through Disk(), while looking things up and reading go straight to the system.
// The dry-run check resolves links by the same route as the writer, so both refuse a link in the
// same words. The note sink is the one piece of state kept between calls.
void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

bool Refuse(std::string* why, const std::string& text) {
    SetError(why, text);
    return false;
}

// A file-size limit (ulimit -f) or a quota stops a write as a full disk does, and the sysop
// mends it the same way; the system's own words for it ("File too large") do not say so.
std::string Reason(int err) {
    if (err == EFBIG) return std::string(std::strerror(err)) + " (a file-size limit or quota was reached)";
    return std::strerror(err);
}

// A static inside the function exists from its first use, whatever the order in which other
// globals are set up. The reference lets SetFileNoteSink assign to it.
std::function<void(const std::string&)>& NoteSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

void Note(const std::string& text) {
    if (NoteSink()) {
        NoteSink()(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

// The name is copied at once because getpwuid may reuse its result on the next lookup, and one
// message can need several names. A uid without an entry is shown as its number.
std::string UserName(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    return entry ? std::string(entry->pw_name) : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    const group* entry = ::getgrgid(gid);
    return entry ? std::string(entry->gr_name) : std::to_string(gid);
}

// A bare "scores.dat" has an empty parent, which no system call would accept as a directory, so it
// becomes ".".
std::string DirectoryOf(const std::string& path) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    return dir.empty() ? std::string(".") : dir;
}

// The owner and group the new file is to have, and its permission bits.
struct Attributes {
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    bool known = false;  // false: a new file, left with what the system gave it
};

// A rewritten file that may not keep what the old one had is the door's own: readable by the BBS
// and the web server, writable by the door alone.
constexpr mode_t kDoorsOwnMode = 0644;

std::string OctalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

mode_t ModeForNewFile() {
    // The mask can only be read by setting it, hence the second call that puts it back. A mask of
    // 022 gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// mkstemp's six characters.
constexpr size_t kTemporarySuffix = 6;

bool IsTemporaryOf(const std::string& name, const std::string& target, const std::string& infix) {
    const size_t stem = target.size() + infix.size();
    // The exact length comes first, so the comparisons and the loop below stay inside the name.
    // For "a.dat" and "." the stem is 6 and only names of 12 characters go further, such as
    // "a.dat.Ab12Cd".
    if (name.size() != stem + kTemporarySuffix) return false;
    if (name.compare(0, target.size(), target) != 0 || name.compare(target.size(), infix.size(), infix) != 0)
        return false;
    for (size_t i = stem; i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

// Links followed before a chain counts as going round, as the kernel's own limit.
constexpr int kMaxLinks = 40;

}  // namespace

bool WriteTarget(const std::string& path, std::string* target, std::string* why) {
    namespace fs = std::filesystem;
    const uid_t self = ::geteuid();
    fs::path current(path);
    uid_t doorOwner = self;
    bool first = true;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat link {};
        if (Disk().Lstat(current.string(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            if (first) {
                *target = path;
                return true;
            }
            // The end of the chain: a file of someone else's is not the door's to replace.
            struct stat end {};
            if (Disk().Stat(current.string(), &end) == 0 && end.st_uid != self && end.st_uid != doorOwner) {
                SetError(why, path + " is a link to " + current.string() + ", which belongs to " +
                                  UserName(end.st_uid) + ", not to " + UserName(self) +
                                  " or the door directory's owner; nothing was written");
                return false;
            }
            *target = current.string();
            return true;
        }
        struct stat dir {};
        const std::string linkDir = DirectoryOf(current.string());
        if (Disk().Stat(linkDir, &dir) != 0) dir.st_uid = self;
        if (first) doorOwner = dir.st_uid;
        first = false;
        if (link.st_uid != self && link.st_uid != dir.st_uid) {
            SetError(why, current.string() + " is a symbolic link of " + UserName(link.st_uid) +
                              "'s, who is neither the directory's owner nor the user the door runs as (" +
                              UserName(self) + "); it is not followed and nothing was written");
            return false;
        }
        std::error_code ec;
        const fs::path text = fs::read_symlink(current, ec);
        if (ec) {
            SetError(why, "cannot read the link " + current.string() + ": " + ec.message());
            return false;
        }
        current = text.is_absolute() ? text : current.parent_path() / text;
    }
    SetError(why, path + " is a chain of links that goes round");
    return false;
}

void SetFileNoteSink(std::function<void(const std::string&)> sink) { NoteSink() = std::move(sink); }
void FileNote(const std::string& text) { Note(text); }

namespace {

// The owner, group and mode of the file at `name` in `dirfd`, looked at without following a link
// and without opening it for reading (a FIFO must not block, a file of mode 0 still counts).
bool LookAt(int dirfd, const std::string& name, struct stat& info) {
    const int fd = ::openat(dirfd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool seen = Disk().Fstat(fd, &info) == 0;
    ::close(fd);
    return seen;
}

// What a rewritten file keeps of the one it replaces. Only a plain file of one name lends its
// owner, group and mode, and only when it belongs to the door's user, the directory's owner or
// root, or when this process is root and so gives the file back to its owner: a stranger who may
// write the directory could otherwise lay a 6777 file at a name the door writes for the first
// time and be handed a set-id file of the door's user's that he may append to.
Attributes AttributesToKeep(int dirfd, const std::string& name, const std::string& path,
                            const std::string& attributesFrom) {
    Attributes wanted;
    wanted.mode = ModeForNewFile();
    struct stat old {};
    struct stat dir {};
    if (Disk().Fstat(dirfd, &dir) != 0) dir.st_uid = ::geteuid();
    std::string from = path;
    bool found = LookAt(dirfd, name, old);
    if (!found && !attributesFrom.empty()) {
        std::string why;
        const int fromDir = OpenDirectorySafely(DirectoryPart(attributesFrom), &why);
        if (fromDir >= 0) {
            found = LookAt(fromDir, NamePart(attributesFrom), old);
            ::close(fromDir);
        }
        from = attributesFrom;
    }
    if (!found) return wanted;
    const bool trusted = TrustedOwner(old.st_uid) || old.st_uid == dir.st_uid;
    if (S_ISREG(old.st_mode) && old.st_nlink == 1 && (trusted || ::geteuid() == 0)) {
        wanted.mode = old.st_mode & 07777;
        wanted.uid = old.st_uid;
        wanted.gid = old.st_gid;
        wanted.known = true;
        return wanted;
    }
    wanted.mode = kDoorsOwnMode;
    std::string what = S_ISREG(old.st_mode) ? std::string() : " (" + KindOf(old.st_mode) + ")";
    if (S_ISREG(old.st_mode) && old.st_nlink != 1)
        what = " (a file with " + std::to_string(old.st_nlink) + " hard links)";
    Note(from + what + " belonged to " + UserName(old.st_uid) + " with mode " + OctalMode(old.st_mode) +
         (trusted ? "" : ", a user the door does not trust") + "; " + path +
         " is written as the door's own file, mode 0644, and keeps none of it.");
    return wanted;
}

// Gives the temporary file the owner and group of the file it replaces. Only root may give a
// file away; a user may give it any group of his. What cannot be kept is told, and the write
// goes on: the scores matter more than the group.
void KeepOwner(int fd, const std::string& path, const Attributes& wanted) {
    struct stat now {};
    if (!wanted.known || Disk().Fstat(fd, &now) != 0) return;
    if (now.st_uid == wanted.uid && now.st_gid == wanted.gid) return;
    if (Disk().Fchown(fd, wanted.uid, wanted.gid) == 0) return;
    const int err = errno;
    const bool groupKept = now.st_gid == wanted.gid || Disk().Fchown(fd, static_cast<uid_t>(-1), wanted.gid) == 0;
    std::string lost;
    if (now.st_uid != wanted.uid) lost = "owner " + UserName(wanted.uid);
    if (!groupKept) lost += (lost.empty() ? "group " : " and group ") + GroupName(wanted.gid);
    Note(path + " was written by " + UserName(now.st_uid) + ", who may not give it its " + lost + " (" +
         std::strerror(err) + "); it now belongs to " + UserName(now.st_uid) + ":" +
         GroupName(groupKept ? wanted.gid : now.st_gid) + ". Run the door and the sysop commands as the file's owner.");
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error,
                         const WriteOptions& options) {
    std::string target;
    if (!WriteTarget(path, &target, error)) return false;
    const std::string dir = DirectoryOf(target);
    DiskInterface& disk = Disk();

    // The directory is entered once, by its descriptor, and everything after names it through
    // that descriptor: a directory swapped for a link meanwhile is never written through.
    std::string refused;
    const int dirfd = OpenDirectorySafely(dir, &refused);
    if (dirfd < 0) {
        const int err = errno;
        SetError(error, refused.empty() ? "cannot create a file in " + dir + ": " + Reason(err)
                                        : refused + "; " + path + " was not written");
        return false;
    }
    struct DirCloser {
        int fd;
        ~DirCloser() { ::close(fd); }
    } closer{dirfd};
    const std::string name = std::filesystem::path(target).filename().string();
    std::string held = "/proc/self/fd/" + std::to_string(dirfd);
    if (::access(held.c_str(), F_OK) != 0) held = dir;  // no /proc: the directory checked just now
    const std::string finalName = held + "/" + name;

    std::string temp = held + "/" + name + options.temporaryInfix + "XXXXXX";
    const int fd = disk.MakeTemporary(temp);
    if (fd < 0) {
        SetError(error, "cannot create a file in " + dir + ": " + Reason(errno));
        return false;
    }
    // The first failure is the one told; a temporary that cannot be removed then is swept by
    // RemoveLeftoverTemporaries at a later write.
    auto fail = [&](const std::string& what, int err) {
        (void)disk.Close(fd);
        (void)disk.Unlink(temp);
        SetError(error, what + path + ": " + Reason(err));
        return false;
    };
    Attributes wanted = options.mode >= 0 ? Attributes{} : AttributesToKeep(dirfd, name, path, options.attributesFrom);
    if (options.mode >= 0) wanted.mode = static_cast<mode_t>(options.mode & 07777);
    // The bytes first, then the owner, then the mode: a write by anyone but root clears the
    // set-uid bit, a change of owner clears the set-id bits, and the mode puts them back.
    if (!WriteAll(fd, bytes)) return fail("cannot write ", errno);
    KeepOwner(fd, path, wanted);
    if (disk.Fchmod(fd, wanted.mode) != 0) return fail("cannot set the permissions of ", errno);
    if (!options.regenerable && disk.Fsync(fd) != 0) return fail("cannot flush ", errno);
    if (disk.Close(fd) != 0) {
        const int err = errno;
        (void)disk.Unlink(temp);  // as in fail(): the write's own failure is the one told
        SetError(error, "cannot write " + path + ": " + Reason(err));
        return false;
    }
    if (disk.Rename(temp, finalName) != 0) {
        const int err = errno;
        (void)disk.Unlink(temp);  // as in fail(): the rename's own failure is the one told
        SetError(error, "cannot replace " + path + ": " + Reason(err));
        return false;
    }
    if (!options.regenerable && disk.SyncDirectory(held) != 0) {
        Note(path + " was written, but its directory " + dir + " could not be flushed to the disk (" + Reason(errno) +
             "): a power cut now could bring back the old file.");
    }
    return true;
}

// Unlike WriteTarget this checks no owners and reports no error, so its answer is no permission to
// write there. An unreadable link gives the original `path`.
std::string FinalLinkTarget(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path current(path);
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec)) || ec) return current.string();
        const fs::path text = fs::read_symlink(current, ec);
        if (ec) return path;
        current = text.is_absolute() ? text : current.parent_path() / text;
    }
    return path;
}

void RemoveLeftoverTemporaries(const std::string& path, std::chrono::seconds minimumAge, const std::string& infix) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string name = target.filename().string();
    std::error_code ec;
    // With an age of one hour at 12:00 the limit is 11:00: a file changed at 11:30 stays, one
    // changed at 10:59 goes.
    const auto newest = fs::file_time_type::clock::now() - minimumAge;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsTemporaryOf(it->path().filename().string(), name, infix)) continue;
        // Kept apart from `ec`, which ends the loop: trouble with one file only skips that file.
        std::error_code statError;
        if (!it->is_regular_file(statError) || statError) continue;
        const auto changed = fs::last_write_time(it->path(), statError);
        if (statError || changed > newest) continue;
        fs::remove(it->path(), statError);
    }
}

namespace {

// Opens `path` to read it, without blocking or following a stranger's link: Ok with `fd` open.
ReadResult OpenToRead(const std::string& path, int& fd, struct stat& info, std::string* error) {
    switch (OpenFileSafely(path, O_RDONLY, fd, error, &info)) {
        case SafeOpenResult::Ok: return ReadResult::Ok;
        case SafeOpenResult::Missing: return ReadResult::Missing;
        case SafeOpenResult::Refused: break;
    }
    return ReadResult::Unreadable;
}

// Reads `fd` to its end, or until `most` bytes stand in `bytes`, and closes it. A read error
// leaves `bytes` empty and says why.
ReadResult ReadUpTo(int fd, const std::string& path, size_t most, std::string& bytes, std::string* error) {
    bytes.clear();
    char buffer[8192];
    while (bytes.size() < most) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, most - bytes.size()));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            bytes.clear();
            SetError(error, "cannot read " + path + ": " + Reason(err));
            return ReadResult::Unreadable;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, std::string& bytes, std::string* error, size_t limit) {
    bytes.clear();
    int fd = -1;
    struct stat info {};
    if (const ReadResult opened = OpenToRead(path, fd, info, error); opened != ReadResult::Ok) return opened;
    const auto tooLarge = [&](unsigned long long size) {
        bytes.clear();
        SetError(error, path + " is " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) +
                            " such a file can have; it was not read");
        return ReadResult::TooLarge;
    };
    // The size is judged before anything is read: a sparse file of a stranger's, hundreds of
    // megabytes long, costs one look at its size and not its length in memory.
    if (static_cast<unsigned long long>(info.st_size) > limit) {
        ::close(fd);
        return tooLarge(static_cast<unsigned long long>(info.st_size));
    }
    // A file that grows while it is read is cut off one byte past what it may hold.
    const size_t most = limit == std::numeric_limits<size_t>::max() ? limit : limit + 1;
    const ReadResult read = ReadUpTo(fd, path, most, bytes, error);
    if (read == ReadResult::Ok && bytes.size() > limit) return tooLarge(bytes.size());
    return read;
}

ReadResult ReadFileHead(const std::string& path, std::string& bytes, std::string* error, size_t most, size_t* size) {
    bytes.clear();
    int fd = -1;
    struct stat info {};
    if (const ReadResult opened = OpenToRead(path, fd, info, error); opened != ReadResult::Ok) return opened;
    const ReadResult read = ReadUpTo(fd, path, most, bytes, error);
    if (read == ReadResult::Ok && size) *size = std::max(bytes.size(), static_cast<size_t>(info.st_size));
    return read;
}

bool CanWriteFile(const std::string& path, size_t size, std::string* obstacle) {
    if (path.empty()) return Refuse(obstacle, "no file is named");
    std::string target;
    if (!WriteTarget(path, &target, obstacle)) return false;
    std::string refused;
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return Refuse(obstacle, target + (S_ISDIR(info.st_mode) ? " is a directory" : " is not a plain file"));
    }
    std::string parent = std::filesystem::path(target).parent_path().string();
    if (parent.empty()) parent = ".";
    // The directory as a write enters it: one swapped for a stranger's link stops the write.
    if (::stat(parent.c_str(), &info) == 0) {
        const int held = OpenDirectorySafely(parent, &refused);
        if (held < 0 && !refused.empty()) return Refuse(obstacle, refused);
        if (held >= 0) ::close(held);
    }
    if (::stat(parent.c_str(), &info) != 0) return Refuse(obstacle, "the directory " + parent + " does not exist");
    if (!S_ISDIR(info.st_mode)) return Refuse(obstacle, parent + " is not a directory");
    // The new text goes into a temporary file beside the old one, so the directory must take
    // new files, and the disk must hold the new file while the old one still stands.
    if (::access(parent.c_str(), W_OK | X_OK) != 0) {
        return Refuse(obstacle, "the directory " + parent + " cannot be written (" + std::strerror(errno) + ")");
    }
    struct statvfs disk {};
    if (::statvfs(parent.c_str(), &disk) == 0) {
        // The new file takes whole blocks; nothing else is needed while the old one stands.
        const unsigned long long block = disk.f_frsize > 0 ? disk.f_frsize : 4096;
        const unsigned long long needed = (size + block - 1) / block * block;
        if (static_cast<unsigned long long>(disk.f_bavail) * block < needed) {
            return Refuse(obstacle, "the disk of " + parent + " is full");
        }
        if (disk.f_files > 0 && disk.f_favail == 0)
            return Refuse(obstacle, "the disk of " + parent + " has no inodes left");
    }
    return true;
}

}  // namespace common
