// common/atomicfile.h — whole-file reads and writes for the door's own files. A write goes to a
// temporary file beside the target, is flushed to the disk and then renamed over the target, so
// a reader (another node, the BBS showing a bulletin) sees the old file or the new one, never a
// half-written one, and a crash mid-write leaves the old file as it was.
#pragma once
#include <chrono>
#include <string>

namespace game {

// Writes `bytes` as the file `path`. A file that exists keeps its permission bits; a new one
// gets 0666 less the umask. False with a reason when the directory is missing or not writable,
// the disk is full or a file-size limit or quota is reached; the old file is then untouched and
// no temporary file is left. A link at `path` is replaced like a file; see FinalLinkTarget.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);
// The same, but the file gets exactly `mode` whatever the umask, new or replacing one: for files
// another program in the directory's group must read or remove, such as an FTN mailer's. The
// group is the directory's when it is setgid; a default ACL's named entries keep their rights
// up to `mode`'s group bits.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error, unsigned mode);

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

enum class ReadResult { Ok, Missing, Unreadable };
// Reads the whole file. Missing: no such file; Unreadable: it exists but cannot be read (no
// permission, a directory, an I/O error); `error` then says why.
ReadResult ReadWholeFile(const std::string& path, std::string& bytes, std::string* error);

}  // namespace game
