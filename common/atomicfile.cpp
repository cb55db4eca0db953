// common/atomicfile.cpp — temporary file, fsync, rename.
#include "common/atomicfile.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/disk.h"

namespace game {
namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// A file-size limit (ulimit -f) or a quota stops a write as a full disk does, and the sysop
// mends it the same way; the system's own words for it ("File too large") do not say so.
std::string Reason(int err) {
    if (err == EFBIG) return std::string(std::strerror(err)) + " (a file-size limit or quota was reached)";
    return std::strerror(err);
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = Disk().Write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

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

std::string UserName(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    return entry ? std::string(entry->pw_name) : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    const group* entry = ::getgrgid(gid);
    return entry ? std::string(entry->gr_name) : std::to_string(gid);
}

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

mode_t ModeForNewFile() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// mkstemp's six characters.
constexpr size_t kTemporarySuffix = 6;

bool IsTemporaryOf(const std::string& name, const std::string& target, const std::string& infix) {
    const size_t stem = target.size() + infix.size();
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

std::string WriteTarget(const std::string& path, std::string* why) {
    namespace fs = std::filesystem;
    const uid_t self = ::geteuid();
    fs::path current(path);
    uid_t doorOwner = self;
    bool first = true;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat link {};
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            if (first) return path;
            // The end of the chain: a file of someone else's is not the door's to replace.
            struct stat end {};
            if (::stat(current.c_str(), &end) == 0 && end.st_uid != self && end.st_uid != doorOwner) {
                SetError(why, path + " is a link to " + current.string() + ", which belongs to " +
                                  UserName(end.st_uid) + ", not to " + UserName(self) +
                                  " or the door directory's owner; nothing was written");
                return {};
            }
            return current.string();
        }
        struct stat dir {};
        const std::string linkDir = DirectoryOf(current.string());
        if (::stat(linkDir.c_str(), &dir) != 0) dir.st_uid = self;
        if (first) doorOwner = dir.st_uid;
        first = false;
        if (link.st_uid != self && link.st_uid != dir.st_uid) {
            SetError(why, current.string() + " is a symbolic link of " + UserName(link.st_uid) +
                              "'s, who is neither the directory's owner nor the user the door runs as (" +
                              UserName(self) + "); it is not followed and nothing was written");
            return {};
        }
        std::error_code ec;
        const fs::path text = fs::read_symlink(current, ec);
        if (ec) {
            SetError(why, "cannot read the link " + current.string() + ": " + ec.message());
            return {};
        }
        current = text.is_absolute() ? text : current.parent_path() / text;
    }
    SetError(why, path + " is a chain of links that goes round");
    return {};
}

void SetFileNoteSink(std::function<void(const std::string&)> sink) { NoteSink() = std::move(sink); }

namespace {

Attributes AttributesToKeep(const std::string& target, const std::string& attributesFrom) {
    Attributes wanted;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 || (!attributesFrom.empty() && ::stat(attributesFrom.c_str(), &old) == 0)) {
        wanted.mode = old.st_mode & 07777;
        wanted.uid = old.st_uid;
        wanted.gid = old.st_gid;
        wanted.known = true;
    } else {
        wanted.mode = ModeForNewFile();
    }
    return wanted;
}

// Gives the temporary file the owner and group of the file it replaces. Only root may give a
// file away; a user may give it any group of his. What cannot be kept is told, and the write
// goes on: the scores matter more than the group.
void KeepOwner(int fd, const std::string& path, const Attributes& wanted) {
    struct stat now {};
    if (!wanted.known || ::fstat(fd, &now) != 0) return;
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
    const std::string target = WriteTarget(path, error);
    if (target.empty()) return false;
    const std::string dir = DirectoryOf(target);
    DiskInterface& disk = Disk();

    std::string temp =
        dir + "/" + std::filesystem::path(target).filename().string() + options.temporaryInfix + "XXXXXX";
    const int fd = disk.MakeTemporary(temp);
    if (fd < 0) {
        SetError(error, "cannot create a file in " + dir + ": " + Reason(errno));
        return false;
    }
    auto fail = [&](const std::string& what, int err) {
        disk.Close(fd);
        disk.Unlink(temp);
        SetError(error, what + path + ": " + Reason(err));
        return false;
    };
    Attributes wanted = options.mode >= 0 ? Attributes{} : AttributesToKeep(target, options.attributesFrom);
    if (options.mode >= 0) wanted.mode = static_cast<mode_t>(options.mode & 07777);
    // The owner first: a change of owner clears the set-id bits that the mode then puts back.
    KeepOwner(fd, path, wanted);
    if (disk.Fchmod(fd, wanted.mode) != 0) return fail("cannot set the permissions of ", errno);
    if (!WriteAll(fd, bytes)) return fail("cannot write ", errno);
    if (!options.regenerable && disk.Fsync(fd) != 0) return fail("cannot flush ", errno);
    if (disk.Close(fd) != 0) {
        const int err = errno;
        disk.Unlink(temp);
        SetError(error, "cannot write " + path + ": " + Reason(err));
        return false;
    }
    if (disk.Rename(temp, target) != 0) {
        const int err = errno;
        disk.Unlink(temp);
        SetError(error, "cannot replace " + path + ": " + Reason(err));
        return false;
    }
    if (!options.regenerable && disk.SyncDirectory(dir) != 0) {
        Note(path + " was written, but its directory " + dir + " could not be flushed to the disk (" + Reason(errno) +
             "): a power cut now could bring back the old file.");
    }
    return true;
}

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
    const auto newest = fs::file_time_type::clock::now() - minimumAge;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsTemporaryOf(it->path().filename().string(), name, infix)) continue;
        std::error_code statError;
        if (!it->is_regular_file(statError) || statError) continue;
        const auto changed = fs::last_write_time(it->path(), statError);
        if (statError || changed > newest) continue;
        fs::remove(it->path(), statError);
    }
}

ReadResult ReadWholeFile(const std::string& path, std::string& bytes, std::string* error) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        SetError(error, "cannot open " + path + ": " + Reason(err));
        return err == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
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

std::string WriteObstacle(const std::string& path, size_t size) {
    if (path.empty()) return "no file is named";
    std::string refused;
    const std::string target = WriteTarget(path, &refused);
    if (target.empty()) return refused;
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return target + (S_ISDIR(info.st_mode) ? " is a directory" : " is not a plain file");
    }
    std::string parent = std::filesystem::path(target).parent_path().string();
    if (parent.empty()) parent = ".";
    if (::stat(parent.c_str(), &info) != 0) return "the directory " + parent + " does not exist";
    if (!S_ISDIR(info.st_mode)) return parent + " is not a directory";
    // The new text goes into a temporary file beside the old one, so the directory must take
    // new files, and the disk must hold the new file while the old one still stands.
    if (::access(parent.c_str(), W_OK | X_OK) != 0) {
        return "the directory " + parent + " cannot be written (" + std::strerror(errno) + ")";
    }
    struct statvfs disk {};
    if (::statvfs(parent.c_str(), &disk) == 0) {
        // The new file takes whole blocks; nothing else is needed while the old one stands.
        const unsigned long long block = disk.f_frsize > 0 ? disk.f_frsize : 4096;
        const unsigned long long needed = (size + block - 1) / block * block;
        if (static_cast<unsigned long long>(disk.f_bavail) * block < needed) {
            return "the disk of " + parent + " is full";
        }
        if (disk.f_files > 0 && disk.f_favail == 0) return "the disk of " + parent + " has no inodes left";
    }
    return {};
}

}  // namespace game
