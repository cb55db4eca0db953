// doorkit/dropfile.cpp — reads the BBS drop file named on the command line into callerInfo: the
// caller's name, line speed, port, emulation and minutes left. The kind of drop file is told
// from its upper-cased path alone; the file itself is opened under its real name. A missing file
// or one of no known kind ends the program with one line for the sysop, before the caller's line
// is opened, so nothing of it ever reaches the caller.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "doorkit/cli.h"
#include "doorkit/doorkit.h"
#include "doorkit/kitinternal.h"
#include "common/falsewarnings.h"
#include "doorkit/log.h"
#include "doorkit/platform/platform.h"
#include "common/plaintext.h"
#include "common/textnumber.h"

namespace doorkit {
namespace {

// Why the drop file's last open failed (its errno), 0 when it did not fail.
int openFailure = 0;

enum DropKind : int {
    kNotRecognised = -1,
    kLocal = 0,
    kDorinfo = 1,
    kDoorSys = 2,
    kInfoBbs = 3,
    kCallInfo = 4,
    kSfDoors = 5,
    kChainTxt = 6,
    kPcBoardSys = 7,
    kDobbsBat = 8,
    kDoor32Sys = 9,
};

// ---- Small text helpers ------------------------------------------------------------------------

std::string UpperCased(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = common::UpperAscii(c);
    return upper;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && common::IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && common::IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

bool EndsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string LastCharacter(const std::string& line) {
    return line.empty() ? std::string() : line.substr(line.size() - 1);
}

// The n-th character (from 1), or empty when the text is shorter.
std::string CharacterAt(const std::string& line, size_t n) {
    return line.size() >= n ? line.substr(n - 1, 1) : std::string();
}

// A node number as the drop file gives it: the digits of the line, blanks around them dropped;
// anything else (an empty line, a garbled one) gives no node.
std::string NodeFromLine(std::string_view line) {
    const std::string_view digits = TrimBlanks(line);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return {};
    return std::string(digits);
}

// ---- Recognising the kind --------------------------------------------------------------------------

struct KindRule {
    DropKind kind;
    bool (*matches)(const std::string& upperPath);
};

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every rule that matches overwrites the kind, so the last match wins; the rules look at the
// whole path, so a directory name can decide the kind. DOOR32.SYS is told by the file's own name
// and comes last: a DOOR32.SYS inside a directory named PCBOARD is still a DOOR32.SYS.
const KindRule kKindRules[] = {
    {kDorinfo, [](const std::string& p) { return Contains(p, "DORINFO"); }},
    {kDoorSys, [](const std::string& p) { return Contains(p, "DOOR.SYS"); }},
    {kInfoBbs, [](const std::string& p) { return EndsWith(p, "INFO.BBS"); }},
    {kCallInfo, [](const std::string& p) { return Contains(p, "CALLINF"); }},
    {kSfDoors, [](const std::string& p) { return Contains(p, "SF") && Contains(p, ".DAT"); }},
    {kChainTxt, [](const std::string& p) { return Contains(p, "CHAIN.TXT"); }},
    {kPcBoardSys, [](const std::string& p) { return Contains(p, "PCBOARD"); }},
    {kDobbsBat, [](const std::string& p) { return Contains(p, "DOBBS.BAT"); }},
    {kDoor32Sys, [](const std::string& p) { return BaseName(p) == "DOOR32.SYS"; }},
};

// DORINFOn.DEF names its node: DORINFO1.DEF .. DORINFO9.DEF are nodes 1 to 9. Past node 9,
// boards that keep to eight-and-three names (ENiGMA½ among them) write DORINFO0.DEF for node 10
// and letters from A for nodes 11 on, so DORINFOA.DEF is node 11; a longer run of digits
// (DORINFO12.DEF) is that node. DORINFO.DEF names none.
std::string DorinfoNode(const std::string& upperPath) {
    const std::string name = BaseName(upperPath);
    constexpr std::string_view kStem = "DORINFO";
    constexpr std::string_view kTail = ".DEF";
    if (name.size() <= kStem.size() + kTail.size() || name.compare(0, kStem.size(), kStem) != 0 ||
        !EndsWith(name, kTail))
        return {};
    const std::string mark = name.substr(kStem.size(), name.size() - kStem.size() - kTail.size());
    if (mark.size() == 1 && mark[0] >= 'A' && mark[0] <= 'Z') return std::to_string(mark[0] - 'A' + 11);
    if (mark == "0") return "10";
    const std::string node = NodeFromLine(mark);
    return node == "0" ? std::string() : node;
}

int RecogniseKind(const std::string& upperPath) {
    int kind = kNotRecognised;
    for (const KindRule& rule : kKindRules)
        if (rule.matches(upperPath)) kind = rule.kind;
    return kind;
}

// ---- Reading the layouts -------------------------------------------------------------------------

// The first lines of a text drop file. A line ends at LF; the CR of a DOS line end is dropped.
// Lines the file does not have read as empty texts.
class DropLines {
public:
    bool Read(const std::string& path, int count) {
        errno = 0;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            openFailure = errno != 0 ? errno : EIO;
            return false;
        }
        lines_.assign(static_cast<size_t>(count), std::string());
        for (std::string& line : lines_) {
            if (!std::getline(in, line)) break;
            if (!line.empty() && line.back() == '\r') line.pop_back();
        }
        return true;
    }
    // Line n, counted from 1.
    const std::string& operator[](int n) const { return lines_[static_cast<size_t>(n - 1)]; }

private:
    std::vector<std::string> lines_;
};

// A one-character field built from the character, not copied from a literal: GCC 12 reads the
// copy of a one-byte literal into a std::string as an overlapping memcpy (falsewarnings.h).
std::string OneCharacter(char c) { return std::string(1, c); }

// The ANSI flag of the caller's fields: "1" when the drop file says the caller has colour.
std::string Flag(bool on) { return on ? OneCharacter('1') : std::string(); }

void ReadDorinfo(const DropLines& line) {
    callerInfo.commPort = LastCharacter(line[4]);
    callerInfo.connectSpeed = line[5];
    callerInfo.userName = line[7] + " " + line[8];
    callerInfo.emulation = line[10];
    callerInfo.minutesLeft = line[12];
}

void ReadDoorSys(const DropLines& line) {
    callerInfo.commPort = CharacterAt(line[1], 4);
    callerInfo.nodeNumber = NodeFromLine(line[4]);
    callerInfo.connectSpeed = line[2] + " Baud";
    callerInfo.userName = line[10];
    callerInfo.minutesLeft = line[19];
    callerInfo.emulation = Flag(line[20] == "GR" || line[20] == "RIP");
}

void ReadInfoBbs(const DropLines& line) {
    callerInfo.userName = line[1];
    callerInfo.connectSpeed = line[2];
    callerInfo.commPort = line[3];
    if (line[5] == "TRUE") callerInfo.commPort = OneCharacter('0');
    callerInfo.minutesLeft = line[7];
    callerInfo.emulation = Flag(line[8] == "TRUE");
}

std::string CallInfoSpeed(const std::string& codeLine) {
    const std::string code = NumText(common::RoundedWhole(common::LeadingNumber(codeLine)));
    if (code == "1") return "300 Baud";
    if (code == "2") return "1200 Baud";
    if (code == "3") return "9600 Baud";
    if (code == "4") return "2400 Baud";
    return code;
}

void ReadCallInfo(const DropLines& line) {
    callerInfo.userName = line[1];
    callerInfo.connectSpeed = CallInfoSpeed(line[2]);
    callerInfo.minutesLeft = line[5];
    callerInfo.emulation = Flag(line[6] != "MONO");
    callerInfo.commPort = LastCharacter(line[29]);
    if (line[28] == "LOCAL") callerInfo.commPort = OneCharacter('0');
}

void ReadSfDoors(const DropLines& line) {
    callerInfo.userName = line[2];
    callerInfo.connectSpeed = line[5] + " Baud";
    callerInfo.commPort = line[6];
    callerInfo.minutesLeft = line[7];
    callerInfo.emulation = Flag(line[10] == "TRUE");
}

void ReadChainTxt(const DropLines& line) {
    callerInfo.userName = line[3];  // line 2 is the alias
    callerInfo.emulation = line[14];
    callerInfo.minutesLeft = NumText(common::RoundedWhole(common::LeadingNumber(line[16])) / 60);
    callerInfo.connectSpeed = line[20];
    callerInfo.commPort = line[21];
}

void ReadDobbsBat(const DropLines& line) {
    const std::vector<std::string> parts = SplitText(line[1], 3, ' ');
    callerInfo.connectSpeed = parts.size() >= 2 ? parts[1] : std::string();
    callerInfo.commPort = parts.size() >= 3 ? parts[2] : std::string();
    callerInfo.userName = "Unknown";
    callerInfo.emulation = Flag(true);
    callerInfo.minutesLeft = "180";
}

// DOOR32.SYS emulation codes: 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 Max Graphics. RIP and Max
// Graphics terminals understand ANSI, which is what they get; an unknown code gets plain ASCII,
// which every terminal shows.
std::string Door32Emulation(const std::string& codeLine) {
    switch (common::LeadingWhole(codeLine)) {
        case 1:
        case 3:
        case 4: return "1";
        case 2: return "2";
        default: return "0";
    }
}

// WWIV (line 4 "WWIV 5.9.0") writes the time left on line 9 in seconds, minutes times 60.
bool WrittenByWwiv(std::string_view bbsLine) {
    const std::string_view id = TrimBlanks(bbsLine);
    return id.size() > 5 && id.substr(0, 5) == "WWIV " && id[5] >= '0' && id[5] <= '9';
}

void ReadDoor32Sys(const DropLines& line) {
    callerInfo.commType = static_cast<int>(common::LeadingWhole(line[1]));
    callerInfo.commHandle = static_cast<int>(common::LeadingWhole(line[2]));
    // The link decides the channel from the comm type and handle; the port text only says
    // whether the drop file calls the call local.
    callerInfo.commPort = OneCharacter(callerInfo.commType == 0 ? '0' : '1');
    callerInfo.connectSpeed = line[3] + " Baud";
    const bool noHandle = TrimBlanks(line[7]).empty();
    callerInfo.userName = noHandle ? line[6] : line[7];
    callerInfo.minutesLeft = WrittenByWwiv(line[4]) ? NumText(common::LeadingWhole(line[9]) / 60) : line[9];
    callerInfo.emulation = Door32Emulation(line[10]);
    callerInfo.nodeNumber = NodeFromLine(line[11]);
}

struct TextLayout {
    DropKind kind;
    int lineCount;
    void (*read)(const DropLines&);
    int passwordLine;  // the line holding the caller's password (from 1), 0 for none
};

const TextLayout kTextLayouts[] = {
    {kDorinfo, 12, ReadDorinfo, 0},   {kDoorSys, 20, ReadDoorSys, 14},    {kInfoBbs, 9, ReadInfoBbs, 0},
    {kCallInfo, 29, ReadCallInfo, 7}, {kSfDoors, 11, ReadSfDoors, 3},     {kChainTxt, 32, ReadChainTxt, 0},
    {kDobbsBat, 1, ReadDobbsBat, 0},  {kDoor32Sys, 11, ReadDoor32Sys, 0},
};

// PCBOARD.SYS: one binary record of 127 bytes; positions count from 1. A short file leaves the
// fields it does not reach empty, and the minutes 0 unless both of their bytes are there. The
// caller's password is bytes 41-52.
constexpr ByteRange kPcBoardPassword{40, 12};

bool ReadPcBoardSys(const std::string& path) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        openFailure = errno != 0 ? errno : EIO;
        return false;
    }
    std::string record(kPcBoardRecordSize, '\0');
    in.read(record.data(), static_cast<std::streamsize>(record.size()));
    record.resize(static_cast<size_t>(in.gcount()));
    auto field = [&record](size_t from, size_t length) {
        return from - 1 < record.size() ? record.substr(from - 1, length) : std::string();
    };
    callerInfo.emulation = Flag(field(12, 1) == "Y");
    callerInfo.connectSpeed = common::WithoutPadding(field(19, 5));
    // Control bytes in a name would move the cursor or change colours wherever the name is shown.
    callerInfo.userName = common::WithoutPadding(common::WithoutControlBytes(field(85, 25)));
    const std::string minutes = field(110, 2);
    const unsigned value =
        minutes.size() == 2 ? static_cast<uint8_t>(minutes[0]) + 256u * static_cast<uint8_t>(minutes[1]) : 0u;
    callerInfo.minutesLeft = NumText(static_cast<long>(value));
    callerInfo.commPort = field(126, 1);
    return true;
}

