// sysop/doorcheck.cpp — the checks of `vexlo check`, in the order a call meets the files.
#include "sysop/doorcheck.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "doorkit/cli.h"
#include "doorkit/linkplan.h"
#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "doorkit/platform/host.h"
#include "doorkit/platform/platform.h"
#include "common/atomicfile.h"
#include "common/doorlock.h"
#include "common/safeopen.h"
#include "common/textnumber.h"
#include "publish/bulletins.h"
#include "formats/config.h"
#include "formats/dictionaryfile.h"
#include "formats/doorini.h"
#include "store/leaguelink.h"
#include "league/league.h"
#include "league/transport.h"
#include "formats/playerfile.h"
#include "store/maintenance.h"
#include "store/playerstore.h"
#include "lettergen/generator.h"
#include "formats/letterfile.h"
#include "rules/timegate.h"

namespace sysop {
namespace {

namespace fs = std::filesystem;

// Gathers findings in the order the checks make them. The checks are handed the same Report and
// decide for themselves whether to go on: an Error recorded here stops nothing, it is one more
// item in the list.
class Report {
public:
    void Ok(const std::string& subject, const std::string& detail) { Add(CheckLevel::Ok, subject, detail); }
    void Warn(const std::string& subject, const std::string& detail) { Add(CheckLevel::Warning, subject, detail); }
    void Error(const std::string& subject, const std::string& detail) { Add(CheckLevel::Error, subject, detail); }
    // Moves the list out, so it is called once, after the last check; nothing may rely on the
    // report's items afterwards.
    std::vector<CheckItem> Take() { return std::move(items_); }

private:
    void Add(CheckLevel level, const std::string& subject, const std::string& detail) {
        items_.push_back({level, subject, detail});
    }
    std::vector<CheckItem> items_;
};

// At most a line's first 80 characters: a file whose line runs to megabytes is quoted by its
// beginning, not printed whole.
constexpr size_t kLongestQuote = 80;

// A text of 80 characters is quoted whole; one of 81 shows its first 80, three dots and "(81
// characters)", so the reader sees that it was cut and by how much.
std::string Quoted(const std::string& text) {
    if (text.size() <= kLongestQuote) return "\"" + text + "\"";
    return "\"" + text.substr(0, kLongestQuote) + "...\" (" + std::to_string(text.size()) + " characters)";
}

// --- VEXLO.CFG --------------------------------------------------------------------------------

// VEXLO.CFG's first 13 lines as the file holds them, line ends dropped.
std::vector<std::string> ConfigLinesAsWritten() {
    // An empty list stands for a missing file as well as one that cannot be opened. CheckConfig
    // has read the file through ReadConfigFile before it asks for these lines, so here they serve
    // to show what was written, not whether the file is good.
    std::vector<std::string> lines;
    const std::string path = common::ResolveFileName("VEXLO.CFG");
    if (path.empty()) return lines;
    // O_NONBLOCK keeps the open from waiting when a FIFO lies at this name, and O_NOFOLLOW makes
    // it fail when the name is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return lines;
    // One read of at most 4096 bytes bounds the cost, however long the file is. A read that fails
    // or finds nothing leaves the text empty, and so the list too.
    std::string text(4096, '\0');
    const ssize_t n = ::read(fd, text.data(), text.size());
    ::close(fd);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    size_t start = 0;
    // A last line without a newline is kept, while a newline at the very end adds no empty line:
    // "a\r\nb\n" gives "a" and "b". The carriage return of a DOS line end is taken off below.
    while (lines.size() < static_cast<size_t>(formats::kConfigLines) && start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// A line of a file as the sysop's terminal may show it: printable, at most 80 characters.
std::string Printable80(const std::string& text) { return doorkit::Printable(text.substr(0, 80)); }

// Fills `config`, which the checks of the letter file, the dictionary and the bulletins go by. On
// false it must not be used, and CheckDoorDirectory leaves those three out.
bool CheckConfig(Report& report, formats::Config& config) {
    std::string error;
    if (!formats::ReadConfigFile(".", config, &error)) {
        report.Error("VEXLO.CFG", error.empty() ? "missing or shorter than 13 lines" : error);
        return false;
    }
    report.Ok("VEXLO.CFG", "line 2, the BBS's name: " + Quoted(config.bbsName));
    report.Ok("VEXLO.CFG", "lines 3-4, the sysop's name: " + Quoted(config.sysopName));
    // A number out of its range is brought into it by the call; the sysop hears which value it
    // then plays by, so a typo does not go unseen.
    const std::vector<std::string> lines = ConfigLinesAsWritten();
    struct RangedLine {
        int line;
        const char* what;
        long low;
        long high;
        int used;
    };
    for (const RangedLine& ranged : {RangedLine{6, "games per day", 1, 3, config.gamesPerDay},
                                     RangedLine{7, "days per call", 0, 3, config.daysPerCall},
                                     RangedLine{9, "letter set", 1, 5, config.letterSet}}) {
        const std::string label = "line " + std::to_string(ranged.line) + ", " + ranged.what + ": ";
        const std::string written =
            static_cast<size_t>(ranged.line) <= lines.size() ? lines[static_cast<size_t>(ranged.line) - 1] : "";
        const long value = common::RoundedWhole(common::LeadingNumber(written));
        if (value < ranged.low || value > ranged.high) {
            report.Warn("VEXLO.CFG", label + Quoted(Printable80(written)) + " is outside " +
                                         std::to_string(ranged.low) + ".." + std::to_string(ranged.high) +
                                         "; a call uses " + std::to_string(ranged.used));
        } else {
            report.Ok("VEXLO.CFG", label + std::to_string(ranged.used));
        }
    }
    report.Ok("VEXLO.CFG", "line 10, plain bulletin: " + Quoted(config.bulletinPath1));
    report.Ok("VEXLO.CFG", "line 11, colour bulletin: " + Quoted(config.bulletinPath2));
    report.Ok("VEXLO.CFG", "line 12, local sound: " + Quoted(config.localSound));
    report.Ok("VEXLO.CFG", "line 13, dictionary directory: " + Quoted(config.dictionaryDir));
    return true;
}

// --- the letter file ----------------------------------------------------------------------------

// Whether `stream` could have been drawn from `slots`: every letter from a slot of its own. A
// small bipartite matching (38 letters against 38 slots).
bool DrawnFrom(const std::string& stream, const lettergen::SlotLetters& slots) {
    // As many letters as slots, and no slot used twice: a stream that passes uses every slot
    // exactly once. That is why a stream of another length is refused before the matching begins.
    const int n = lettergen::kSlots;
    if (static_cast<int>(stream.size()) != n) return false;
    std::vector<int> slotOwner(n, -1);
    // Looks for a slot for `letter`, and if a fitting one is taken, asks its owner to move. With
    // slots {A,B} and {A} and the stream "AB", A takes the first slot; B fits that one alone, so A
    // is moved to the second and both are placed. Taking the first free slot without moving anyone
    // would wrongly refuse this stream.
    std::function<bool(int, std::vector<bool>&)> place = [&](int letter, std::vector<bool>& seen) {
        for (int s = 0; s < n; ++s) {
            if (seen[s]) continue;
            const auto& alternatives = slots[static_cast<size_t>(s)];
            if (std::find(alternatives.begin(), alternatives.end(), stream[static_cast<size_t>(letter)]) ==
                alternatives.end())
                continue;
            // Marked before the recursion: otherwise two letters after the same slot could send
            // each other round without end.
            seen[s] = true;
            // The owner is given up only once it has found another slot, so a failed attempt
            // leaves the slots as they were.
            if (slotOwner[s] < 0 || place(slotOwner[s], seen)) {
                slotOwner[s] = letter;
                return true;
            }
        }
        return false;
    };
    for (int letter = 0; letter < n; ++letter) {
        // The marks hold for one letter's search. The next letter starts with none, as slots
        // passed over before may be reachable now that owners have moved.
        std::vector<bool> seen(n, false);
        // A letter that finds no place now would find none after later moves either, so the first
        // failure settles the answer.
        if (!place(letter, seen)) return false;
    }
    return true;
}

// Tries the built-in sets one after another and joins the numbers of those that fit, as "2 or 4";
// the text is empty when none does. Sets may share letters, so more than one can fit the same
// file.
std::string SetsDrawnFrom(const formats::DayLines& lines) {
    std::string sets;
    for (int set = 1; set <= lettergen::kLetterSets; ++set) {
        const auto slots = lettergen::LoadLetterSet(set);
        // One segment that does not fit rules the set out, and `all` in both loop conditions ends
        // the search there. A set is named only after the segments of all days have passed.
        bool all = true;
        for (int day = 1; day <= formats::kDays && all; ++day) {
            for (int segment = 1; segment <= formats::kSegments && all; ++segment) {
                all = DrawnFrom(formats::Segment(lines[day], segment), slots);
            }
        }
        if (all) sets += (sets.empty() ? "" : " or ") + std::to_string(set);
    }
    return sets;
}

// mm-dd-yyyy of a file's last change, in local time.
std::string ChangedOn(const std::string& path) {
    // Zeroed before the call. A file that cannot be looked at gives an empty date, which the
    // caller shows and compares like any other.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    // The date takes 10 characters and its terminator, so 16 are enough.
    char text[16];
    std::strftime(text, sizeof text, "%m-%d-%Y", &local);
    return text;
}

// Whether `date` falls in the month of `today` by the rule the call's monthly maintenance
// follows, so what the check says of a month is what the next call does.
bool SameMonth(const std::string& date, const std::string& today) {
    // The month is cut from offset 0 and the year from offset 6 of mm-dd-yyyy: 03-15-2024 asks
    // whether `date` lies in month 3 of 2024. The day plays no part.
    return common::DateInMonth(date, common::FieldNumber(today, 0, 2), common::FieldNumber(today, 6, 4));
}

// Goes from the coarsest question to the finest: is there a file, can it be read, is it long
// enough, are its characters good. It returns at the first no, since the month and the letter set
// mean nothing for a file a call would not play from.
void CheckLetterFile(Report& report, const formats::Config& config, const std::string& today) {
    const std::string subject = "letter file";
    const std::string path = common::ResolveFileName(formats::kLetterFileName);
    if (path.empty()) {
        // A warning and not an error, because the next call mends it by itself; an unreadable file
        // below stops the call and is an error.
        report.Warn(subject, "missing; the next call draws one with vexldat");
        return;
    }
    formats::DayLines lines;
    std::string error;
    // How many letters a day's line must hold depends on the games played: with 3 games a day it
    // is three segments. The reader and the stray character test are given the same figure, so
    // both judge the same stretch of the line.
    const int needed = formats::kSegmentLength * config.gamesPerDay;
    const formats::ReadStatus status = formats::ReadLetterFile(path, lines, needed, &error);
    // Kept apart from a short file, as the remedy differs: here the letters may be perfectly good
    // and it is the owner or the permissions that have to change.
    if (status == formats::ReadStatus::Unreadable) {
        report.Error(subject, (error.empty() ? path + " cannot be read" : error) +
                                  ": a call stops and draws nothing over it (check its owner and permissions)");
        return;
    }
    if (status != formats::ReadStatus::Ok) {
        report.Error(subject, path + " is short: " + (error.empty() ? "fewer than 31 full lines" : error));
        return;
    }
    // Reached after a complete read, so `lines` is filled. Day 0 means that no line holds a stray
    // character; any other number is the line to look at.
    if (const int day = formats::FirstDayWithStrayCharacter(lines, needed); day != 0) {
        report.Error(subject, path + " holds a stray character on line " + std::to_string(day));
        return;
    }
    report.Ok(subject, path + ": 31 days of letters, well formed");
    // The month is taken from the file's time of last change, not from its letters, so touching or
    // copying the file counts as drawing it.
    const std::string changed = ChangedOn(path);
    if (SameMonth(changed, today)) {
        report.Ok(subject, "drawn this month (" + changed + ")");
    } else {
        report.Warn(subject, "last drawn on " + changed + ", not this month");
    }
    // Looking for the configured number as text inside "2 or 4" is enough while set numbers have
    // one digit; with a set 12 a search for "2" would match it by mistake.
    const std::string sets = SetsDrawnFrom(lines);
    if (sets.empty()) {
        report.Warn(subject, "its letters fit none of the built-in letter sets");
    } else if (sets.find(std::to_string(config.letterSet)) == std::string::npos) {
        report.Warn(subject, "drawn from letter set " + sets + ", but VEXLO.CFG line 9 says " +
                                 std::to_string(config.letterSet));
    } else {
        report.Ok(subject, "drawn from letter set " + sets);
    }
}

// --- the player file ----------------------------------------------------------------------------

void CheckPlayerFile(Report& report, const std::string& today) {
    const std::string subject = "player file";
    // Resolved here and not through store::PlayerFilePath, which falls back to the default name:
    // the empty path is what tells that there is no file.
    const std::string path = common::ResolveFileName(formats::kPlayerFileName);
    std::string obstacle;
    // Asked before the missing file is dealt with, because it decides what missing means. In a
    // directory that can be written the next call starts a month; in one that cannot, it fails.
    const bool savable = store::CanSavePlayerFile(&obstacle);
    if (path.empty()) {
        if (savable) {
            report.Warn(subject, "missing; the next call starts a new month");
        } else {
            report.Error(subject, "cannot be saved here: " + obstacle + "; a call cannot start the month");
        }
        return;
    }
    // A save writes a new file and renames it over the old one: the new one is the door user's,
    // and an owner the door's user cannot give it (root's, say) is lost at the next call.
    if (struct stat owner{}; ::lstat(path.c_str(), &owner) == 0 && owner.st_uid != ::geteuid()) {
        // getpwuid's answer lives in one buffer that the next call overwrites: a copy of each.
        const auto nameOf = [](uid_t uid) {
            const passwd* user = ::getpwuid(uid);
            // getpwuid gives null for an id without an account, such as one left by a deleted
            // user; the number is shown then.
            return user ? std::string(user->pw_name) : std::to_string(uid);
        };
        const std::string was = nameOf(owner.st_uid);
        const std::string door = nameOf(::geteuid());
        report.Warn(subject, path + " belongs to " + was + "; the next save replaces it with a file of " + door +
                                 ", the user a call runs as (chown it to that user to keep them agreeing)");
    }
    // No return here: the file can still be read, and the sysop gets the findings about its
    // contents in the same run.
    if (!savable) report.Error(subject, "cannot be saved here: " + obstacle + "; a call's scores would not be kept");
    std::string bytes;
    std::string error;
    if (common::ReadWholeFile(path, bytes, &error) != common::ReadResult::Ok) {
        report.Error(subject, "cannot be read: " + error);
        return;
    }
    // Must come before the decoding below, which is meant for bytes that pass as a player file.
    // The refusal is the same test LoadPlayerTable makes, so the check and a call agree on it.
    if (std::string damage; !formats::IsPlayerFileImage(bytes, &damage)) {
        report.Error(subject, path + " " + damage + "; a call refuses it");
        return;
    }
    if (const std::string size = formats::PlayerFileSizeNote(bytes.size()); !size.empty())
        report.Warn(subject, path + " " + size);
    const formats::PlayerTable table = formats::DecodePlayerTable(bytes);
    int players = 0;
    // Counting starts at row 2, since slot 1 holds last month's champion and no player of this
    // month. That is also why the total is given as kPlayerSlots - 1.
    for (int row = 2; row <= formats::kPlayerSlots; ++row) players += formats::IsEmptyRow(table[row]) ? 0 : 1;
    report.Ok(subject, path + ": " + std::to_string(players) + " of " + std::to_string(formats::kPlayerSlots - 1) +
                           " slots hold players");
    // ResetPlayerFile dates slot 1 with the day the new month began, and SavePlayerTable compares
    // the same field to notice that a month was closed meanwhile. The date in slot 1 therefore
    // speaks for the whole file.
    if (SameMonth(table[1].playedDate, today)) {
        report.Ok(subject, "this month's (started " + table[1].playedDate + ")");
    } else {
        report.Warn(subject, "of another month (" + table[1].playedDate + "); the next call starts a new month");
    }
    // Worked out from the raw bytes, because the decoded table no longer has to show what was
    // wrong in a slot. A warning suffices, as loading carries on and gives such a slot fresh
    // marks.
    const std::vector<int> damaged = formats::DamagedPlayerSlots(bytes);
    if (!damaged.empty()) {
        std::string list;
        for (int slot : damaged) list += (list.empty() ? "" : ", ") + std::to_string(slot);
        report.Warn(subject, "slots " + list + " hold dates or day marks the door does not write");
    }
}

// --- the dictionary -----------------------------------------------------------------------------

// A dictionary file a line at a time, opened as a call opens it. A line is kept up to a few
// hundred bytes and the rest of it passed over: no word is that long, and a file whose first
// line is half a gigabyte costs the memory of its beginning.
class DictionaryLines {
public:
    // fd_ stays -1 until a file is open, so an object whose Open failed has nothing to close.
    ~DictionaryLines() {
        if (fd_ >= 0) ::close(fd_);
    }
    // To be called once, before the first Next. On failure `error` has the reason and Next must
    // not be used.
    bool Open(const std::string& path, std::string* error) {
        return common::OpenFileSafely(path, O_RDONLY, fd_, error) == common::SafeOpenResult::Ok;
    }
    // The next line (its kept beginning, and a mark of the length when it was cut); false at the end.
    bool Next(std::string& line) {
        line.clear();
        // Counts all characters of the line and its newline, while `line` keeps the beginning. An
        // empty line thus has length 1 and is not taken for the end of the file.
        size_t length = 0;
        for (;;) {
            if (pos_ == fill_ && !Refill()) {
                // No more bytes and nothing counted is the true end. With something counted, this
                // is a last line without a newline, and it is handed out like the others.
                if (length == 0) return false;
                break;
            }
            const char* start = buffer_ + pos_;
            // Searches the filled part of the buffer. Without a newline there the line runs on, so
            // the rest of the buffer is taken and the loop fetches more.
            const char* end = static_cast<const char*>(std::memchr(start, '\n', fill_ - pos_));
            const size_t take = static_cast<size_t>((end ? end : buffer_ + fill_) - start);
            // Appends up to the limit and no further: with 250 characters kept and 100 more at
            // hand, 6 are added. The other 94 still count in `length` and are passed over.
            if (line.size() < kKeptLine) line.append(start, std::min(take, kKeptLine - line.size()));
            length += take;
            pos_ += take;
            if (end) {
                // Steps past the newline, so the next call starts on the next line instead of
                // finding an empty one.
                ++pos_;
                ++length;
                break;
            }
        }
        // What was passed over still counts as characters of the line, so it is no word.
        if (line.size() == kKeptLine && length > kKeptLine) line += "...";
        return true;
    }
    unsigned long long bytes() const { return bytes_; }
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

private:
    static constexpr size_t kKeptLine = 256;
    // Called when the buffer is used up. It returns false at the end of the file and on a read
    // error alike; failed() tells the two apart, so whoever loops over Next has to ask it
    // afterwards.
    bool Refill() {
        pos_ = fill_ = 0;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
            // A read broken off by a signal has lost nothing and is tried again; taken as an error
            // it would report a good file as damaged.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                failed_ = true;
                error_ = std::strerror(errno);
                return false;
            }
            fill_ = static_cast<size_t>(n);
            // The bytes read so far, not the file's size: a reader that stops early has counted
            // whole buffers up to that point.
            bytes_ += fill_;
            return n > 0;
        }
    }
    int fd_ = -1;
    char buffer_[65536];
    size_t pos_ = 0;
    size_t fill_ = 0;
    unsigned long long bytes_ = 0;
    bool failed_ = false;
    std::string error_;
};

// Goes through the files for A to Z and holds one word at a time besides the current one, so size
// costs time but no memory. A letter without a file is gathered into one message, while trouble
// inside a file is reported per file.
void CheckDictionary(Report& report, const formats::Config& config) {
    const std::string dir = formats::DictionaryLookupDir(config.dictionaryDir);
    const std::string shownDir = dir.empty() ? std::string("./") : dir;
    int found = 0;
    uintmax_t bytes = 0;
    std::string missing;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string path = formats::DictionaryFilePath(dir, letter);
        if (path.empty()) {
            missing += letter;
            continue;
        }
        std::string error;
        DictionaryLines lines;
        if (!lines.Open(path, &error)) {
            // Such a file goes neither into `found` nor into `missing`: it is there, but none of
            // its words were looked at.
            report.Error("dictionary", path + " cannot be read: " + error);
            continue;
        }
        ++found;
        // Empty until the first word has been accepted, so that word is compared with nothing.
        std::string previous;
        int words = 0;
        std::string line;
        while (lines.Next(line)) {
            // The word as a call's lookup reads the line.
            const std::string word(formats::DictionaryItem(line));
            if (word.empty()) continue;
            // Blank items were skipped above, so word[0] exists. In the file for C, "CAT'S" fails
            // for its apostrophe and "DOG" for its first letter. The loop leaves at the first such
            // word, as one wrong spot would otherwise bring a message for thousands of lines.
            if (word[0] != letter || word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) {
                report.Error("dictionary", path + ": " + Quoted(word) + " is no capital word beginning with " + letter);
                break;
            }
            // Equal words are refused as well: after "CAT", both "CAR" and a second "CAT" are
            // errors, while "CATS" is in order, since a shorter word sorts before a longer one
            // that begins with it.
            if (!previous.empty() && word <= previous) {
                report.Error("dictionary", path + ": " + Quoted(word) + " follows " + Quoted(previous) +
                                               "; the file must be in ascending order");
                break;
            }
            previous = word;
            ++words;
        }
        // Asked after the loop because Next ends the same way on a read error as at the end of the
        // file; without it half a dictionary would pass as a whole one.
        if (lines.failed()) report.Error("dictionary", path + " could not be read to its end: " + lines.error());
        bytes += lines.bytes();
        // Also reached when the first word was refused, so a file can get both that error and this
        // warning.
        if (words == 0) report.Warn("dictionary", path + " holds no word");
    }
    if (!missing.empty()) {
        report.Error("dictionary", "no file for " + missing + " in " + Quoted(shownDir) +
                                       ": no word beginning with those letters is found");
    }
    if (found > 0) {
        report.Ok("dictionary", std::to_string(found) + " of 26 files in " + Quoted(shownDir) + ", " +
                                    std::to_string(bytes / 1024) + " KB");
    }
}

// --- the bulletins ------------------------------------------------------------------------------

// Room enough for a bulletin or a web file, to ask whether the disk would take one.
constexpr size_t kCheckedSize = 64 * 1024;

// `configured` is the text of the VEXLO.CFG line. NONE is sorted out before a path is made of it;
// after that both questions, whether the file can be written and where the write would end up,
// must be answered well before the Ok.
void CheckBulletin(Report& report, const std::string& which, const std::string& configured) {
    if (publish::IsNoBulletin(configured)) {
        report.Ok(which, "NONE: not written");
        return;
    }
    const std::string path = publish::BulletinPath(configured);
    if (std::string obstacle; !common::CanWriteFile(path, kCheckedSize, &obstacle)) {
        report.Error(which, Quoted(configured) + ": " + obstacle + "; a save skips it with a note");
        return;
    }
    if (std::string target, why; !common::WriteTarget(path, &target, &why)) {
        report.Error(which, why);
        return;
    }
    report.Ok(which, Quoted(path) + " can be written");
}

// --- vexldat ------------------------------------------------------------------------------------

void CheckGenerator(Report& report) {
    // An empty path means that no generator was found, with the reason in `problem`. The stray
    // copy below is looked for in that case too, since it may be why the sysop thinks one is
    // installed.
    const store::LetterGenerator generator = store::FindLetterGenerator(formats::ReadDoorIni("."));
    // One in the door directory is never run: whoever may write there could have laid it.
    std::error_code ec;
    // A vexldat here is left alone when it is the very file the door runs, for instance with vexlo
    // itself installed in this directory. equivalent compares the files and not their names, and
    // an error counts as not the same, so the warning stays in doubtful cases.
    if (const std::string here = common::ResolveFileName("vexldat");
        !here.empty() && !(!generator.path.empty() && std::filesystem::equivalent(here, generator.path, ec))) {
        report.Warn("vexldat", Quoted(here) +
                                   " in the door directory is never run (the door runs only the vexldat beside vexlo "
                                   "or the one VEXLO.INI [files] vexldat names); remove it");
    }
    if (generator.path.empty()) {
        report.Error("vexldat", generator.problem);
        return;
    }
    // Run from the root directory, where it finds no VEXLO.CFG and could write no letters even
    // if it took --version for something else: check writes nothing in the door directory.
    const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The working directory belongs to the whole process, so the door directory is held open as
    // `here` and returned to right after the child has ended. If the change to the root fails, the
    // child is not run and the status is -1.
    int status = ::chdir("/") == 0 ? doorkit::RunChildProgram({generator.path, "--version"}, false) : -1;
    if (here >= 0) {
        // The checks that follow use relative names, so a failed return is not passed over: it
        // turns the result into a failure.
        if (::fchdir(here) != 0) status = -1;
        ::close(here);
    }
    const std::string named = generator.path + " (" + generator.where + ")";
    if (status != 0) {
        report.Error("vexldat",
                     "the door would run " + named + ", which does not run (status " + std::to_string(status) + ")");
        return;
    }
    report.Ok("vexldat", "the door runs " + named);
}

// --- the door directory itself ---------------------------------------------------------------

std::string OctalMode(mode_t mode) {
    // The mask keeps the permission bits with setuid, setgid and sticky and drops the file type: a
    // directory's 040775 is shown as 0775. Four digits and the terminator fit the 8 characters.
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The number stands in for a group that has no entry of its own.
std::string GroupName(gid_t gid) {
    const group* entry = ::getgrgid(gid);
    return entry ? std::string(entry->gr_name) : std::to_string(gid);
}

// The users besides `owner` and this one whose group `gid` is, by membership or as their own.
std::string OtherMembers(gid_t gid, uid_t owner) {
    // Both sources are needed: a group's entry lists its added members, but usually not the users
    // who have it as their primary group, and those are found by going through the accounts.
    std::vector<std::string> names;
    const auto add = [&](const std::string& name) {
        // The directory's owner and the user running the check are expected to write there and are
        // left out. A listed name without an account cannot be compared and is kept.
        const passwd* user = ::getpwnam(name.c_str());
        if (user && (user->pw_uid == owner || user->pw_uid == ::geteuid())) return;
        // Someone can be both a listed member and have the group as his own; the search keeps him
        // from being named twice.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    if (const group* entry = ::getgrgid(gid)) {
        for (char** member = entry->gr_mem; member && *member; ++member) add(*member);
    }
    ::setpwent();
    while (const passwd* user = ::getpwent()) {
        // The name becomes a std::string on the way into `add`, a copy made before getpwnam in
        // there can reuse the storage getpwent answered from.
        if (user->pw_gid == gid) add(user->pw_name);
    }
    ::endpwent();
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

// Whoever may write the door directory may lay links in it that steer the door's writes, or
// replace its files; the door refuses links of others, and says which.
void CheckDirectoryAccess(Report& report) {
    struct stat dir {};
    if (::stat(".", &dir) != 0) return;
    // World-writable is asked first and group-writable only otherwise, so a directory with mode
    // 0777 gets one warning, the wider one.
    if ((dir.st_mode & S_IWOTH) != 0) {
        report.Warn("door directory",
                    "every user of this machine may write it (mode " + OctalMode(dir.st_mode) + "): chmod o-w it");
    } else if ((dir.st_mode & S_IWGRP) != 0) {
        const std::string others = OtherMembers(dir.st_gid, dir.st_uid);
        // A group that has nobody else in it gives no one new access, so the common case of a user
        // with a private group and mode 0775 stays quiet.
        if (!others.empty()) {
            report.Warn("door directory", "the group " + GroupName(dir.st_gid) + " may write it (mode " +
                                              OctalMode(dir.st_mode) + "), and so may " + others +
                                              ": each of them may lay files and links at the door's names; chmod g-w "
                                              "it unless every one is a node of this BBS");
        }
    }
    std::error_code ec;
    // Looks at the entries of the door directory itself and not below it. An error ends the loop
    // without a message, and the checks after it still run.
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        struct stat link {};
        const std::string name = it->path().filename().string();
        // lstat looks at a link itself and not at what it points to; with stat the link test below
        // could never be true. An entry that vanished since it was listed is skipped.
        if (::lstat(name.c_str(), &link) != 0) continue;
        const bool trusted = link.st_uid == dir.st_uid || link.st_uid == ::geteuid() || link.st_uid == 0;
        if (S_ISLNK(link.st_mode)) {
            // Narrower than the test for files: a link of root's is reported too, unless root owns
            // the directory or runs the check.
            if (link.st_uid == dir.st_uid || link.st_uid == ::geteuid()) continue;
            report.Warn(name, "a symbolic link of " + common::OwnerName(link.st_uid) +
                                  "'s, not of the door directory's owner " + common::OwnerName(dir.st_uid) +
                                  ": the door writes nothing through it");
            continue;
        }
        // What is left besides links, files and directories is pipes, sockets and devices. They
        // are reported whoever owns them.
        if (!S_ISREG(link.st_mode) && !S_ISDIR(link.st_mode)) {
            report.Warn(name, common::KindOf(link.st_mode) + " of " + common::OwnerName(link.st_uid) +
                                  "'s: the door opens nothing but plain files, and refuses it where it looks for "
                                  "one of its files; remove it");
            continue;
        }
        if (!trusted) {
            report.Warn(name, (S_ISDIR(link.st_mode) ? "a directory" : "a file") + std::string(" of ") +
                                  common::OwnerName(link.st_uid) + "'s, not of the door directory's owner " +
                                  common::OwnerName(dir.st_uid) +
                                  (S_ISDIR(link.st_mode) ? ": the door writes nothing into it"
                                                         : ": a file the door rewrites there is its own, mode 0644"));
        }
    }
    struct stat lock {};
    // One bit for others is enough, whichever it is: mode 0604 is reported like 0666. A lock file
    // that does not exist yet gives no finding here.
    if (::lstat(common::kLockFileName, &lock) == 0 && S_ISREG(lock.st_mode) && (lock.st_mode & S_IRWXO) != 0) {
        report.Warn(common::kLockFileName, "others may open it (mode " + OctalMode(lock.st_mode) +
                                               ") and hold the lock, so that every save waits for them: chmod o-rwx it "
                                               "(the door's next save does)");
    }
    // An error and not a warning, because SavePlayerTable and CommitTable both write nothing
    // without the lock.
    if (std::string problem; !common::LockCanBeTaken(".", &problem)) {
        report.Error(common::kLockFileName, problem + "; no save can be made until it is mended");
    }
}

// --- VEXLO.INI ----------------------------------------------------------------------------------

void CheckLeagueDirectory(Report& report, const std::string& what, const std::string& dir) {
    std::error_code ec;
    if (dir.empty()) return;
    // A directory that does not exist yet is a warning, one that exists and cannot be used an
    // error. Writing and searching are asked for together, as making or renaming a file in a
    // directory takes both.
    if (!fs::is_directory(dir, ec)) {
        report.Warn("league", what + " " + Quoted(dir) + " does not exist yet");
    } else if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        report.Error("league", what + " " + Quoted(dir) + " is not writable by this user (" + std::strerror(errno) +
                                   "): put the user in the mailer's group and chmod 2770 the directory");
    }
}

// A directory the mailer shares with the door: the mailer runs as another user of its group, so
// the group must be able to write it, and a setgid bit gives the door's new files its group.
void CheckSharedDirectory(Report& report, const std::string& what, const std::string& dir) {
    struct stat info {};
    // Looks at the modes of existing directories and nothing else; an empty, missing or wrong name
    // is passed over, so this adds no second message about it.
    if (dir.empty() || ::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    // The group needs reading, writing and searching together, so 2750 fails here. A mode of 0770
    // passes and is caught by the setgid test below. One warning is enough per directory, as the
    // same chmod 2770 mends both.
    if ((info.st_mode & S_IRWXG) != S_IRWXG) {
        report.Warn("league", what + " " + Quoted(dir) +
                                  " is not group-writable: the mailer in its group cannot "
                                  "read or remove what the door puts there (chmod 2770)");
    } else if ((info.st_mode & S_ISGID) == 0) {
        report.Warn("league", what + " " + Quoted(dir) +
                                  " has no setgid bit: the door's files there get its own "
                                  "group, not the mailer's (chmod 2770)");
    }
}

// Busy flags older than the longest session: a mailer killed mid-session leaves them, and the
// member gets nothing until they go.
void CheckBusyFlags(Report& report, const league::Settings& league) {
    for (const league::Member& member : league.members) {
        // The busy flag lies beside the member's flow file and has the same name but for its
        // ending, so the path is made from that file's.
        fs::path flag = league::FlowFilePath(league, member.id);
        flag.replace_extension(".bsy");
        struct stat info {};
        if (::stat(flag.c_str(), &info) != 0) continue;
        // Whole minutes, rounded down: at 59 minutes and 59 seconds there is no warning yet. The
        // text gives whole hours, so 150 minutes read as "2 h old".
        const long minutes = static_cast<long>(std::time(nullptr) - info.st_mtime) / 60;
        if (minutes >= 60) {
            report.Warn("league", "the busy flag " + Quoted(flag.string()) + " of " + member.id.Text() + " is " +
                                      std::to_string(minutes / 60) +
                                      " h old: left by a mailer that was killed? "
                                      "Remove it when no session with that member runs");
        }
    }
}

// Hand-offs left in the queue are a warning, since they are tried again without the sysop; an
// empty queue is not mentioned. They are listed in one message, so a long queue does not bury the
// rest.
void CheckQueue(Report& report) {
    const auto queue = league::QueuedHandoffs();
    if (queue.empty()) return;
    std::string what;
    for (const league::Handoff& h : queue) {
        if (!what.empty()) what += ", ";
        // Zone 0 marks a hand-off that is for no single member, so the text names the outbound
        // instead of an address.
        what += h.name + (h.member.zone == 0 ? std::string(" to the outbound") : " for " + h.member.Text());
    }
    report.Warn("league", std::to_string(queue.size()) + " hand-offs to the mailer wait in " + league::kQueueFileName +
                              " (tried again at every save, import and maintenance): " + what);
}

// The [league] section as a call takes it up: the board plays in the league only when it is
// whole, so every problem is an error.
void CheckLeague(Report& report, const formats::DoorIni& ini) {
    std::vector<std::string> notes;
    // The same function a call uses to read the section; what it objects to comes back in `notes`.
    // Without a result there are no settings to check directories or members by, and the function
    // ends after reporting the notes.
    const auto league = store::LeagueFrom(ini, notes);
    for (const std::string& note : notes) report.Error("league", note);
    if (!league) return;
    report.Ok("league", Quoted(league->name) + ": this board " + league->board.Text() + ", " +
                            std::to_string(league->members.size()) + " other members, transport " +
                            (league->transport == league::Transport::Bso ? "bso" : "dir") + ", letter set " +
                            std::to_string(league->letterSet) + ", " + std::to_string(league->gamesPerDay) +
                            " games a day");
    if (std::string trouble; !league::CanWorkInbound(league->inbound, &trouble)) {
        report.Error("league", trouble);
    }
    CheckLeagueDirectory(report, "the outbound", league->outbound);
    CheckLeagueDirectory(report, "the packet directory", league->packets);
    // With this transport the mailer works in the directories itself, as another user, so the
    // group's rights and the busy flags matter. With the other they are not looked at.
    if (league->transport == league::Transport::Bso) {
        CheckSharedDirectory(report, "the inbound", league->inbound);
        CheckSharedDirectory(report, "the outbound", league->outbound);
        CheckSharedDirectory(report, "the packet directory", league->packets);
        CheckBusyFlags(report, *league);
    }
    CheckQueue(report);
    std::string error;
    // Called for its answer alone: the table is not used here, but one that cannot be loaded has
    // to show up before a call needs it.
    if (!league::LoadLeagueTable(&error)) report.Error("league", error);
}

// The web files as a save writes them: the same path, the same question of whether it can be.
void CheckWebFiles(Report& report, const formats::DoorIni& ini) {
    // A key without a value means that file is not wanted and gives no finding. The two are judged
    // separately, so trouble with one does not hide the state of the other.
    for (const char* key : {"html", "json"}) {
        const std::string configured = ini.Value("web", key);
        if (configured.empty()) continue;
        const std::string path = publish::BulletinPath(configured);
        if (std::string obstacle; !common::CanWriteFile(path, kCheckedSize, &obstacle)) {
            report.Error("web", std::string(key) + " = " + Quoted(configured) + ": " + obstacle +
                                    "; a save skips it with a note");
        } else {
            report.Ok("web", std::string(key) + " = " + Quoted(path) + " can be written");
        }
    }
}

// Reports in the order of what depends on what: whether there is a file, how it read, who may read
// the key in it, and then the sections. Having no file at all is a good state, as the league and
// the web files are optional.
void CheckIni(Report& report) {
    const formats::DoorIni ini = formats::ReadDoorIni(".");
    if (!ini.present) {
        report.Ok(formats::kDoorIniName, "none: no league, no web files");
        return;
    }
    for (const std::string& note : ini.notes) report.Warn(formats::kDoorIniName, note);
    report.Ok(formats::kDoorIniName, ini.path + ": " + std::to_string(ini.entries.size()) + " settings read");
    // Which settings are secret is marked in the table of known keys, so a secret key added there
    // is covered here without a change.
    bool holdsSecret = false;
    for (const formats::IniKey& key : formats::KnownIniKeys())
        holdsSecret = holdsSecret || (key.secret && ini.Has(key.section, key.key));
    // Returns before the sections are looked at: while others can read the key, this error is the
    // last thing said about the file. Without a key in it the file may be readable by all.
    if (holdsSecret && ini.readableByOthers) {
        report.Error(formats::kDoorIniName,
                     ini.path + " holds the league key and others may read it: chmod 600 " + ini.path);
        return;
    }
    if (holdsSecret) report.Ok(formats::kDoorIniName, "the league key is readable by its owner only");
    if (ini.HasSection("league")) CheckLeague(report, ini);
    if (ini.HasSection("web")) CheckWebFiles(report, ini);
}

// --- the drop file ------------------------------------------------------------------------------

// How a call would take the drop file: the same reader, the same choice of line and console,
// the same time gate. Every text from the file is shown with its control bytes escaped, so a
// drop file cannot drive the sysop's terminal.
void CheckDropFile(Report& report, const doorkit::DoorOptions& options, const std::string& startDir) {
    const std::string subject = "drop file";
    const std::string typed = options.dropFile;
    const auto shown = [](const std::string& text) { return Quoted(doorkit::Printable(text)); };
    const std::string hint = doorkit::DropFileHint(typed);
    // The name was typed relative to the directory the command was started in, and the check runs
    // in the door directory; hence FromStartDirectory before the lookup.
    if (common::ResolveFileName(doorkit::FromStartDirectory(typed, startDir)).empty()) {
        report.Error(subject, shown(typed) + " not found" + (hint.empty() ? "" : "; " + hint));
        return;
    }
    // The kind is told from the name, and a negative number means unknown. Asking first lets the
    // message say what is wrong, where the reading below has one text for both failures.
    if (doorkit::DropFileKindOf(typed) < 0) {
        report.Error(subject, shown(typed) + " is of no known kind (DORINFOn.DEF, DOOR.SYS, DOOR32.SYS, ...)" +
                                  (hint.empty() ? "" : "; " + hint));
        return;
    }
    if (!doorkit::ReadDropFile(typed, startDir)) {
        report.Error(subject, shown(typed) + " not found or of no known kind");
        return;
    }
    // ReadDropFile leaves its result in the shared callerInfo. The steps below work on a copy, so
    // what they choose for this trial does not reach the shared one.
    doorkit::CallerInfo caller = doorkit::callerInfo;
    // Comes before the report, so the node shown is the one a call would settle on from the
    // options, the drop file and the environment.
    doorkit::ChooseNode(options, caller, doorkit::ReadBbsEnvironment(doorkit::ProcessEnvironment()));
    report.Ok(subject, "kind " + std::to_string(caller.dropFileKind) + ", caller " + shown(caller.userName) +
                           ", minutes " + shown(caller.minutesLeft) + ", emulation " + shown(caller.emulation) +
                           ", port " + shown(caller.commPort) + ", speed " + shown(caller.connectSpeed) +
                           (caller.nodeNumber.empty() ? "" : ", node " + shown(caller.nodeNumber)));
    // True for an empty name and for one made of blanks alone.
    if (caller.userName.find_first_not_of(' ') == std::string::npos) report.Error(subject, "it names no caller");
    if (caller.nodeNumber.empty()) {
        report.Warn(subject,
                    "it names no node (CHAIN.TXT never does, nor *INFO.BBS, CALLINFO.BBS, SFDOORS.DAT, PCBOARD.SYS "
                    "or DOBBS.BAT; DOOR.SYS line 4 or DOOR32.SYS line 11 is empty): a call takes --node N, else the "
                    "node the BBS's environment gives (WWIV_INSTANCE, SBBSNNUM), else plays as node 0, and a second "
                    "such call is refused while one plays; give the command line --node (%N on WWIV, %# on "
                    "Synchronet)");
    }
    // The text and the number read from it are both shown in the error, so a field that was
    // misread can be told from a caller who is short of time. The check goes on either way, to the
    // line and the console.
    const int minutes = doorkit::MinutesFromText(caller.minutesLeft);
    if (!rules::EnoughTimeForTurn(minutes)) {
        report.Error(subject, "minutes " + shown(caller.minutesLeft) + " read as " + std::to_string(minutes) +
                                  ": a call refuses the turn, which needs more than 20 minutes");
    }
    // Has to run before PlanLink, which makes its plan from the caller as this step leaves it.
    // What it changed is returned as text and closes the last line of the report.
    const std::string change = doorkit::ApplyCallKind(options, caller);
    // DOOR32.SYS's descriptor is open only inside the call the BBS starts: from a shell it is
    // taken as the call takes it, a socket.
    const doorkit::LinkPlan plan = doorkit::PlanLink(options, caller, [](int) { return true; });
    // Stands when the plan has no line; the three kinds tested below replace it.
    std::string line = "local (no line)";
    if (plan.line == doorkit::LinkPlan::Line::kStream) {
        // Standard input and output together are called stdio; any other pair is named by its
        // input descriptor.
        line = plan.inFd == 0 && plan.outFd == 1 ? "stdio" : "descriptor " + std::to_string(plan.inFd);
        // The descriptor is the one the drop file gave, and it is not 0, which would be standard
        // input and already has its name above.
        if (plan.inFd >= 0 && plan.inFd == caller.commHandle && plan.inFd != 0) {
            line = "the socket the BBS hands over as descriptor " + std::to_string(plan.inFd) +
                   "; check cannot see it from outside the call (on a pty the BBS relays, as Talisman's "
                   "and MagickaBBS's, the call uses stdio instead)";
        }
    } else if (plan.line == doorkit::LinkPlan::Line::kDevice) {
        line = plan.device;
    } else if (plan.line == doorkit::LinkPlan::Line::kConnect) {
        line = "connect:" + plan.connectHost + ":" + plan.connectPort;
    }
    if (plan.telnet) line += ", telnet";
    // "none" stays when the plan has no console, and then there are no sysop keys either, as
    // `sysopKeys` is drawn from the same field.
    std::string console = "none";
    if (plan.console == doorkit::LinkPlan::ConsoleAt::kOwnTerminal) console = "this terminal";
    if (plan.console == doorkit::LinkPlan::ConsoleAt::kDevice) console = plan.consoleDevice;
    const bool sysopKeys = plan.console != doorkit::LinkPlan::ConsoleAt::kNone;
    report.Ok(subject, "a call would use the line " + line + " and the console " + console +
                           (sysopKeys ? " (sysop keys there)" : " (no sysop keys, no shell)") +
                           (change.empty() ? "" : "; " + change));
}

}  // namespace

// The switch has no default, so a compiler can point out a level added later and forgotten here.
// The empty text after it is for a value that is none of the three.
const char* LevelName(CheckLevel level) {
    switch (level) {
        case CheckLevel::Ok: return "ok";
        case CheckLevel::Warning: return "warning";
        case CheckLevel::Error: return "error";
    }
    return "";
}

// Where a call's notes go today and whether that place takes them, in the order a call tries
// them; a warning when a note could reach nobody.
void CheckNotes(Report& report, const doorkit::DoorOptions& options) {
    const char* subject = "notes";
    // "auto", "none" and an empty setting name no particular console, so the list of places then
    // begins with the log.
    const bool console = options.console != "auto" && options.console != "none" && !options.console.empty();
    std::string places = console ? "the console " + options.console + ", then " : "";
    bool taken = false;
    if (!options.logFile.empty()) {
        std::string obstacle;
        // The log is tried and not just named; `taken` stays false without a log, which is why the
        // warning at the end asks for the name as well.
        taken = doorkit::NotesFileTakesNotes(options.logFile, &obstacle);
        places += "the log " + options.logFile + (taken ? " (takes them)" : " (refuses them: " + obstacle + ")");
    } else {
        places += "no log (no --log, no [door] log)";
    }
    places += ", else stderr when it is not the caller's line";
    const bool syslog = doorkit::SyslogListening();
    places += syslog ? ", else syslog (/dev/log listens)" : ", else syslog (nobody listens on /dev/log)";
    const std::string last = doorkit::LastResortNotesPath();
    // This first text is shown when there is no path at all: the test below then stops at the
    // empty path and never gets to replace it. With a path, the obstacle comes from the trial.
    std::string lastObstacle = "the door's user has no home";
    const bool lastTakes = !last.empty() && doorkit::NotesFileTakesNotes(last, &lastObstacle);
    places += ", else " + (last.empty() ? std::string("no file of last resort") : last) +
              (lastTakes ? " (takes them)" : " (refuses them: " + lastObstacle + ")");
    // A log the sysop named that refuses notes is a warning; the places after it are named, as
    // whether they are reached depends on what the BBS gives the call as stderr.
    if (!options.logFile.empty() && !taken) {
        report.Warn(subject, "a call's notes go to " + places);
    } else {
        report.Ok(subject, "a call's notes go to " + places);
    }
}

// Runs the checks one after another on a single Report and gives back its items in that order.
// Names are looked up relative to the working directory, so the process must already stand in the
// door directory; `startDir` is there for the drop file's name alone.
std::vector<CheckItem> CheckDoorDirectory(const doorkit::DoorOptions& options, const std::string& startDir) {
    Report report;
    // Fetched once and handed on, so the letter file and the player file are measured against the
    // same day even if midnight passes between them.
    const std::string today = doorkit::ThePlatform().date->Today();
    formats::Config config;
    // These four findings need settings from VEXLO.CFG. Without it they would be judged by made-up
    // defaults, so they are left out, while the checks after the block do not need it and still
    // run.
    if (CheckConfig(report, config)) {
        CheckLetterFile(report, config, today);
        CheckDictionary(report, config);
        CheckBulletin(report, "plain bulletin", config.bulletinPath1);
        CheckBulletin(report, "colour bulletin", config.bulletinPath2);
    }
    CheckPlayerFile(report, today);
    CheckDirectoryAccess(report);
    CheckGenerator(report);
    CheckIni(report);
    CheckNotes(report, options);
    // The drop file is checked when one was named on the command; a plain check of the directory
    // has no caller to look at.
    if (!options.dropFile.empty()) CheckDropFile(report, options, startDir);
    return report.Take();
}

}  // namespace sysop
