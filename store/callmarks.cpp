// store/callmarks.cpp — marks of the calls in progress, one small file per node.
#include "store/callmarks.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/atomicfile.h"
#include "formats/playerfile.h"

namespace game {
namespace {

std::string& OwnMark() {
    static std::string path;
    return path;
}

// Field 22 of /proc/PID/stat: when the process started. A pid the system gave to another
// process since has another start time, so a stale mark is never taken for a live call.
unsigned long long StartTimeOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int n = 3; n <= 22 && fields >> field; ++n) {
        if (n == 22) return std::stoull(field);
    }
    return 0;
}

bool IsAlive(const CallMark& mark) {
    if (mark.pid <= 0) return false;
    if (::kill(mark.pid, 0) != 0 && errno != EPERM) return false;
    return StartTimeOf(mark.pid) == mark.startTime;
}

// A node number as a file name: its digits only, "0" when it has none.
std::string NodeName(const std::string& node) {
    std::string digits;
    for (char c : node) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits.empty() ? std::string("0") : digits;
}

bool ReadMark(const std::string& path, CallMark& mark) {
    std::string bytes;
    if (ReadWholeFile(path, bytes, nullptr) != ReadResult::Ok) return false;
    std::istringstream in(bytes);
    std::string first;
    if (!std::getline(in, first) || !std::getline(in, mark.node) || !std::getline(in, mark.name)) return false;
    std::istringstream numbers(first);
    long long pid = 0;
    if (!(numbers >> pid >> mark.startTime)) return false;
    mark.pid = static_cast<pid_t>(pid);
    mark.path = path;
    return true;
}

}  // namespace

bool MarkCall(const std::string& node, const std::string& name, std::string* error) {
    const pid_t self = ::getpid();
    const std::string path = kCallMarkPrefix + NodeName(node);
    const std::string text = std::to_string(self) + " " + std::to_string(StartTimeOf(self)) + "\n" + NodeName(node) +
                             "\n" + WithoutPadding(name) + "\n";
    if (!WriteFileAtomically(path, text, error)) return false;
    OwnMark() = std::filesystem::absolute(path).string();
    return true;
}

void ClearCallMark() {
    if (OwnMark().empty()) return;
    CallMark mark;
    // Another call on the same node may have marked it since; that mark is not ours to clear.
    if (ReadMark(OwnMark(), mark) && mark.pid == ::getpid()) ::unlink(OwnMark().c_str());
    OwnMark().clear();
}

std::vector<CallMark> CallsInProgress() {
    namespace fs = std::filesystem;
    std::vector<CallMark> calls;
    std::error_code ec;
    const std::string prefix = kCallMarkPrefix;
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.find_first_not_of("0123456789", prefix.size()) != std::string::npos) continue;
        CallMark mark;
        if (!ReadMark(name, mark)) continue;
        if (IsAlive(mark)) {
            calls.push_back(mark);
        } else {
            std::error_code removeError;
            fs::remove(name, removeError);
        }
    }
    std::sort(calls.begin(), calls.end(),
              [](const CallMark& a, const CallMark& b) { return std::stoul(a.node) < std::stoul(b.node); });
    return calls;
}

const CallMark* CallOf(const std::vector<CallMark>& calls, const std::string& name) {
    const std::string wanted = WithoutPadding(name);
    for (const CallMark& call : calls) {
        if (call.name == wanted) return &call;
    }
    return nullptr;
}

}  // namespace game
