// lettergen/main.cpp — vexldat, the letter generator the game starts at its monthly
// maintenance: reads the letter set from VEXLO.CFG, draws 31 days of letters and writes
// VEXLO.DAT whole, all in the door directory (the current one, or --dir DIR).
//
// On a terminal it shows the day it is working on (row 4, column 4, each day over the last).
// At the end it prints one summary line with the seed, below the progress on a terminal and
// alone when its output goes elsewhere (a pipe, a log, /dev/null), so the sysop or a BBS log
// records how to repeat the month. Errors go to stderr
// with exit status 1; bad flags print the usage line with exit status 2.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "lettergen/genconfig.h"
#include "lettergen/generator.h"
#include "formats/letterfile.h"
#include "common/dirowner.h"
#include "common/textnumber.h"
#include "common/version.h"

namespace {

const std::string kVersion = std::string("vexldat ") + common::kVersion;
constexpr const char* kUsage = "usage: vexldat [--seed N] [--letter-set N] [--dir DIR] [--help] [--version]";
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct Options {
    std::optional<std::uint64_t> seed;
    std::string dir;
    std::optional<int> letterSet;  // overrides line 9: a league plays one set on every board
};

// The progress lines, in plain ANSI cursor positioning since vexldat uses nothing of the door
// kit.
class Progress {
public:
    explicit Progress(bool onTerminal) : onTerminal_(onTerminal) {}

    void Start() {
        if (onTerminal_) std::cout << "\x1b[2J\x1b[H" << std::flush;
    }
    void Day(int day) {
        if (!onTerminal_) return;
        std::cout << "\x1b[4;4HGenerating letters for Day " << day << "\x1b[K" << std::flush;
    }
    // Leaves the cursor below the progress line so what follows does not overwrite it.
    void Finish() {
        if (onTerminal_) std::cout << "\x1b[6;1H" << std::flush;
    }

private:
    bool onTerminal_;
};

int Fail(const std::string& message) {
    std::cerr << "vexldat: " << message << '\n';
    return kExitFailure;
}

int Run(const Options& options) {
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) {
        return Fail("cannot change into the door directory " + options.dir + ": " + std::strerror(errno));
    }
    // As root (the sysop's shell), the letters are written as the door directory's owner: a link
    // of that user's at VEXLO.DAT must not reach a file of root's, and the letter file stays
    // theirs for the next call.
    const common::OwnerSwitch owner = common::TakeDirectoryOwner(".");
    if (!owner.ok)
        return Fail(common::OwnerSwitchFailure(owner, "the owner of the door directory") + "; no letter file written");
    if (owner.switched) {
        std::cerr << "vexldat: run as root; working as " << owner.owner
                  << ", the owner of the door directory, so its files stay theirs\n";
    }
    std::vector<std::string> config;
    std::string error;
    // The configuration is read whole before the letter file is touched.
    if (lettergen::ReadConfigLines(".", config, &error) != lettergen::ConfigStatus::Ok) {
        return Fail(error + "; no letter file written");
    }
    int letterSet = options.letterSet.value_or(formats::LetterSetFromLine(config[lettergen::kLetterSetLine - 1]));
    std::uint64_t seed = options.seed.value_or(lettergen::SeedFromClock());

    Progress progress(isatty(STDOUT_FILENO) == 1);
    progress.Start();
    lettergen::SeededUniform source(seed);
    formats::DayLines lines =
        lettergen::GenerateLetterFile(lettergen::LoadLetterSet(letterSet), source, [&](int day) { progress.Day(day); });
    progress.Finish();

    const std::string target = formats::LetterFilePathIn(".");
    if (!formats::WriteLetterFileAtomic(target, lines, &error)) {
        return Fail("the letter file was not written: " + error);
    }
    std::cout << "vexldat: wrote " << target << ", " << formats::kDays << " days, letter set " << letterSet << ", seed "
              << seed << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit or quota then fails the write, which is reported and leaves the old
    // letter file, instead of killing the program half-way with no word.
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app("Draws the month's letters for VEXLO into VEXLO.DAT in the door directory.", "vexldat");
    // The seed and the letter set are taken as text and read as digits only: CLI11 would wrap
    // "-1" and saturate an overlong number silently.
    std::string seedText;
    Options options;
    CLI::Option* seedOption =
        app.add_option("--seed", seedText, "seed for the draws, to repeat a month exactly")->type_name("N");
    app.add_option("--dir", options.dir,
                   "the door directory, entered before anything is read (default: the current one)")
        ->type_name("DIR")
        ->check([](const std::string& dir) {
            return dir.empty() ? std::string("--dir needs the door directory") : std::string();
        });
    std::string letterSetText;
    CLI::Option* letterSetOption =
        app.add_option("--letter-set", letterSetText, "letter set 1 to 5, instead of line 9 of VEXLO.CFG")
            ->type_name("N");
    app.set_version_flag("--version", kVersion);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
        std::cerr << "vexldat: " << e.what() << '\n' << kUsage << '\n';
        return kExitUsage;
    }
    if (seedOption->count() > 0) {
        options.seed = common::DigitsNumber(seedText);
        if (!options.seed) {
            std::cerr << "vexldat: --seed takes a whole number from 0 to " << std::numeric_limits<std::uint64_t>::max()
                      << '\n'
                      << kUsage << '\n';
            return kExitUsage;
        }
    }
    if (letterSetOption->count() > 0) {
        const auto set = common::DigitsNumber(letterSetText);
        if (!set || *set < 1 || *set > static_cast<std::uint64_t>(lettergen::kLetterSets)) {
            std::cerr << "vexldat: --letter-set takes a whole number from 1 to " << lettergen::kLetterSets << '\n'
                      << kUsage << '\n';
            return kExitUsage;
        }
        options.letterSet = static_cast<int>(*set);
    }
    return Run(options);
}
