// doorkit/fileexists.cpp — STUB: exact names only. Replaced by the case-insensitive lookup.
#include <filesystem>

#include "doorkit/doorkit.h"

namespace doorkit {

int FileExists(std::string_view name) { return std::filesystem::exists(std::string(name)) ? 1 : 0; }
std::string ResolveFileName(std::string_view name) {
    return FileExists(name) ? std::string(name) : std::string();
}

}  // namespace doorkit
