// tools/bench/door/bench_door.cpp — a minimal door built from the kit alone, for the echo-latency
// benchmark: it opens the kit as the game does (same texts and settings that matter) and reads
// lines with DoorReadLine for ever, so every key the caller types is echoed by the kit's own
// input path. It takes vexlo's command line (drop file, --io, ...).
#include <iostream>

#include "doorkit/cli.h"
#include "doorkit/doorkit.h"
#include "doorkit/platform/host.h"
#include "doorkit/platform/platform.h"

int main(int argc, char** argv) {
    doorkit::DoorOptions options;
    switch (doorkit::ParseDoorOptions(argc, argv, options, std::cout, std::cerr)) {
    case doorkit::ParseOutcome::kExitSuccess: return 0;
    case doorkit::ParseOutcome::kExitFailure: return 2;
    case doorkit::ParseOutcome::kRun: break;
    }
    doorkit::InstallSignalHandlers();
    int status = 0;
    try {
        doorkit::ReadDropFile(options.dropFile);
        std::string error;
        if (!doorkit::InstallPlatform(options, doorkit::callerInfo, &error)) {
            std::cerr << "bench door: " << error << "\n";
            return 1;
        }
        doorkit::DoorTexts texts{};
        doorkit::DoorSettings settings{};
        const int16_t values[21] = {0, 55, 15, 600, 18, 72, 23, 1, 31, 1, 0, 5, 1, 0, 1, 0, 0, 1, 42, 1, 1};
        for (int i = 0; i <= 20; ++i) settings[i] = values[i];
        texts[7] = "\r\n\r\n**** Warning - User inactivity timeout in 30 seconds.";
        texts[8] = "\r\n**** User inactivity timeout, Hanging Up...";
        texts[14] = " Hanging Up...";
        texts[15] = "No Carrier, Communication Lost.";
        texts[17] = "  Returning to BBS...";
        texts[18] = "Exceeded  ";
        texts[19] = "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n";
        texts[24] = std::string(80, ' ');
        texts[25] = " Paused   ";
        texts[30] = doorkit::callerInfo.userName;
        texts[32] = doorkit::callerInfo.connectSpeed;
        texts[33] = doorkit::callerInfo.commPort;
        texts[34] = doorkit::callerInfo.emulation;
        texts[35] = doorkit::callerInfo.minutesLeft;
        texts[36] = "Local Mode";
        texts[37] = " min. ";
        doorkit::DoorOpen(texts, settings, 0);
        for (;;) doorkit::DoorReadLine("> ", 15, 0, 70);
    } catch (const doorkit::DoorExitSignal& exit) {
        status = exit.status;
    }
    doorkit::ThePlatform().console.reset();
    doorkit::ThePlatform().channel.reset();
    return status;
}
