// fuzz/targets/doorini.cpp — VEXLO.INI as the door reads it.
#include <cstdint>
#include <string>

#include "formats/doorini.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const formats::DoorIni ini = formats::ParseDoorIni(fuzzsupport::AsText(data, size), "VEXLO.INI");
    // Whatever the file holds, every key read back is one the door knows.
    for (const formats::IniEntry& entry : ini.entries) {
        bool known = false;
        for (const formats::IniKey& key : formats::KnownIniKeys()) {
            known = known || (entry.section == key.section && entry.key == key.key);
        }
        fuzzsupport::Require(known, "only known keys are kept");
    }
    return 0;
}
