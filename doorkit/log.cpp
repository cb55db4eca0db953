// doorkit/log.cpp — the call log: each event is one write() of one whole line on a file opened
// for appending, so several nodes can share one log without tearing each other's lines.
#include "doorkit/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

#include "doorkit/kitstate.h"

namespace doorkit {
namespace {

int logFd = -1;
bool logVerbose = false;
constexpr int kMaxDropFileLines = 200;

std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) shown.push_back(static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c);
    return shown;
}

std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::string stamp = text;
    stamp += " vexlo[" + std::to_string(getpid()) + "]";
    if (!callerInfo.nodeNumber.empty()) stamp += " node " + Printable(callerInfo.nodeNumber);
    return stamp;
}

}  // namespace

bool OpenDoorLog(const std::string& path, bool verbose, std::string* error) {
    CloseDoorLog();
    logFd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (logFd < 0) {
        if (error) *error = "cannot open the log " + path + ": " + std::strerror(errno);
        return false;
    }
    logVerbose = verbose;
    return true;
}

void CloseDoorLog() {
    if (logFd >= 0) close(logFd);
    logFd = -1;
    logVerbose = false;
}

bool DoorLogOpen() { return logFd >= 0; }
bool DoorLogVerbose() { return logFd >= 0 && logVerbose; }

void DoorLog(std::string_view event) {
    if (logFd < 0) return;
    const std::string line = Stamp() + ": " + Printable(event) + "\n";
    // One write per line; a short write on a regular file only happens when the disk is full.
    [[maybe_unused]] const ssize_t written = write(logFd, line.data(), line.size());
}

void DoorLogDropFile(const std::string& path) {
    if (!DoorLogVerbose() || path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        DoorLog("drop file " + path + ": cannot be read");
        return;
    }
    std::string line;
    int number = 0;
    while (number < kMaxDropFileLines && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        DoorLog("drop file line " + std::to_string(++number) + ": " + line);
    }
}

}  // namespace doorkit