bool ReadLayout(int kind, const std::string& path) {
    if (kind == kPcBoardSys) return ReadPcBoardSys(path);
    for (const TextLayout& layout : kTextLayouts) {
        if (layout.kind != kind) continue;
        DropLines lines;
        if (!lines.Read(path, layout.lineCount)) return false;
        layout.read(lines);
        return true;
    }
    return false;
}

void SetLocalDefaults() {
    callerInfo.dropFileKind = kLocal;
    callerInfo.userName = "Unknown";
    callerInfo.connectSpeed = "0 BAUD,N,8,1";
    callerInfo.commPort = OneCharacter('0');
    callerInfo.emulation = Flag(true);
    callerInfo.minutesLeft = "20";
}

// The caller's line is not open yet, so the sysop is the only one told: on the console (the
// one in place, or the terminal --console names), and on stderr, which BBSes log, unless stderr
// is the caller's line.
// With no console and no log, the error line also appears on the terminal the door was started
// on, as it did on the PC's screen: a sysop at a shell sees it, and so does a caller whose BBS
// runs the door on its pty, which is one plain line telling that the door could not start.
// False, for the reader to return: the call does not start.
bool TellDropFileError(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (Console* console = ThePlatform().console.get())
            console->Message(line);
        else
            DoorEarlyError(line);
    }
    if (!ThePlatform().console && !lines.empty()) DoorLineOnStartTerminal(lines.front());
    return false;
}

