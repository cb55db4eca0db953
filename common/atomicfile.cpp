// common/atomicfile.cpp — temporary file, fsync, rename.
#include "common/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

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
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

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

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

namespace {

bool WriteWithMode(const std::string& path, const std::string& bytes, std::string* error, int fixedMode) {
    const std::filesystem::path target(path);
    std::string dir = target.parent_path().string();
    if (dir.empty()) dir.push_back('.');

    std::string temp = dir;
    temp += '/';
    temp += target.filename().string();
    temp += ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        SetError(error, "cannot create a file in " + dir + ": " + Reason(errno));
        return false;
    }
    struct stat old {};
    const mode_t mode = fixedMode >= 0                          ? static_cast<mode_t>(fixedMode)
                        : ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777)
                                                            : ModeForNewFile();
    ::fchmod(fd, mode);

    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeErr = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        SetError(error, "cannot write " + path + ": " + Reason(written ? errno : writeErr));
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        SetError(error, "cannot replace " + path + ": " + Reason(err));
        return false;
    }
    SyncDirectory(dir);
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
    return WriteWithMode(path, bytes, error, -1);
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error, unsigned mode) {
    return WriteWithMode(path, bytes, error, static_cast<int>(mode & 07777));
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

void RemoveLeftoverTemporaries(const std::string& path, std::chrono::seconds minimumAge,
                               const std::string& infix) {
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

}  // namespace game
