// common/safeopen.h — opening the door's files and directories where other users of the machine
// may write too (a door directory the sysop made 2775 for the BBS's group, a web directory of the
// web server's group). Everything the door reads or replaces there is opened as trusted daemons
// open files in a shared directory: each directory of the path is entered by its descriptor, a
// link is followed only when someone the door trusts laid it, and the file is opened without
// blocking and looked at through its descriptor before it is used, so neither a FIFO nor a device
// at a file's name can freeze a call that holds the lock, and a directory swapped for a link
// cannot steer a write.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace common {

// The owner of the door directory (the working directory of a call and of every sysop command).
uid_t DoorDirectoryOwner();
// Root, the user this process runs as and the door directory's owner: the only ones whose links
// are followed and whose directories are written into. Anyone else who may write a directory the
// door uses could otherwise point the door's writes at a file of the door's user or of root's.
bool TrustedOwner(uid_t uid);

// The user's name, or the number when the system knows no name for it.
std::string OwnerName(uid_t uid);

// Opens the directory `dir` (relative to the working directory, or absolute) for the *at calls,
// walking it one component at a time: a component that is a symbolic link is followed only when
// its owner is trusted, and the directory reached must be a real directory owned by a trusted
// owner or by the owner of the directory it lies in (a mailer's spool in the mailer's own
// directory). -1 with `why` otherwise (errno ENOENT when a component is missing).
[[nodiscard]] int OpenDirectorySafely(const std::string& dir, std::string* why);

// Makes the directory `dir` and those above it that are missing (mode `mode`, less the umask),
// walking as OpenDirectorySafely walks, so a link a stranger laid in the way is never followed.
// False with `why` otherwise.
[[nodiscard]] bool MakeDirectoriesSafely(const std::string& dir, mode_t mode, std::string* why);

enum class SafeOpenResult { Ok, Missing, Refused };
// Opens the file `path` for reading (`flags` O_RDONLY) or appending (O_WRONLY | O_APPEND), through
// OpenDirectorySafely for its directory and never following a final link that a user the door
// does not trust laid (the kernel's protected_symlinks rule, applied in every directory). The
// open does not block; the descriptor's file must be a regular file, and one that has other
// names (hard links) only when it belongs to a trusted owner. The descriptor is returned blocking
// again, with `info` (when given) filled from it. Missing: no such file; Refused: `why` says.
[[nodiscard]] SafeOpenResult OpenFileSafely(const std::string& path, int flags, int& fd, std::string* why,
                                            struct stat* info = nullptr);

// What kind of thing `mode` is, for a note: "a FIFO", "a character device", "a directory", ...
std::string KindOf(mode_t mode);

// The directory part of `path` ("." when it has none) and its last component.
std::string DirectoryPart(const std::string& path);
std::string NamePart(const std::string& path);

// The largest file ReadWholeFile reads unless told otherwise: no file of the door's comes near it.
inline constexpr size_t kLargestReadFile = 16u * 1024 * 1024;

}  // namespace common
