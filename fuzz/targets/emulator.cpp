// fuzz/targets/emulator.cpp — the local screen's ANSI and AVATAR interpreter. The first four
// bytes set the window (left, top, right, bottom, each any value: out-of-range windows fall
// back to the whole screen), the fifth whether AVATAR is on and where the bytes are split into
// two writes (a line delivers arbitrary chunks); the rest is what the door sends. The cursor
// never leaves the screen.
#include <cstdint>

#include "doorkit/emulator.h"
#include "doorkit/screen.h"
#include "fuzz/support.h"

namespace {

void RequireCursorOnScreen() {
    const int row = doorkit::EmulatorRow();
    const int col = doorkit::EmulatorCol();
    fuzzsupport::Require(row >= 1 && row <= doorkit::kScreenRows && col >= 1 && col <= doorkit::kScreenCols,
                         "the cursor stays on the screen");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    doorkit::LocalScreen().Clear();
    doorkit::EmulatorReset(data[0] % 90, data[1] % 30, data[2] % 90, data[3] % 30);
    doorkit::EmulatorSetAvatar((data[4] & 1) != 0);
    const std::string_view bytes = fuzzsupport::AsText(data + 5, size - 5);
    const size_t split = bytes.empty() ? 0 : (data[4] >> 1) % (bytes.size() + 1);
    doorkit::EmulatorWrite(bytes.substr(0, split));
    RequireCursorOnScreen();
    doorkit::EmulatorWrite(bytes.substr(split));
    RequireCursorOnScreen();
    return 0;
}
