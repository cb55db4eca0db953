// fuzz/targets/config_game.cpp — VEXLO.CFG as the game reads it.
#include <cstdint>

#include "fuzz/support.h"
#include "formats/config.h"

// Stores the input as the scratch VEXLO.CFG; the read must then end in success or a message, not
// both.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::WriteScratchFile("VEXLO.CFG", fuzzsupport::AsText(data, size));
    formats::Config config;
    // Fresh for each input, so text found here comes from this read.
    std::string error;
    if (formats::ReadConfigFile(fuzzsupport::ScratchDir(), config, &error)) {
        fuzzsupport::Require(error.empty(), "no message when the file is read");
    } else {
        fuzzsupport::Require(!error.empty(), "a refused file comes with a message");
    }
    return 0;
}
