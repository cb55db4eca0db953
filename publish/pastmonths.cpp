// publish/pastmonths.cpp — keeping the closing month's web files and the list of past champions.
#include "publish/pastmonths.h"

#include <algorithm>
#include <cctype>

#include "common/plaintext.h"
#include "common/atomicfile.h"
#include "common/textnumber.h"
#include "doorkit/doorkit.h"
#include "doorkit/log.h"
#include "formats/playerfile.h"
#include "store/leaguelink.h"

namespace publish {
namespace {

// An empty text is refused, so what passes can go to the number conversions below. The cast
// matters because isdigit is undefined for negative values, which bytes above 127 are where char
// is signed.
bool Digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// ParseLine wants two digits for the month, so May must be written as "05".
std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// One line "yyyy-mm points name"; false when it is not of that form.
bool ParseLine(std::string_view line, PastChampion& out) {
    // Ten is the shortest valid line: "2026-05 0 " with one digit of points and an empty name.
    // Testing the length first also makes the two index accesses valid.
    if (line.size() < 10 || line[4] != '-' || line[7] != ' ') return false;
    if (!Digits(line.substr(0, 4)) || !Digits(line.substr(5, 2))) return false;
    const int year = std::stoi(std::string(line.substr(0, 4)));
    const int month = std::stoi(std::string(line.substr(5, 2)));
    // A year below 1000 would be written back without its leading zero and no longer be read as
    // four digits.
    if (year < 1000 || month < 1 || month > 12) return false;
    std::string_view rest = line.substr(8);
    const size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) return false;
    std::string_view points = rest.substr(0, blank);
    const bool negative = !points.empty() && points[0] == '-';
    if (negative) points.remove_prefix(1);
    // Nine digits at most keep the conversion from overflowing, and a lone "-" fails as empty.
    // "2026-05 -120 Ann B" gives -120 points and the name "Ann B". `out` is touched only after
    // this last test, so a refused line leaves it unchanged.
    if (!Digits(points) || points.size() > 9) return false;
    out.year = year;
    out.month = month;
    out.points = std::stoll(std::string(points)) * (negative ? -1 : 1);
    out.name = std::string(rest.substr(blank + 1));
    return true;
}

// Puts the newest month first. Equal months are not newer than each other, as the sort requires of
// its comparison.
bool Newer(const PastChampion& a, const PastChampion& b) {
    return a.year != b.year ? a.year > b.year : a.month > b.month;
}

// The name as one line can hold it: no control byte (a line break would split the entry).
std::string LineName(std::string_view name) { return common::WithoutControlBytes(common::WithoutPadding(name)); }

// The existing file for `configured` (under any case), or empty.
bool WebFileThere(const std::string& configured) {
    return !configured.empty() && !common::ResolveFileName(configured).empty();
}

struct PastFile {
    std::vector<PastChampion> months;
    std::vector<std::string> unread;  // lines that are no month, kept as they are
};

PastFile ReadPastFile() {
    PastFile file;
    const std::string path = common::ResolveFileName(kPastMonthsFileName);
    // No file yet is the normal state before the first month is kept, so it gives an empty list
    // without a note.
    if (path.empty()) return file;
    std::string bytes;
    std::string why;
    if (common::ReadWholeFile(path, bytes, &why) != common::ReadResult::Ok) {
        doorkit::DoorSysopNote(std::string(kPastMonthsFileName) + " cannot be read (" + why +
                               "); the web files list no past months");
        return file;
    }
    std::vector<std::string> notes;
    file.months = ParsePastMonths(bytes, &notes, &file.unread);
    for (const std::string& note : notes) doorkit::DoorSysopNote(note);
    return file;
}

}  // namespace

// Puts the month before the extension: "web/scores.html" for May 2026 becomes
// "web/scores-2026-05.html". In "web.d/scores" the last dot lies before the name, so the suffix
// goes to the end. Keeping a month and looking it up later must both use this rule, or the kept
// files are not found.
std::string PastMonthPath(std::string_view configured, int year, int month) {
    const std::string suffix = "-" + std::to_string(year) + "-" + TwoDigits(month);
    const size_t slash = configured.rfind('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = configured.rfind('.');
    // A dot that begins the name (".scores") or lies in a directory is no extension.
    if (dot == std::string_view::npos || dot <= nameStart) return std::string(configured) + suffix;
    return std::string(configured.substr(0, dot)) + suffix + std::string(configured.substr(dot));
}

std::string FileNameOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Reads the list in whatever order its lines stand and returns it newest first. Either output
// pointer may be null. Line ends may be LF or CR LF, and the last line may lack one.
std::vector<PastChampion> ParsePastMonths(std::string_view text, std::vector<std::string>* notes,
                                          std::vector<std::string>* unread) {
    std::vector<PastChampion> months;
    size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        // Moved on before the empty-line test, whose `continue` would otherwise read the same line
        // forever. The line number has also been counted by then, so notes match what an editor
        // shows.
        start = end + 1;
        if (line.empty()) continue;
        PastChampion month;
        if (ParseLine(line, month)) {
            // Going through WithPastMonth sorts as it reads and lets a later line for the same
            // month replace an earlier one.
            months = WithPastMonth(std::move(months), month);
        } else {
            if (unread) unread->emplace_back(line);
            if (notes)
                notes->push_back(std::string(kPastMonthsFileName) + " line " + std::to_string(number) +
                                 " is not \"yyyy-mm points name\"; the web files leave it out");
        }
    }
    return months;
}

