// doorkit/dropfile.cpp — STUB: local mode only. Replaced by the drop-file reader.
#include "doorkit/doorkit.h"

namespace doorkit {

void ReadDropFile(std::string_view) {
    callerInfo.dropFileKind = 0;
    callerInfo.userName = "Unknown";
    callerInfo.connectSpeed = "0 BAUD,N,8,1";
    callerInfo.commPort = "0";
    callerInfo.emulation = "1";
    callerInfo.minutesLeft = "20";
}
std::vector<std::string> SplitText(std::string_view, int, char) { return {}; }

}  // namespace doorkit
