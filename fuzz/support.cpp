// fuzz/support.cpp — the fuzz targets' scratch directory and silent console.
#include "fuzz/support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "doorkit/platform/platform.h"
#include "doorkit/screen.h"

namespace fuzzsupport {
namespace {

namespace fs = std::filesystem;

// The sysop's notes (a short player file, a missing dictionary file) are part of what the
// readers do; printing each of them would slow the run down to the terminal's pace.
class SilentConsole : public doorkit::Console {
public:
    void Present(const doorkit::ScreenBuffer&) override {}
    std::optional<doorkit::LocalKey> PeekKey() override { return std::nullopt; }
    void DropKey() override {}
    void Bell() override {}
    void Suspend() override {}
    void Resume() override {}
    int PollFd() const override { return -1; }
    void Message(std::string_view) override {}
};

// Stays empty until ScratchDir() makes the directory. RemoveScratch reads this and not the static
// `path`, which finishes construction after the handler is registered and so is destroyed before
// the handler runs.
fs::path scratch;

void RemoveScratch() {
    std::error_code ec;
    if (!scratch.empty()) fs::remove_all(scratch, ec);
}

}  // namespace

const std::string& ScratchDir() {
    static const std::string path = [] {
        // mkdtemp overwrites the six X's in place, so the pattern must be a writable string;
        // afterwards it holds the real name.
        std::string pattern = (fs::temp_directory_path() / "vexlo-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) Broken("cannot make a scratch directory");
        // Made absolute because InScratchDir changes the current directory, which would break a
        // relative temporary path.
        scratch = fs::absolute(pattern);
        std::atexit(RemoveScratch);
        doorkit::ThePlatform().console = std::make_unique<SilentConsole>();
        return scratch.string();
    }();
    return path;
}

std::string ScratchPath(const std::string& name) { return (fs::path(ScratchDir()) / name).string(); }

void WriteScratchFile(const std::string& name, std::string_view bytes) {
    std::ofstream out(ScratchPath(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Broken("cannot write a scratch file");
}

// The old directory is kept as an open descriptor, taken before chdir, so the destructor can
// return with fchdir without needing its path.
InScratchDir::InScratchDir() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (previous_ < 0 || chdir(ScratchDir().c_str()) != 0) Broken("cannot enter the scratch directory");
}

InScratchDir::~InScratchDir() {
    if (fchdir(previous_) != 0) Broken("cannot go back from the scratch directory");
    close(previous_);
}

// Empties the directory but keeps it, since ScratchDir() creates it only once per process.
void ClearScratchDir() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(ScratchDir(), ec)) fs::remove_all(entry.path(), ec);
}

// abort skips the atexit handlers, so the scratch directory and the failing input's files stay on
// disk.
void Broken(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

}  // namespace fuzzsupport
