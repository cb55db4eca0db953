// doorkit/platform/connect.h — the door dials the BBS: some BBSes (ENiGMA½'s socket doors)
// listen on a TCP port for the door to connect to, instead of handing it a line.
#pragma once
#include <string>

namespace doorkit {

// Connects to HOST:PORT (a name or a numeric address; every address the name has is tried in
// turn) within a few seconds and returns the connected socket, close-on-exec. On failure says
// why in `error` and returns -1.
[[nodiscard]] int ConnectToBbs(const std::string& host, const std::string& port, std::string* error);

}  // namespace doorkit