bool DropFileError(const std::string& typedPath) {
    std::vector<std::string> lines{DropFileErrorLine(typedPath)};
    if (std::string hint = DropFileHint(typedPath); !hint.empty()) lines.push_back(std::move(hint));
    return TellDropFileError(lines);
}

// A process out of descriptors (a BBS that leaves many open, a small ulimit -n) cannot list a
// directory or open a file: the file may well be there, and the sysop must hear the real cause.
bool OutOfDescriptors() {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return false;
    }
    return errno == EMFILE || errno == ENFILE;
}

bool DropFileUnreadable(const std::string& path, int why) {
    std::string line = "ERROR: cannot read the drop file " + path + ": " + std::strerror(why);
    if (why == EMFILE || why == ENFILE) line += " (the door was started with too few file descriptors)";
    return TellDropFileError({line});
}

}  // namespace

std::vector<std::string> SplitText(std::string_view text, int count, char delimiter) {
    std::vector<std::string> parts;
    if (count <= 0) return parts;
    const auto wanted = static_cast<size_t>(count);
    size_t start = 0;
    while (parts.size() < wanted) {
        const size_t found = text.find(delimiter, start);
        if (found == std::string_view::npos) break;
        parts.emplace_back(text.substr(start, found - start));
        start = found + 1;
    }
    if (parts.size() < wanted && !text.empty()) parts.emplace_back(text.substr(start));
    return parts;
}

