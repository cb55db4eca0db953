// fuzz/support.h — what the fuzz targets share: a scratch directory of their own (one per
// process) for the files the readers read, a console that takes the sysop's notes quietly, and a
// check that stops the run loudly when an invariant breaks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzzsupport {

// The scratch directory's absolute path, made on first use (and removed at exit); a silent
// console is put in place at the same time.
const std::string& ScratchDir();
// `name` inside the scratch directory.
std::string ScratchPath(const std::string& name);
// Writes `bytes` to `name` in the scratch directory, replacing what was there.
void WriteScratchFile(const std::string& name, std::string_view bytes);
// Removes every file of the scratch directory, so one input's files never meet the next's.
void ClearScratchDir();

// For the readers that look in the current directory, as the door does in its door directory:
// the scratch directory is the current one while this lives, and the one before comes back
// after, so the corpus paths libFuzzer and the replay were given stay valid between inputs.
class InScratchDir {
public:
    InScratchDir();
    ~InScratchDir();
    InScratchDir(const InScratchDir&) = delete;
    InScratchDir& operator=(const InScratchDir&) = delete;

private:
    int previous_;
};

inline std::string_view AsText(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// Aborts with the message: a broken invariant is a finding like a crash.
[[noreturn]] void Broken(const char* what);
inline void Require(bool ok, const char* what) {
    if (!ok) Broken(what);
}

}  // namespace fuzzsupport
