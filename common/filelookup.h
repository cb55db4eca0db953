// common/filelookup.h — files found by name as DOS finds them: without regard to ASCII case,
// with "*" and "?" in the last part of the name; and a directory's path made ready for a name.
#pragma once
#include <string>
#include <string_view>

namespace common {

// The real path of the one file matching `name` without regard to case (the exact name wins,
// else the first match in byte order), or empty when there is none. Directories never match: a
// directory VEXLO.CFG/ beside a file vexlo.cfg means the file.
std::string ResolveFileName(std::string_view name);

// The path with "/" at its end, appended when missing: a directory ready for a file's name.
std::string AddBackslash(std::string_view path);

}  // namespace common