std::string DropFileErrorLine(std::string_view typedPath) {
    // The path as the BBS gave it: on Linux an upper-cased path names another file.
    return "ERROR: " + std::string(TrimBlanks(typedPath)) + " not found or BBS type not recognized.";
}

std::string DropFileHint(std::string_view typedPath) {
    // Synchronet's "GAP (original) DOOR.SYS (31 lines)" type writes DOOR.SYS but passes its own
    // XTRN.DAT as %f.
    if (UpperCased(BaseName(std::string(TrimBlanks(typedPath)))) == "XTRN.DAT") {
        return "XTRN.DAT is Synchronet's own file, not a drop file VEXLO reads (Synchronet passes it as %f for "
               "its 31-line DOOR.SYS type too); choose the BBS Drop File Type DOOR32.SYS or the 52-line "
               "GAP (extended) DOOR.SYS";
    }
    return {};
}

int DropFilePasswordLine(int kind) {
    for (const TextLayout& layout : kTextLayouts) {
        if (layout.kind == kind) return layout.passwordLine;
    }
    return 0;
}

std::optional<ByteRange> DropFilePasswordBytes(int kind) {
    if (kind == kPcBoardSys) return kPcBoardPassword;
    return std::nullopt;
}

int DropFileKindOf(std::string_view path) {
    const std::string upperPath = UpperCased(TrimBlanks(path));
    return upperPath.empty() ? kNotRecognised : RecogniseKind(upperPath);
}

bool ReadDropFile(std::string_view commandLine, const std::string& startDir) {
    callerInfo = CallerInfo{};
    const std::string path(TrimBlanks(commandLine));
    const std::string upperPath = UpperCased(path);
    if (upperPath.empty()) {
        SetLocalDefaults();
        return true;
    }
    callerInfo.dropFileKind = kNotRecognised;
    const std::string realPath = common::ResolveFileName(FromStartDirectory(path, startDir));
    if (realPath.empty() && OutOfDescriptors()) return DropFileUnreadable(path, EMFILE);
    if (realPath.empty()) return DropFileError(path);
    callerInfo.dropFileKind = RecogniseKind(upperPath);
    if (callerInfo.dropFileKind == kNotRecognised) return DropFileError(path);
    openFailure = 0;
    callerInfo.dropFileRead = ReadLayout(callerInfo.dropFileKind, realPath);
    if (!callerInfo.dropFileRead && openFailure != 0) return DropFileUnreadable(path, openFailure);
    // The real name: a wildcard on the command line names the node of the file it found.
    if (callerInfo.dropFileKind == kDorinfo) callerInfo.nodeNumber = DorinfoNode(UpperCased(realPath));
    callerInfo.userName = common::WithoutControlBytes(callerInfo.userName);
    if (callerInfo.dropFileKind == kLocal || !callerInfo.dropFileRead) return DropFileError(path);
    return true;
}

}  // namespace doorkit
