// tests/dropfile_test.cpp — the drop-file reader: every kind from a small fixture, the name
// rules, short files, DOOR32.SYS, the error line for the sysop, and SplitText.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "doorkit/doorkit.h"
#include "tests/fakes/fakes.h"

namespace {

// The default for fixtures, with CR and LF. A reader that cuts at LF alone would leave a CR on the
// end of each value, and the exact compares below would show it.
constexpr const char* kDos = "\r\n";
constexpr const char* kUnix = "\n";

// A text drop file of `count` lines; the lines not given carry filler that must be ignored.
std::string TextFile(int count, const std::map<int, std::string>& given, const char* eol = kDos) {
    std::string file;
    for (int n = 1; n <= count; ++n) {
        const auto it = given.find(n);
        file += it != given.end() ? it->second : "filler " + std::to_string(n);
        file += eol;
    }
    return file;
}

// Only the given lines, for files that stop short of their layout.
std::string ShortTextFile(const std::vector<std::string>& lines) {
    // Nothing is padded up to the layout. Five lines of a DORINFO file leave out both name lines,
    // 7 and 8, and the expected name is then a single blank: empty first name, blank, empty last
    // name.
    std::string file;
    for (const std::string& line : lines) file += line + kDos;
    return file;
}

// Fills with blanks on the right and also cuts text that is too long, so the result has exactly
// width characters. NUL bytes inside the text count as characters and stay.
std::string Padded(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

// A PCBOARD.SYS record; positions from 1. `size` cuts it short.
std::string PcBoardRecord(char graphics, const std::string& speed, const std::string& name, unsigned char minutesLow,
                          unsigned char minutesHigh, char port, size_t size = 127) {
    // Starts from dots and not blanks or NULs, so that a field read from the wrong place shows up
    // as dots. The indexes below count from 0: position 12 is record[11].
    std::string record(127, '.');
    record[11] = graphics;
    record.replace(18, 5, Padded(speed, 5));
    // The padded text is as long as the range it replaces. Were it not, the record would grow or
    // shrink and the minutes and port below would land on wrong positions.
    record.replace(84, 25, Padded(name, 25));
    // Low byte first: 0x2C and 0x01 are 44 + 256 = 300 minutes, and 0x00 with 0xFF gives 65280.
    // The high case catches a reader that takes the bytes as signed.
    record[109] = static_cast<char>(minutesLow);
    record[110] = static_cast<char>(minutesHigh);
    record[125] = port;
    // Cut only after all fields are set, since the writes above need the full length. A size of
    // 109 ends right after the name, 110 leaves one of the two minute bytes, which must count as
    // "0", and 88 keeps four characters of the name, so LONGNAME is read as LONG.
    record.resize(size);
    return record;
}

// Handle and real name differ by default, so a case shows which of the two was taken. The handle
// goes first; when it is empty or only blanks, the real name is expected in its place.
std::string Door32(const std::string& commType, const std::string& emulation, const std::string& handle = "jhandle",
                   const std::string& realName = "Jane Real", const std::string& bbs = "Mystic 1.12",
                   const std::string& timeLeft = "42") {
    return TextFile(11, {{1, commType},
                         {2, "5"},
                         {3, "38400"},
                         {4, bbs},
                         {5, "17"},
                         {6, realName},
                         {7, handle},
                         {8, "100"},
                         {9, timeLeft},
                         {10, emulation},
                         {11, "3"}});
}

struct File {
    std::string name;  // relative to the door directory; directories are made as needed
    // The exact content, NULs included. The case for the minutes high byte has a NUL at index 109,
    // which a C string would end at.
    std::string bytes;
};

// Rows are filled by position, so a new field belongs at the end with a default; put anywhere else
// it would shift the values of every row after it.
struct DropCase {
    const char* what;
    std::vector<File> files;
    std::string commandLine;
    // The expected dropFileKind. A negative number means that the reader must refuse the file, and
    // the fields after it are then not compared.
    int kind;
    // Compared as text, to the character. A blank in front of DORINFO minutes stays (" 90"), and
    // some kinds add " Baud" to the speed while others do not. An empty emulation is not the same
    // as "0": DOOR.SYS with NG gives the first, CHAIN.TXT with 0 the second.
    std::string userName, connectSpeed, commPort, emulation, minutesLeft;
    // Stays at -1 for the kinds other than DOOR32.SYS. An empty DOOR32.SYS gives 0 instead, so -1
    // means that the kind has no such field. A row that names a node must write out both -1 values
    // to reach the last field.
    int commType = -1;
    int commHandle = -1;
    // Empty when neither the file nor its name gives a node.
    std::string nodeNumber = "";
};
// Found by GoogleTest through the argument's namespace, so it must stay in the same one as
// DropCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.what; }

// The two name lines are joined with a blank, COM2 becomes port "2", and the speed line is kept
// whole. These strings must stay above kKinds: objects of one source file are set up in the order
// they are defined, and the table copies them.
const std::string kDorinfo =
    TextFile(12, {{4, "COM2"}, {5, "2400 BAUD,N,8,1"}, {7, "JANE"}, {8, "SMITH"}, {10, "1"}, {12, "45"}});
const std::string kDoorSys = TextFile(20, {{1, "COM1:"}, {2, "19200"}, {10, "JOHN PUBLIC"}, {19, "57"}, {20, "GR"}});
const std::string kInfoBbs =
    TextFile(9, {{1, "Ann Other"}, {2, "9600"}, {3, "2"}, {5, "FALSE"}, {7, "30"}, {8, "TRUE"}});
const std::string kCallInfo =
    TextFile(29, {{1, "CAL LER"}, {2, "3"}, {5, "25"}, {6, "COLOR"}, {28, "REMOTE"}, {29, "COM2"}});
// The speed has no unit in the file and gets " Baud" added, so 2400 is expected as "2400 Baud".
const std::string kSfDoors = TextFile(11, {{2, "SF USER"}, {5, "2400"}, {6, "1"}, {7, "60"}, {10, "TRUE"}});
const std::string kChainTxt =
    TextFile(32, {{2, "alias"}, {3, "Chain User"}, {14, "1"}, {16, "3599"}, {20, "14400"}, {21, "3"}});

std::string DoorSysWithNode(const std::string& node) {
    return TextFile(20, {{1, "COM1:"}, {2, "19200"}, {4, node}, {10, "JOHN PUBLIC"}, {19, "57"}, {20, "GR"}});
}

// The codes do not rise with the speed: 1 is 300, 2 is 1200, 3 is 9600 and 4 is 2400. Code 5 has
// no speed and is shown as "5". The text is rounded to a whole number before the lookup, so " 2.6"
// counts as 3 and gives 9600 Baud.
std::string CallInfoWith(const std::string& code, const std::string& graphics = "COLOR",
                         const std::string& local = "REMOTE") {
    return TextFile(29, {{1, "CAL LER"}, {2, code}, {5, "25"}, {6, graphics}, {28, local}, {29, "COM2"}});
}

// One row a case, as the table reads best.
// clang-format off
const DropCase kKinds[] = {
    // One fixture per kind.
    {"DORINFO", {{"DORINFO1.DEF", kDorinfo}}, "DORINFO1.DEF", 1,
     "JANE SMITH", "2400 BAUD,N,8,1", "2", "1", "45", -1, -1, "1"},
    {"DOOR.SYS", {{"DOOR.SYS", kDoorSys}}, "DOOR.SYS", 2,
     "JOHN PUBLIC", "19200 Baud", "1", "1", "57"},
    {"*INFO.BBS", {{"USERINFO.BBS", kInfoBbs}}, "USERINFO.BBS", 3,
     "Ann Other", "9600", "2", "1", "30"},
    {"CALLINFO", {{"CALLINFO.BBS", kCallInfo}}, "CALLINFO.BBS", 4,
     "CAL LER", "9600 Baud", "2", "1", "25"},
    {"SFDOORS", {{"SFDOORS.DAT", kSfDoors}}, "SFDOORS.DAT", 5,
     "SF USER", "2400 Baud", "1", "1", "60"},
    {"CHAIN.TXT", {{"CHAIN.TXT", kChainTxt}}, "CHAIN.TXT", 6,
     "Chain User", "14400", "3", "1", "59"},
    {"PCBOARD.SYS", {{"PCBOARD.SYS", PcBoardRecord('Y', "2400", "PC CALLER", 0x2C, 0x01, '1')}},
     "PCBOARD.SYS", 7, "PC CALLER", "2400", "1", "1", "300"},
    {"DOBBS.BAT", {{"DOBBS.BAT", "DOOR 2400 1\r\nsecond line\r\n"}}, "DOBBS.BAT", 8,
     "Unknown", "2400", "1", "1", "180"},

    // Telling the kinds apart by the path.
    {"directory decides DORINFO", {{"bbs/DORINFO1.DEF", kDorinfo}}, "bbs/DORINFO1.DEF", 1,
     "JANE SMITH", "2400 BAUD,N,8,1", "2", "1", "45", -1, -1, "1"},
    {"CALLINFO.BBS is kind 4 though it ends in INFO.BBS", {{"CALLINFO.BBS", kCallInfo}},
     "CALLINFO.BBS", 4, "CAL LER", "9600 Baud", "2", "1", "25"},
    {"DOOR.SYS inside a directory named PCBOARD reads as PCBOARD.SYS",
     {{"PCBOARD/DOOR.SYS", PcBoardRecord('N', "9600", "IN PCB DIR", 10, 0, '2')}},
     "PCBOARD/DOOR.SYS", 7, "IN PCB DIR", "9600", "2", "", "10"},
    {"the kind is recognised on the upper-cased name", {{"dorinfo1.def", kDorinfo}},
     "dorinfo1.def", 1, "JANE SMITH", "2400 BAUD,N,8,1", "2", "1", "45", -1, -1, "1"},
    {"a name asked in other case opens the real file", {{"door.sys", kDoorSys}}, "DOOR.SYS", 2,
     "JOHN PUBLIC", "19200 Baud", "1", "1", "57"},
    {"blanks around the command line", {{"DOOR.SYS", kDoorSys}}, "  DOOR.SYS ", 2,
     "JOHN PUBLIC", "19200 Baud", "1", "1", "57"},
    {"a wildcard that matches one file", {{"DORINFO1.DEF", kDorinfo}}, "DORINFO?.DEF", 1,
     "JANE SMITH", "2400 BAUD,N,8,1", "2", "1", "45", -1, -1, "1"},

    // Field rules of each kind.
    {"DORINFO COM0 is local, emulation 2 is AVATAR",
     {{"DORINFO1.DEF", TextFile(12, {{4, "COM0"}, {5, "0 BAUD"}, {7, "A"}, {8, "B"}, {10, "2"},
                                     {12, " 90"}})}},
     "DORINFO1.DEF", 1, "A B", "0 BAUD", "0", "2", " 90", -1, -1, "1"},
    {"DOOR.SYS COM0 is local; NG gives no emulation",
     {{"DOOR.SYS", TextFile(20, {{1, "COM0:"}, {2, "0"}, {10, "SYSOP"}, {19, "99"}, {20, "NG"}})}},
     "DOOR.SYS", 2, "SYSOP", "0 Baud", "0", "", "99"},
    {"DOOR.SYS RIP is ANSI",
     {{"DOOR.SYS", TextFile(20, {{1, "COM4:"}, {2, "2400"}, {10, "R"}, {19, "5"}, {20, "RIP"}})}},
     "DOOR.SYS", 2, "R", "2400 Baud", "4", "1", "5"},
    {"DOOR.SYS graphics word compares exactly",
     {{"DOOR.SYS", TextFile(20, {{1, "COM1:"}, {2, "2400"}, {10, "R"}, {19, "5"}, {20, "gr"}})}},
     "DOOR.SYS", 2, "R", "2400 Baud", "1", "", "5"},
    {"*INFO.BBS local flag, no graphics",
     {{"EXITINFO.BBS", TextFile(9, {{1, "L"}, {2, "0"}, {3, "3"}, {5, "TRUE"}, {7, "12"},
                                    {8, "FALSE"}})}},
     "EXITINFO.BBS", 3, "L", "0", "0", "", "12"},
    {"CALLINFO code 1", {{"CALLINFO.BBS", CallInfoWith("1")}}, "CALLINFO.BBS", 4,
     "CAL LER", "300 Baud", "2", "1", "25"},
    {"CALLINFO code 2", {{"CALLINFO.BBS", CallInfoWith("2")}}, "CALLINFO.BBS", 4,
     "CAL LER", "1200 Baud", "2", "1", "25"},
    {"CALLINFO code 4", {{"CALLINFO.BBS", CallInfoWith("4")}}, "CALLINFO.BBS", 4,
     "CAL LER", "2400 Baud", "2", "1", "25"},
    {"CALLINFO code 5 stays its digits", {{"CALLINFO.BBS", CallInfoWith("5")}}, "CALLINFO.BBS",
     4, "CAL LER", "5", "2", "1", "25"},
    {"CALLINFO code is rounded", {{"CALLINFO.BBS", CallInfoWith(" 2.6")}}, "CALLINFO.BBS", 4,
     "CAL LER", "9600 Baud", "2", "1", "25"},
    {"CALLINFO MONO and LOCAL", {{"CALLINFO.BBS", CallInfoWith("3", "MONO", "LOCAL")}},
     "CALLINFO.BBS", 4, "CAL LER", "9600 Baud", "0", "", "25"},
    {"SFDOORS without graphics",
     {{"SFDOORS.DAT", TextFile(11, {{2, "S"}, {5, "1200"}, {6, "2"}, {7, "8"}, {10, "FALSE"}})}},
     "SFDOORS.DAT", 5, "S", "1200 Baud", "2", "", "8"},
    {"CHAIN.TXT seconds are rounded before the minutes",
     {{"CHAIN.TXT", TextFile(32, {{3, "C"}, {14, "0"}, {16, "3599.6"}, {20, "2400"}, {21, "1"}})}},
     "CHAIN.TXT", 6, "C", "2400", "1", "0", "60"},
    {"CHAIN.TXT under a minute is 0",
     {{"CHAIN.TXT", TextFile(32, {{3, "C"}, {14, "1"}, {16, "59"}, {20, "2400"}, {21, "1"}})}},
     "CHAIN.TXT", 6, "C", "2400", "1", "1", "0"},
    {"PCBOARD.SYS minutes high byte",
     {{"PCBOARD.SYS", PcBoardRecord('N', "14400", "NAME", 0x00, 0xFF, '0')}}, "PCBOARD.SYS", 7,
     "NAME", "14400", "0", "", "65280"},
    {"DOBBS.BAT with two words has no port", {{"DOBBS.BAT", "DOOR 2400\r\n"}}, "DOBBS.BAT", 8,
     "Unknown", "2400", "", "1", "180"},
    {"DOBBS.BAT double blank gives an empty speed", {{"DOBBS.BAT", "DOOR  2400\r\n"}},
     "DOBBS.BAT", 8, "Unknown", "", "2400", "1", "180"},

    // Line ends and files that stop short.
    {"LF line ends", {{"DOOR.SYS", TextFile(20, {{1, "COM1:"}, {2, "2400"}, {10, "UNIX USER"},
                                                  {19, "33"}, {20, "GR"}}, kUnix)}},
     "DOOR.SYS", 2, "UNIX USER", "2400 Baud", "1", "1", "33"},
    {"last line without a line end",
     {{"DORINFO1.DEF", TextFile(11, {{4, "COM1"}, {5, "S"}, {7, "A"}, {8, "B"}, {10, "1"}}) + "44"}},
     "DORINFO1.DEF", 1, "A B", "S", "1", "1", "44", -1, -1, "1"},
    {"empty DOOR.SYS reads empty lines", {{"DOOR.SYS", ""}}, "DOOR.SYS", 2,
     "", " Baud", "", "", ""},
    {"short DORINFO: missing lines are empty",
     {{"DORINFO1.DEF", ShortTextFile({"BBS", "SYS", "OP", "COM1", "9600 BAUD"})}}, "DORINFO1.DEF",
     1, " ", "9600 BAUD", "1", "", "", -1, -1, "1"},
    {"empty CALLINFO", {{"CALLINFO.BBS", ""}}, "CALLINFO.BBS", 4, "", "0", "", "1", ""},
    {"empty DOBBS.BAT", {{"DOBBS.BAT", ""}}, "DOBBS.BAT", 8, "Unknown", "", "", "1", "180"},
    {"PCBOARD.SYS short of the port and minutes",
     {{"PCBOARD.SYS", PcBoardRecord('Y', "2400", "CUT SHORT", 0x2C, 0x01, '1', 109)}},
     "PCBOARD.SYS", 7, "CUT SHORT", "2400", "", "1", "0"},
    {"PCBOARD.SYS with one minute byte", {{"PCBOARD.SYS", PcBoardRecord('Y', "2400", "ONE", 0x2C,
                                                                        0x01, '1', 110)}},
     "PCBOARD.SYS", 7, "ONE", "2400", "", "1", "0"},
    {"PCBOARD.SYS cut inside the name", {{"PCBOARD.SYS", PcBoardRecord('Y', "2400", "LONGNAME",
                                                                       1, 0, '1', 88)}},
     "PCBOARD.SYS", 7, "LONG", "2400", "", "1", "0"},
    {"PCBOARD.SYS of ten bytes", {{"PCBOARD.SYS", "0123456789"}}, "PCBOARD.SYS", 7,
     "", "", "", "", "0"},

    // Control bytes never reach a name.
    {"DORINFO name with control bytes",
     {{"DORINFO1.DEF", TextFile(12, {{4, "COM1"}, {5, "S"}, {7, "JA\x01NE\x1b"}, {8, "SM\x7fITH\t"},
                                     {10, "1"}, {12, "9"}})}},
     "DORINFO1.DEF", 1, "JANE SMITH", "S", "1", "1", "9", -1, -1, "1"},
    {"DOOR.SYS name with an escape sequence",
     {{"DOOR.SYS", TextFile(20, {{1, "COM1:"}, {2, "2400"}, {10, "EVIL\x1b[2J\x07"}, {19, "9"},
                                 {20, "GR"}})}},
     "DOOR.SYS", 2, "EVIL[2J", "2400 Baud", "1", "1", "9"},
    {"PCBOARD.SYS name with NULs and trailing blanks",
     {{"PCBOARD.SYS", PcBoardRecord('Y', "2400", std::string("BOB  \0\0 ", 8), 5, 0, '1')}},
     "PCBOARD.SYS", 7, "BOB", "2400", "1", "1", "5"},

    // DOOR32.SYS.
    {"DOOR32.SYS telnet", {{"DOOR32.SYS", Door32("2", "1")}}, "DOOR32.SYS", 9,
     "jhandle", "38400 Baud", "1", "1", "42", 2, 5, "3"},
    {"DOOR32.SYS serial", {{"DOOR32.SYS", Door32("1", "1")}}, "DOOR32.SYS", 9,
     "jhandle", "38400 Baud", "1", "1", "42", 1, 5, "3"},
    {"DOOR32.SYS local", {{"DOOR32.SYS", Door32("0", "1")}}, "DOOR32.SYS", 9,
     "jhandle", "38400 Baud", "0", "1", "42", 0, 5, "3"},
    {"DOOR32.SYS ASCII", {{"DOOR32.SYS", Door32("2", "0")}}, "DOOR32.SYS", 9,
     "jhandle", "38400 Baud", "1", "0", "42", 2, 5, "3"},
    {"DOOR32.SYS AVATAR", {{"DOOR32.SYS", Door32("2", "2")}}, "DOOR32.SYS", 9,
     "jhandle", "38400 Baud", "1", "2", "42", 2, 5, "3"},
    {"DOOR32.SYS RIP shows as ANSI", {{"DOOR32.SYS", Door32("2", "3")}}, "DOOR32.SYS", 9,
     "jhandle", "38400 Baud", "1", "1", "42", 2, 5, "3"},
    {"DOOR32.SYS Max Graphics shows as ANSI", {{"DOOR32.SYS", Door32("2", "4")}}, "DOOR32.SYS", 9,
     "jhandle", "38400 Baud", "1", "1", "42", 2, 5, "3"},
    {"DOOR32.SYS unknown emulation is ASCII", {{"DOOR32.SYS", Door32("2", "7")}}, "DOOR32.SYS", 9,
     "jhandle", "38400 Baud", "1", "0", "42", 2, 5, "3"},
    {"DOOR32.SYS empty handle gives the real name", {{"DOOR32.SYS", Door32("2", "1", "")}},
     "DOOR32.SYS", 9, "Jane Real", "38400 Baud", "1", "1", "42", 2, 5, "3"},
    {"DOOR32.SYS blank handle gives the real name", {{"DOOR32.SYS", Door32("2", "1", "   ")}},
     "DOOR32.SYS", 9, "Jane Real", "38400 Baud", "1", "1", "42", 2, 5, "3"},
    // WWIV writes line 9 in seconds; a board merely named after it keeps its minutes.
    {"DOOR32.SYS of WWIV gives seconds", {{"door32.sys", Door32("0", "1", "JANE", "Jane", "WWIV 5.9.0", "15180")}},
     "door32.sys", 9, "JANE", "38400 Baud", "0", "1", "253", 0, 5, "3"},
    {"DOOR32.SYS of WWIV rounds seconds down", {{"door32.sys", Door32("0", "1", "JANE", "Jane", "WWIV 5.8", "1259")}},
     "door32.sys", 9, "JANE", "38400 Baud", "0", "1", "20", 0, 5, "3"},
    {"DOOR32.SYS of a board called WWIV Fans", {{"door32.sys", Door32("2", "1", "JANE", "Jane", "WWIV Fans", "60")}},
     "door32.sys", 9, "JANE", "38400 Baud", "1", "1", "60", 2, 5, "3"},
    {"DOOR32.SYS lower-case name", {{"door32.sys", Door32("2", "1")}}, "door32.sys", 9,
     "jhandle", "38400 Baud", "1", "1", "42", 2, 5, "3"},
    {"DOOR32.SYS inside a directory named PCBOARD", {{"pcboard/Door32.Sys", Door32("2", "1")}},
     "pcboard/Door32.Sys", 9, "jhandle", "38400 Baud", "1", "1", "42", 2, 5, "3"},
    {"DOOR32.SYS handle with control bytes", {{"DOOR32.SYS", Door32("2", "1", "\x1bj\x02h")}},
     "DOOR32.SYS", 9, "jh", "38400 Baud", "1", "1", "42", 2, 5, "3"},
    {"DOOR32.SYS empty file", {{"DOOR32.SYS", ""}}, "DOOR32.SYS", 9,
     "", " Baud", "0", "0", "", 0, 0, ""},
    {"MYDOOR32.SYS is not DOOR32.SYS", {{"MYDOOR32.SYS", Door32("2", "1")}}, "MYDOOR32.SYS", -1,
     "", "", "", "", ""},
    {"DOOR32.SYS node with blanks around it",
     {{"DOOR32.SYS", TextFile(11, {{1, "2"}, {2, "5"}, {3, "38400"}, {6, "R"}, {7, "h"}, {9, "42"},
                                   {10, "1"}, {11, " 14 "}})}},
     "DOOR32.SYS", 9, "h", "38400 Baud", "1", "1", "42", 2, 5, "14"},

    // The node number: DOOR.SYS line 4, the digit of a DORINFOn.DEF name.
    {"DOOR.SYS node on line 4", {{"DOOR.SYS", DoorSysWithNode(" 3")}}, "DOOR.SYS", 2,
     "JOHN PUBLIC", "19200 Baud", "1", "1", "57", -1, -1, "3"},
    {"DOOR.SYS garbled node line gives no node", {{"DOOR.SYS", DoorSysWithNode("N3")}}, "DOOR.SYS", 2,
     "JOHN PUBLIC", "19200 Baud", "1", "1", "57"},
    {"DORINFO2.DEF is node 2", {{"DORINFO2.DEF", kDorinfo}}, "DORINFO2.DEF", 1,
     "JANE SMITH", "2400 BAUD,N,8,1", "2", "1", "45", -1, -1, "2"},
    {"DORINFO0.DEF is node 10", {{"DORINFO0.DEF", kDorinfo}}, "DORINFO0.DEF", 1,
     "JANE SMITH", "2400 BAUD,N,8,1", "2", "1", "45", -1, -1, "10"},
    {"DORINFOA.DEF is node 11", {{"DORINFOA.DEF", kDorinfo}}, "DORINFOA.DEF", 1,
     "JANE SMITH", "2400 BAUD,N,8,1", "2", "1", "45", -1, -1, "11"},
    {"dorinfoc.def is node 13", {{"dorinfoc.def", kDorinfo}}, "dorinfoc.def", 1,
     "JANE SMITH", "2400 BAUD,N,8,1", "2", "1", "45", -1, -1, "13"},
    {"DORINFO12.DEF is node 12", {{"DORINFO12.DEF", kDorinfo}}, "DORINFO12.DEF", 1,
     "JANE SMITH", "2400 BAUD,N,8,1", "2", "1", "45", -1, -1, "12"},
    {"DORINFO.DEF names no node", {{"DORINFO.DEF", kDorinfo}}, "DORINFO.DEF", 1,
     "JANE SMITH", "2400 BAUD,N,8,1", "2", "1", "45"},
    {"the node comes from the file's name, not its directory",
     {{"node7/DORINFO9/DORINFO3.DEF", kDorinfo}}, "node7/DORINFO9/DORINFO3.DEF", 1,
     "JANE SMITH", "2400 BAUD,N,8,1", "2", "1", "45", -1, -1, "3"},
    {"a wildcard names the node of the file it finds", {{"DORINFO4.DEF", kDorinfo}}, "DORINFO*.DEF",
     1, "JANE SMITH", "2400 BAUD,N,8,1", "2", "1", "45", -1, -1, "4"},
};
// clang-format on

class DropFileKinds : public testing::TestWithParam<DropCase> {};

// Writes the files of one row, reads them through ReadDropFile and compares the global callerInfo
// field by field. The row's text goes with every check, because the number of a case says little
// about it.
TEST_P(DropFileKinds, FillsCallerInfo) {
    const DropCase& c = GetParam();
    // Installed before the read, so that lines for the sysop and bytes for the caller land in
    // lists that can be checked below. Each case gets its own fake and so starts with empty lists.
    auto fake = fakes::InstallFakePlatform(true);
    // Becomes the current directory, which is why the relative paths in the table find their
    // files.
    fakes::TempDoorDir dir;
    for (const File& f : c.files) {
        // bbs/DORINFO1.DEF gives the parent bbs, made before the file is written. A plain DOOR.SYS
        // has an empty parent and needs no directory.
        const auto parent = std::filesystem::path(f.name).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(dir.path() / parent);
        dir.Write(f.name, f.bytes);
    }
    // A refused file must leave one line for the sysop and no more. The return matters: the row
    // has no values to compare with callerInfo.
    if (c.kind < 0) {
        EXPECT_FALSE(doorkit::ReadDropFile(c.commandLine)) << c.what;
        ASSERT_EQ(fake.console->messages.size(), 1u) << c.what;
        return;
    }
    // Must stop the case on failure. callerInfo is global, so after a failed read it could still
    // hold values of the case before, and the checks below would mislead.
    ASSERT_TRUE(doorkit::ReadDropFile(c.commandLine)) << c.what;
    const doorkit::CallerInfo& info = doorkit::callerInfo;
    EXPECT_EQ(info.dropFileKind, c.kind) << c.what;
    EXPECT_EQ(info.userName, c.userName) << c.what;
    EXPECT_EQ(info.connectSpeed, c.connectSpeed) << c.what;
    EXPECT_EQ(info.commPort, c.commPort) << c.what;
    EXPECT_EQ(info.emulation, c.emulation) << c.what;
    EXPECT_EQ(info.minutesLeft, c.minutesLeft) << c.what;
    EXPECT_EQ(info.commType, c.commType) << c.what;
    EXPECT_EQ(info.commHandle, c.commHandle) << c.what;
    EXPECT_EQ(info.nodeNumber, c.nodeNumber) << c.what;
    // Tells values from a real file apart from the local defaults, which also come with a true
    // result but leave this flag false.
    EXPECT_TRUE(info.dropFileRead) << c.what;
    // A good read is silent on both sides; even short or empty files whose fields come out blank
    // bring no warning.
    EXPECT_TRUE(fake.console->messages.empty()) << c.what;
    EXPECT_TRUE(fake.caller->sent.empty()) << c.what;
}

// Cases are numbered by their place in the table, starting at
// Cases/DropFileKinds.FillsCallerInfo/0. A row added in the middle shifts the numbers after it, so
// a saved test filter may then pick another row.
INSTANTIATE_TEST_SUITE_P(Cases, DropFileKinds, testing::ValuesIn(kKinds));

// No drop file at all is a valid start and gives true. A command line of blanks counts as empty,
// so it must not end in the "not found" line.
TEST(DropFileLocal, NoCommandLineGivesLocalDefaults) {
    for (const char* commandLine : {"", "   "}) {
        auto fake = fakes::InstallFakePlatform(false);
        fakes::TempDoorDir dir;
        ASSERT_TRUE(doorkit::ReadDropFile(commandLine));
        const doorkit::CallerInfo& info = doorkit::callerInfo;
        // Kind 0 is kept for a start without a file; the kinds read from files run from 1 to 9.
        EXPECT_EQ(info.dropFileKind, 0);
        EXPECT_EQ(info.userName, "Unknown");
        EXPECT_EQ(info.connectSpeed, "0 BAUD,N,8,1");
        EXPECT_EQ(info.commPort, "0");
        EXPECT_EQ(info.emulation, "1");
        // DOBBS.BAT also names the caller "Unknown" but gets 180 minutes, so the two sets of
        // defaults must not be merged.
        EXPECT_EQ(info.minutesLeft, "20");
        EXPECT_FALSE(info.dropFileRead);
        EXPECT_TRUE(fake.console->messages.empty());
    }
}

// One table serves both tests of DropFileErrors. The field line holds the full text without a line
// end: the console list stores it that way, and the stderr test adds the "\n" itself.
struct ErrorCase {
    const char* what;
    std::vector<File> files;
    std::string commandLine;
    std::string line;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

// The same text covers a path that finds no file and a file whose name fits no kind, so it names
// both causes. A wildcard that fits two files is refused instead of taking the first, while a
// single match is accepted in kKinds. Blanks around the path are removed in the line, but its case
// stays.
const ErrorCase kErrors[] = {
    {"missing file", {}, "door.sys", "ERROR: door.sys not found or BBS type not recognized."},
    {"wildcard matching two files",
     {{"DORINFO1.DEF", "x"}, {"DORINFO2.DEF", "x"}},
     "dorinfo*.def",
     "ERROR: dorinfo*.def not found or BBS type not recognized."},
    {"name of no known kind", {{"USER.DAT", "x"}}, "user.dat", "ERROR: user.dat not found or BBS type not recognized."},
    {"a directory, not a file",
     {{"PCBOARD/x", "x"}},
     "pcboard",
     "ERROR: pcboard not found or BBS type not recognized."},
    // On Linux an upper-cased path would name another file: the line names the one typed.
    {"path kept whole in the line, as typed",
     {},
     " node1/Chain.txt ",
     "ERROR: node1/Chain.txt not found or BBS type not recognized."},
};

class DropFileErrors : public testing::TestWithParam<ErrorCase> {
protected:
    // Takes the directory from the test and does not make its own, which would be gone when this
    // returns. The test must therefore create it first and keep it until the read is over. A row
    // without files leaves the directory empty.
    void MakeFiles(const fakes::TempDoorDir& dir) const {
        for (const File& f : GetParam().files) {
            const auto parent = std::filesystem::path(f.name).parent_path();
            if (!parent.empty()) std::filesystem::create_directories(dir.path() / parent);
            dir.Write(f.name, f.bytes);
        }
    }
};

TEST_P(DropFileErrors, TellTheSysopOnTheConsoleAndEnd) {
    const ErrorCase& c = GetParam();
    auto fake = fakes::InstallFakePlatform(true);
    fakes::TempDoorDir dir;
    MakeFiles(dir);
    EXPECT_FALSE(doorkit::ReadDropFile(c.commandLine)) << c.what;
    // Compares the whole list, so a missing line, a changed one and a second one all fail.
    EXPECT_EQ(fake.console->messages, std::vector<std::string>{c.line}) << c.what;
    // The fault concerns the sysop's setup, so nothing of it may reach the caller.
    EXPECT_TRUE(fake.caller->sent.empty()) << c.what;
}

TEST_P(DropFileErrors, TellTheSysopOnStderrWithoutAConsole) {
    const ErrorCase& c = GetParam();
    auto fake = fakes::InstallFakePlatform(true, /*withConsole=*/false);
    fakes::TempDoorDir dir;
    MakeFiles(dir);
    // Starts only after the files are made, so that just the output of the read is caught. It must
    // be paired with GetCapturedStderr, which ends the capture.
    testing::internal::CaptureStderr();
    // EXPECT and not ASSERT: an ASSERT would leave the test on failure while stderr is still
    // captured, and later output would be lost from view.
    EXPECT_FALSE(doorkit::ReadDropFile(c.commandLine)) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line + "\n") << c.what;
    EXPECT_TRUE(fake.caller->sent.empty()) << c.what;
}

// Each row runs through both tests above, so five rows make ten cases.
INSTANTIATE_TEST_SUITE_P(Cases, DropFileErrors, testing::ValuesIn(kErrors));

// A plain TEST has no parameter, so MakeFiles cannot be used and the file is written by hand. It
// needs its own test because its line is not the one the table expects.
TEST(DropFileErrors, UnreadableFileTakesTheErrorPath) {
    // Permission bits do not stop root from reading, so the read would succeed and the test would
    // fail for no fault of the reader. The effective user counts, as that is the one the system
    // checks on open.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    auto fake = fakes::InstallFakePlatform(true);
    fakes::TempDoorDir dir;
    dir.Write("DOOR.SYS", kDoorSys);
    // Taken away after writing, since the file could not be opened for writing afterwards. The
    // owner loses the read bit too, and the owner is who runs the test.
    std::filesystem::permissions(dir.path() / "DOOR.SYS", std::filesystem::perms::none);
    EXPECT_FALSE(doorkit::ReadDropFile("DOOR.SYS"));
    // The error path, naming the real cause: the file is there, so "not found" would send the
    // sysop looking for the wrong fault.
    EXPECT_EQ(fake.console->messages,
              std::vector<std::string>{"ERROR: cannot read the drop file DOOR.SYS: Permission denied"});
    EXPECT_FALSE(doorkit::callerInfo.dropFileRead);
}

// count is the most pieces wanted, not a promise: parts may be shorter, as "DOOR 2400" with 3
// gives two.
struct SplitCase {
    std::string text;
    int count;
    std::vector<std::string> parts;
};

// Blanks are not merged, and DOBBS.BAT relies on that: "DOOR  2400" has an empty second piece, so
// the speed is empty and 2400 moves to the port. An empty text gives no piece at all, although "A
// " gives an empty one at its end.
TEST(SplitText, PiecesAsTheDelimiterCutsThem) {
    const SplitCase cases[] = {
        {"DOOR 2400 1", 3, {"DOOR", "2400", "1"}},
        {"DOOR 2400", 3, {"DOOR", "2400"}},
        {"DOOR  2400", 3, {"DOOR", "", "2400"}},
        {"A B C D", 3, {"A", "B", "C"}},  // text after the last allowed piece is dropped
        {"A B C D", 1, {"A"}},
        {"ABC", 3, {"ABC"}},
        {"A ", 3, {"A", ""}},  // the rest after a final delimiter is an empty piece
        {" A", 3, {"", "A"}},
        {"", 3, {}},
        {"A B", 0, {}},
        {"a,b,,c", 5, {"a", "b", "", "c"}},
    };
    for (const SplitCase& c : cases) {
        // Taken from the text itself, so a row that holds a comma is cut at commas and its blanks
        // would stay inside the pieces.
        const char delimiter = c.text.find(',') != std::string::npos ? ',' : ' ';
        // The quotes make leading and trailing blanks visible in a failure message.
        EXPECT_EQ(doorkit::SplitText(c.text, c.count, delimiter), c.parts) << '"' << c.text << "\" count " << c.count;
    }
}

}  // namespace

// vexlo --dir changes into the door directory first; a relative drop-file path is still the
// sysop's, from where the door was started, and its kind is told from the path as typed.
TEST(DropFileStartDirectory, RelativePathsAreLookedUpFromWhereTheDoorStarted) {
    auto fake = fakes::InstallFakePlatform(true);
    fakes::TempDoorDir dir;                                                  // the door directory, now the current one
    const std::filesystem::path start = dir.path() / "PCBOARD" / "sfx.dat";  // names that match rules
    // Makes every level, sfx.dat included, which is a directory here despite its ending.
    std::filesystem::create_directories(start / "node2");
    const std::string startDir = start.string();
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before the read below. The name is in lower case while the path asked for is not, so
    // the search must ignore case under the start directory as well.
    std::ofstream(start / "node2" / "door.sys", std::ios::binary) << DoorSysWithNode("2");

    ASSERT_TRUE(doorkit::ReadDropFile("node2/DOOR.SYS", startDir));
    // The joined path contains PCBOARD and would give kind 7 if it were judged as a whole. Only
    // "node2/DOOR.SYS" may count, and that is kind 2.
    EXPECT_EQ(doorkit::callerInfo.dropFileKind, 2) << "the start directory's name decides nothing";
    EXPECT_EQ(doorkit::callerInfo.userName, "JOHN PUBLIC");
    EXPECT_EQ(doorkit::callerInfo.nodeNumber, "2");

    // An absolute path is used as it is typed, directory names and all: here PCBOARD decides.
    ASSERT_TRUE(doorkit::ReadDropFile(startDir + "/node2/door.sys", "/nonexistent"));
    // The start directory given here does not exist, so success shows that an absolute path never
    // uses it. Only the kind is checked, since the text file is no PCBOARD.SYS record and its
    // fields mean nothing when read as one.
    EXPECT_EQ(doorkit::callerInfo.dropFileKind, 7);

    // A file in the door directory is not found when the path is relative to the start.
    dir.Write("DORINFO1.DEF", kDorinfo);
    // The file lies in the current directory, where a call without a start directory would find
    // it. With one given there is no second search there, so the sysop cannot get a stale file of
    // the same name.
    EXPECT_FALSE(doorkit::ReadDropFile("DORINFO1.DEF", startDir));
    // The fake is the same for the whole test, so a count of one also shows that the two good
    // reads above wrote nothing.
    ASSERT_EQ(fake.console->messages.size(), 1u);
    EXPECT_EQ(fake.console->messages[0], "ERROR: DORINFO1.DEF not found or BBS type not recognized.")
        << "the sysop reads the path as the command line gave it";
}
