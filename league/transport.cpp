// league/transport.cpp — handing a packet to the boards' mailer.
//
// dir: the packet is written into the outbound directory; whatever the sysop uses carries it.
// bso: the packet is kept in the packets directory and attached for every member in the
// binkley-style outbound the FTN mailer (binkd) serves: a line with its full path in the
// member's flow file <net><node>.flo (four hex digits each; a point's in <net><node>.pnt/
// 0000<point>.flo; another zone's under <outbound>.<zone in three hex digits>). The line has no
// prefix, so the mailer sends the file and leaves it: the same file goes to every member, and
// the next save replaces it. While the flow file is changed the member's busy flag
// <net><node>.bsy is held, as every BSO program does, so the mailer never reads it half-written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/atomicfile.h"
#include "common/falsewarnings.h"
#include "league/league.h"
#include "league/transport.h"

namespace league {
namespace {

namespace fs = std::filesystem;

std::string Hex(int value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// The directory of a member's flow file and the file's base name (without extension).
std::pair<fs::path, std::string> FlowPlace(const Settings& settings, const FtnAddress& member) {
    fs::path dir = settings.outbound;
    if (member.zone != settings.board.zone) {
        // outb -> outb.015 for zone 21, beside the default zone's directory.
        dir = fs::path(settings.outbound).lexically_normal();
        if (!dir.has_filename()) dir = dir.parent_path();
        VEXLO_FALSE_RESTRICT_BEGIN
        dir += "." + Hex(member.zone, 3);
        VEXLO_FALSE_RESTRICT_END
    }
    const std::string netNode = Hex(member.net, 4) + Hex(member.node, 4);
    if (member.point != 0) return {dir / (netNode + ".pnt"), "0000" + Hex(member.point, 4)};
    return {dir, netNode};
}

bool MakeDirectories(const fs::path& dir, std::string* error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec && !fs::is_directory(dir)) {
        *error = "cannot make " + dir.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// The member's busy flag: held while its flow file is changed. A mailer in a session with the
// member holds it too; its sessions take seconds, so the door waits a little.
class BusyFlag {
public:
    explicit BusyFlag(fs::path path) : path_(std::move(path)) {
        for (int attempt = 0; attempt < 30; ++attempt) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                const std::string pid = std::to_string(::getpid()) + "\n";
                (void)!::write(fd, pid.data(), pid.size());
                ::close(fd);
                held_ = true;
                return;
            }
            if (errno != EEXIST) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ~BusyFlag() {
        if (held_) ::unlink(path_.c_str());
    }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;
    bool held() const { return held_; }

private:
    fs::path path_;
    bool held_ = false;
};

// A flow-file line names the packet when its path, after any one-character directive, is it.
bool NamesFile(std::string_view line, const std::string& file) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty() && std::strchr("^#~-@!", line[0])) line.remove_prefix(1);
    return line == file;
}

bool AttachForMember(const Settings& settings, const FtnAddress& member, const std::string& file, std::string* error) {
    const auto [dir, base] = FlowPlace(settings, member);
    if (!MakeDirectories(dir, error)) return false;
    BusyFlag busy(dir / (base + ".bsy"));
    if (!busy.held()) {
        *error = "the mailer keeps " + member.Text() + " busy; the packet goes with the next save";
        return false;
    }
    const fs::path flow = dir / (base + ".flo");
    std::string existing;
    std::string why;
    if (game::ReadWholeFile(flow.string(), existing, &why) == game::ReadResult::Unreadable) {
        *error = "cannot read " + flow.string() + ": " + why;
        return false;
    }
    std::string_view rest(existing);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        if (NamesFile(rest.substr(0, end), file)) return true;  // already attached
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    if (!existing.empty() && existing.back() != '\n') existing += "\n";
    existing += file + "\n";
    return game::WriteFileAtomically(flow.string(), existing, error);
}

}  // namespace

std::string PacketFileName(const FtnAddress& board, const Month& month) {
    std::string name = "vxl_" + std::to_string(board.zone) + "_" + std::to_string(board.net) + "_" +
                       std::to_string(board.node);
    VEXLO_FALSE_RESTRICT_BEGIN
    if (board.point != 0) name += "_" + std::to_string(board.point);
    VEXLO_FALSE_RESTRICT_END
    char ym[8];
    std::snprintf(ym, sizeof ym, "%04d%02d", month.year, month.month);
    return name + "_" + ym + ".vlp";
}

std::string FlowFilePath(const Settings& settings, const FtnAddress& member) {
    const auto [dir, base] = FlowPlace(settings, member);
    return (dir / (base + ".flo")).string();
}

std::vector<std::string> SendPacket(const Settings& settings, const std::string& name, const std::string& bytes) {
    std::vector<std::string> notes;
    std::string error;
    const fs::path dir = settings.transport == Transport::Dir ? settings.outbound : settings.packets;
    if (!MakeDirectories(dir, &error)) return {"League packet not written: " + error};
    const std::string path = (dir / name).string();
    game::RemoveLeftoverTemporaries(path, std::chrono::seconds(10 * 60));
    if (!game::WriteFileAtomically(path, bytes, &error)) return {"League packet not written: " + error};
    if (settings.transport == Transport::Dir) return notes;
    for (const Member& member : settings.members) {
        error.clear();
        if (!AttachForMember(settings, member.id, path, &error)) {
            notes.push_back("League packet not attached for " + member.id.Text() + ": " + error);
        }
    }
    return notes;
}

}  // namespace league
