// common/atomicfile.h — whole-file reads and writes for the door's own files. A write goes to a
// temporary file beside the target, is flushed to the disk and then renamed over the target, so
// a reader (another node, the BBS showing a bulletin) sees the old file or the new one, never a
// half-written one, and a crash mid-write leaves the old file as it was.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace common {

// Writes `bytes` as the file `path`. The new file keeps the owner, group and permission bits of
// the one it replaces (a sysop who gave a page to the web server's group keeps it so); when the
// process may not set the owner or group, the file is written all the same and a note says so.
// A file that did not exist takes those of `attributesFrom` when that names a file (a backup
// takes its original's), else 0666 less the umask, and in a setgid directory the directory's
// group. False with a reason when the directory is missing or not writable, the disk is full, a
// file-size limit or quota is reached, or a link may not be followed (see WriteTarget); the old
// file is then untouched and no temporary file is left. Once the new file is in place, a
// directory that cannot be synced is a note, not a failure: the file is written.
struct WriteOptions {
    std::string attributesFrom;        // a new file takes this file's owner, group and mode
    std::string temporaryInfix = ".";  // the temporary is the name, this, six characters
    // A file made afresh from the player file at every save (a bulletin, a web file): still
    // replaced whole by a rename, so a reader never sees half of it, but not flushed to the disk
    // first. A power cut may cost its last version, which the next save writes again; the saves
    // of a busy board spend their time under the lock on the player file's flushes alone.
    bool regenerable = false;
    // From 0: the file gets exactly this mode whatever the umask, new or replacing one, and
    // keeps no owner or group of an old one: for files another program in the directory's
    // group must read or remove, such as an FTN mailer's (the group is the directory's when it
    // is setgid; a default ACL's named entries keep their rights up to the group bits).
    int mode = -1;
};
[[nodiscard]] bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error,
                                       const WriteOptions& options = {});

// Where a write of `path` lands: `path` itself, or when it is a symbolic link the end of its
// chain, but only when every link of the chain and the file at its end belong to the user this
// process runs as or to the owner of the directory the link lies in (the kernel's
// protected_symlinks rule: a link laid by someone else who may write the directory must not
// steer the door's writes into a file of the door's user, or of root's). False, with `why`, when
// a link may not be followed.
[[nodiscard]] bool WriteTarget(const std::string& path, std::string* target, std::string* why);

// Where notes about writes go (an owner that could not be kept, a directory that could not be
// synced). The door sends them to the sysop; without a sink they go to stderr.
void SetFileNoteSink(std::function<void(const std::string&)> sink);
// Sends `text` where those notes go.
void FileNote(const std::string& text);

// The file a chain of symbolic links at `path` ends in (each link's text taken from the
// directory it lies in), or `path` itself when it is no link. The end need not exist yet. A
// chain that goes round or runs too long gives `path`.
std::string FinalLinkTarget(const std::string& path);

// Removes what writers of `path` left behind when they were killed between making their
// temporary file and renaming it: files beside `path` named like their temporaries (the file
// name, `infix`, six letters or digits; WriteFileAtomically's infix is ".",
// vexldat's ".tmp") and last changed at least `minimumAge` ago. Without an age, call it only
// under the lock that every writer of `path` holds, when no temporary can be in use. Files it
// cannot remove stay; nothing is reported.
void RemoveLeftoverTemporaries(const std::string& path, std::chrono::seconds minimumAge,
                               const std::string& infix = ".");

enum class ReadResult { Ok, Missing, Unreadable, TooLarge };
// Reads the whole file, opened as common/safeopen.h opens it (no FIFO, device or directory, no
// stranger's link). Missing: no such file; Unreadable: it exists but cannot be read (no
// permission, not a plain file, an I/O error); TooLarge: larger than `limit` bytes, told after
// reading at most `limit` + 1 of them; `error` then says why.
[[nodiscard]] ReadResult ReadWholeFile(const std::string& path, std::string& bytes, std::string* error,
                                       size_t limit = 16u * 1024 * 1024);
// Reads at most the first `most` bytes of the file, opened as ReadWholeFile opens it, and gives
// the file's whole size in `size`: for a format of fixed length whose tail is never read.
[[nodiscard]] ReadResult ReadFileHead(const std::string& path, std::string& bytes, std::string* error, size_t most,
                                      size_t* size);

// Whether WriteFileAtomically could write `size` bytes at `path` (followed through its links),
// looked at without writing anything; false, with `obstacle`, for no name, a directory or device
// where the file goes, a missing or read-only directory, a full disk, no inodes left.
// `vexlo check` and the door ask the same question, so they name the same reason.
[[nodiscard]] bool CanWriteFile(const std::string& path, size_t size, std::string* obstacle);

}  // namespace common
