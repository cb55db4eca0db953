// fuzz/support.h — what the fuzz targets share: a scratch door directory of their own (each
// process gets one and works in it, so the readers find their files as the door finds them in
// the current directory), a file written there from the input, a console that takes the sysop's
// notes quietly, and a check that stops the run loudly when an invariant breaks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzzsupport {

// Makes the scratch directory the current directory (once) and puts a silent console in place.
void EnterScratchDir();
// Writes `bytes` to `name` in the scratch directory, replacing what was there.
void WriteScratchFile(const std::string& name, std::string_view bytes);
// Removes every file of the scratch directory, so one input's files never meet the next's.
void ClearScratchDir();

inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Aborts with the message: a broken invariant is a finding like a crash.
[[noreturn]] void Broken(const char* what);
inline void Require(bool ok, const char* what) {
    if (!ok) Broken(what);
}

}  // namespace fuzzsupport