// Writes the form that ParseLine reads. Names are cleaned here as well, so a line break in one
// cannot turn a single entry into two.
std::string EncodePastMonths(const std::vector<PastChampion>& months) {
    std::string out;
    for (const PastChampion& m : months) {
        out += std::to_string(m.year) + "-" + TwoDigits(m.month) + " " + std::to_string(m.points) + " " +
               LineName(m.name) + "\n";
    }
    return out;
}

// Keeps one entry per month: any entry for that year and month goes before the new one is added,
// so closing the same month again replaces its champion instead of listing two.
std::vector<PastChampion> WithPastMonth(std::vector<PastChampion> months, const PastChampion& month) {
    std::erase_if(months, [&](const PastChampion& m) { return m.year == month.year && m.month == month.month; });
    months.push_back(month);
    std::stable_sort(months.begin(), months.end(), Newer);
    return months;
}

// Row 2 is the first listed player, while row 1 holds last month's champion. Nothing is ranked
// here, so the table must already be in order and still hold the closing month's scores.
PastChampion ChampionOfMonth(const formats::PlayerTable& table, int year, int month) {
    return {year, month, LineName(table[2].playerName), formats::TableNumber(table[2].monthScore)};
}

// Lists the months before the given one, newest first. For May 2026, entries of May 2026 or later
// are left out, while April 2026 and December 2025 stay.
std::vector<WebPastMonth> PastMonthsForWeb(const state::World& world, int year, int month) {
    const std::string html = world.ini.Value("web", "html");
    const std::string json = world.ini.Value("web", "json");
    std::vector<WebPastMonth> past;
    for (const PastChampion& m : ReadPastFile().months) {
        // A month started over by hand is still the current month: only earlier ones are past.
        if (m.year > year || (m.year == year && m.month >= month)) continue;
        WebPastMonth web{m.year, m.month, m.name, m.points, {}, {}};
        const std::string page = html.empty() ? std::string() : PastMonthPath(html, m.year, m.month);
        const std::string data = json.empty() ? std::string() : PastMonthPath(json, m.year, m.month);
        // A file name is given only if the kept file exists now. Without it the month is still
        // listed with its champion, just with nothing to link to.
        if (WebFileThere(page)) web.page = FileNameOf(page);
        if (WebFileThere(data)) web.json = FileNameOf(data);
        past.push_back(web);
    }
    return past;
}

// Must run while the table still holds the closing month, since the web files, the month and the
// champion are all taken from it. Running it again for the same month replaces that month's entry.
void KeepClosingMonth(const formats::PlayerTable& table, const state::World& world, const WebLeague* league) {
    if (!WebFilesWanted(world)) return;
    // A player file just created (a door's first call) has no month behind it yet: slot 1 carries
    // no maintenance stamp, and nothing was played that could be kept.
    if (!common::IsDateText(table[1].playedDate)) return;
    const league::Month closing = store::TableMonth(table);
    WebFacts facts;
    facts.bbsName = world.config.bbsName;
    facts.month = closing.month;
    facts.year = closing.year;
    facts.league = league;
    WriteWebFiles(table, world, facts, true);

    PastFile file = ReadPastFile();
    file.months = WithPastMonth(std::move(file.months), ChampionOfMonth(table, closing.year, closing.month));
    std::string bytes = EncodePastMonths(file.months);
    // Lines that could not be read as months are put back after the sorted ones, so an entry with
    // a typing error survives for the sysop to correct.
    for (const std::string& line : file.unread) bytes += line + "\n";
    std::string path = common::ResolveFileName(kPastMonthsFileName);
    if (path.empty()) path = kPastMonthsFileName;
    std::string why;
    // The month's web files are already written at this point; a failure here costs only the entry
    // in the list and is reported to the sysop.
    if (!common::WriteFileAtomically(path, bytes, &why)) {
        doorkit::DoorSysopNote(std::string(kPastMonthsFileName) + " not written: " + why +
                               "; the web files do not list this month's champion");
    }
}

}  // namespace publish
