// league/packet.cpp — writing and reading score packets.
//
// The reader trusts nothing: every line is taken apart by hand, every number is range-checked,
// and the HMAC is checked before any field other than the league's name is looked at.
#include "league/packet.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

#include "common/textnumber.h"
#include "league/crypto.h"

namespace league {
namespace {

// Both magics are fifteen bytes long, and ReadPacket relies on that: it skips kMagic.size() bytes
// whichever form the packet has. A new form needs a magic of the same length, or its own skip.
constexpr std::string_view kMagic = "VEXLO-LEAGUE 1\n";
constexpr std::string_view kSignedMagic = "VEXLO-LEAGUE 2\n";
constexpr std::string_view kHmacPrefix = "hmac ";
constexpr std::string_view kSignaturePrefix = "signature ";
// Two hex digits for each byte: 32 bytes of HMAC-SHA256 give 64, the 64 bytes of an Ed25519
// signature give 128. ReadPacket uses these to work out where the packet must end.
constexpr size_t kHexDigest = 64;
constexpr size_t kHexSignature = 128;

// Takes only the plain decimal spelling of a number from low to high, so each value has one
// accepted text: "0" and "17" pass, "017", "17 " and an empty text do not.
template <typename T>
std::optional<T> WholeNumber(std::string_view text, T low, T high) {
    T value{};
    const char* end = text.data() + text.size();
    auto [stop, status] = std::from_chars(text.data(), end, value);
    // A number too large for T comes back as an error status, and stop short of end means
    // something follows the digits, as in "12x". The empty text is refused here, so text[0] below
    // is there to read.
    if (text.empty() || status != std::errc() || stop != end || value < low || value > high) return std::nullopt;
    // from_chars takes a leading minus for signed types; refuse "+", "-0" and leading zeros too.
    if (text[0] == '-' || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

namespace {

// Splits off the next blank-separated word.
std::string_view NextWord(std::string_view& rest) {
    // With no blank left the whole rest is the word and rest becomes empty. Two blanks in a row
    // give an empty word, which WholeNumber refuses, so fields must be parted by exactly one
    // blank.
    const size_t blank = rest.find(' ');
    std::string_view word = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    return word;
}

// Walks over a text it does not own, so the bytes behind the view must outlive this object and
// every line or value it gave out.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}
    // The next line without its LF; nullopt at the end or when the last line has no LF.
    std::optional<std::string_view> Next() {
        const size_t end = rest_.find('\n');
        // A failed Next() leaves both the rest and the last line as they were, so an unended tail
        // still keeps AtEnd() false.
        if (end == std::string_view::npos) return std::nullopt;
        last_ = rest_.substr(0, end);
        rest_ = rest_.substr(end + 1);
        return last_;
    }
    // The line Next() gave last.
    std::string_view Last() const { return last_; }
    // "key value": the value when the line starts with key and a blank.
    std::optional<std::string_view> Field(std::string_view key) {
        // The line is used up even when its key is not the one asked for; a caller that wants to
        // try another key must look at Last(). The length test comes first so that the byte after
        // the key exists, and that byte must be a blank: "rows 3" is no "row" field.
        const auto line = Next();
        if (!line || line->size() <= key.size() || !line->starts_with(key) || (*line)[key.size()] != ' ') {
            return std::nullopt;
        }
        return line->substr(key.size() + 1);
    }
    bool AtEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
    std::string_view last_;
};

// Leaves the packet empty, so a refused check never carries half-read data.
PacketCheck Refuse(Refusal refusal, std::string detail = {}) {
    PacketCheck check;
    check.refusal = refusal;
    check.detail = std::move(detail);
    return check;
}

}  // namespace

// Each NextWord call eats one word from text, so the order of these statements is the order of the
// fields. From "120 3 60 05-04-2024 ANN LEE" four words are taken, and what is left, blanks and
// all, is the name.
std::optional<Standing> ParseRow(std::string_view text) {
    Standing row;
    const auto total = WholeNumber<std::int32_t>(NextWord(text), 0, kMaxPoints);
    const auto days = WholeNumber<int>(NextWord(text), 0, 31);
    const auto best = WholeNumber<std::int32_t>(NextWord(text), 0, kMaxPoints);
    const std::string_view date = NextWord(text);
    if (!total || !days || !best || !common::IsDateText(date)) return std::nullopt;
    row.total = *total;
    row.days = *days;
    row.best = *best;
    row.lastOn = std::string(date);
    row.name = CleanName(text);
    // The test follows the cleaning, so a name that cleaning leaves empty is refused like a
    // missing one.
    if (row.name.empty()) return std::nullopt;
    return row;
}

// The counterpart of ParseRow: same fields, same order, one blank between them. lastOn is written
// as it stands, so it must be a single word.
std::string EncodeRow(const Standing& row) {
    return std::to_string(row.total) + " " + std::to_string(row.days) + " " + std::to_string(row.best) + " " +
           row.lastOn + " " + CleanName(row.name);
}

namespace {

// The date of `seconds` (UTC) as a day count, and a packet date (mm-dd-yyyy) as one: only their
// order matters.
long DayNumber(int year, int month, int day) {
    // Days since 0000-03-01 of the proleptic Gregorian calendar.
    const int y = month <= 2 ? year - 1 : year;
    // An era is 400 years, after which the calendar repeats. Years below zero are shifted first
    // because integer division rounds toward zero, not down.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Counts months from March as 0 to February as 11, which puts the leap day at the end of the
    // year, where it shifts no other month.
    const int mp = (month + 9) % 12;
    // The fraction gives the days before the month: April (1) has 155 / 5 = 31 before it, May (2)
    // has 308 / 5 = 61.
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years. For 1970-01-01 the era is 4, the year in it 369
    // and the day of the year 306, which gives 719468.
    return static_cast<long>(era) * 146097 + doe;
}

long DayOfSeconds(std::uint64_t seconds) { return DayNumber(1970, 1, 1) + static_cast<long>(seconds / (24 * 60 * 60)); }

// Reads the fields by position, year at 6, month at 0, day at 3, so the date must have passed
// IsDateText, as ParseRow sees to.
long DayOfDate(std::string_view date) {
    return DayNumber(common::FieldNumber(date, 6, 4), common::FieldNumber(date, 0, 2), common::FieldNumber(date, 3, 2));
}

}  // namespace

std::uint64_t MonthStartSeconds(const Month& month) {
    const long days = DayNumber(month.year, month.month, 1) - DayNumber(1970, 1, 1);
    // ParseMonth lets in years from 1000 on; a month before 1970 gives 0 here, as a negative count
    // would turn into a huge unsigned one. February 1970 gives 31 days, 2678400 seconds.
    return days <= 0 ? 0 : static_cast<std::uint64_t>(days) * 24 * 60 * 60;
}

int MostDaysPlayed(const Month& month, std::uint64_t made) {
    // Without a time of making only the month's length limits the days.
    if (made == 0) return month.Days();
    // By a day of the month (a day ahead for the time zones) its days up to then were open, and
    // each call could add its play-ahead days.
    const long open = DayOfSeconds(made) + 1 - DayNumber(month.year, month.month, 1) + 1;
    // Made on June 3 UTC: four days count as open, times three is 12. Made on May 31, one day is
    // open, so 3; made earlier, open is zero or less and the result is 0. From the tenth day open
    // on, June's 30 days are the limit.
    return static_cast<int>(std::clamp<long>(open * kMostDaysPerCall, 0, month.Days()));
}

std::string Month::Text() const {
    char text[16];
    // The zero padding gives the seven characters ParseMonth insists on, such as 2024-03.
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
    return text;
}

Month Month::Previous() const { return month == 1 ? Month{year - 1, 12} : Month{year, month - 1}; }

Month Month::Next() const { return month == 12 ? Month{year + 1, 1} : Month{year, month + 1}; }

int Month::Days() const { return common::DaysInMonth(month, year); }

std::optional<Month> ParseMonth(std::string_view text) {
    if (text.size() != 7 || text[4] != '-') return std::nullopt;
    // The low bound is 1000 because WholeNumber refuses leading zeros, so four digits cannot say
    // less.
    const auto year = WholeNumber<int>(text.substr(0, 4), 1000, 9999);
    // "01".."12": the month keeps its leading zero, so it is read digit by digit.
    if (!year || !IsDigit(text[5]) || !IsDigit(text[6])) return std::nullopt;
    const int month = (text[5] - '0') * 10 + (text[6] - '0');
    if (month < 1 || month > 12) return std::nullopt;
    return Month{*year, month};
}

const char* RefusalText(Refusal refusal) {
    // The switch has no default, so a compiler can warn of a Refusal without a text; the return
    // after it serves values outside the enum. The 64 KB below is kMaxPacketBytes written out, and
    // the two must change together.
    switch (refusal) {
        case Refusal::None: return "accepted";
        case Refusal::NotAFile: return "not a plain readable file";
        case Refusal::TooLarge: return "larger than 64 KB";
        case Refusal::NotAPacket: return "not a league packet";
        case Refusal::Malformed: return "garbled or cut short";
        case Refusal::OtherLeague: return "a packet of another league";
        case Refusal::BadHmac: return "its HMAC does not match (tampered with, or another key)";
        case Refusal::UnknownBoard: return "from a board that is not a member";
        case Refusal::OwnBoard: return "carries this board's own id";
        case Refusal::WrongMonth: return "neither this month's nor last month's";
        case Refusal::OldSequence: return "replayed or older than the one imported";
        case Refusal::Final: return "last month's, come after its standings became final";
        case Refusal::BadSignature:
            return "its signature is not the board's (tampered with, or signed by another board)";
        case Refusal::Unsigned: return "not signed with the board's own key (made with the league key alone)";
        case Refusal::NoBoardKey: return "signed, but the board's member line gives no ed25519: key to check it";
        case Refusal::Implausible: return "figures the game cannot produce";
        case Refusal::FutureSequence: return "a sequence number later than tomorrow";
        case Refusal::Late: return "made after its month's standings closed";
        case Refusal::NewerVersion: return "of a newer packet version (update this door)";
    }
    return "refused";
}

namespace {

// Builds every byte the tag will cover, up to and including the last row's LF. ReadPacket expects
// these lines in just this order.
std::string PacketBody(const Packet& packet, std::string_view magic) {
    std::string text(magic);
    text += "league " + packet.league + "\n";
    text += "board " + packet.board.Text() + "\n";
    text += "month " + packet.month.Text() + "\n";
    text += "sequence " + std::to_string(packet.sequence) + "\n";
    // A packet with no time of making is written in the first version's layout, and its closing
    // flag is then not written at all.
    if (packet.made != 0) {
        text += "version " + std::to_string(kPacketVersion) + "\n";
        text += "made " + std::to_string(packet.made) + "\n";
        text += std::string("closing ") + (packet.closing ? "yes" : "no") + "\n";
    }
    text += "rows " + std::to_string(packet.rows.size()) + "\n";
    for (const Standing& row : packet.rows) {
        text += "row " + EncodeRow(row) + "\n";
    }
    return text;
}

// Why a row is one the game cannot produce; empty when it can.
std::string Implausible(const Standing& row, const Packet& packet, int gamesPerDay) {
    const Month& month = packet.month;
    // The checks build on each other: best is bounded here before it serves to bound the total.
    if (row.best > kMaxGamePoints) return "a best game of " + std::to_string(row.best);
    if (row.best > row.total)
        return "a best game of " + std::to_string(row.best) + " in a total of " + std::to_string(row.total);
    if (row.total > 0 && row.best == 0) return std::to_string(row.total) + " points with no best game";
    // Every game of every day played at most as good as the best one.
    const std::int64_t most = static_cast<std::int64_t>(row.days) * gamesPerDay * row.best;
    // With 2 days, 3 games a day and a best game of 100 the most is 600, so 601 is refused. Zero
    // days make the most zero, so points without days fail here as well.
    if (row.total > most) {
        return std::to_string(row.total) + " points in " + std::to_string(row.days) + " days with a best game of " +
               std::to_string(row.best);
    }
    if (row.days > month.Days()) return std::to_string(row.days) + " days in " + month.Text();
    if (!common::DateInMonth(row.lastOn, month.month, month.year)) {
        return "last on " + row.lastOn + " in " + month.Text();
    }
    // The checks below compare with the time of making, which a first-version packet does not
    // give.
    if (packet.made == 0) return {};
    // A packet says when it was made: nobody played after that (a day ahead for the time zones).
    if (DayOfDate(row.lastOn) > DayOfSeconds(packet.made) + 1) {
        return "last on " + row.lastOn + " in a packet made before it";
    }
    if (row.days > MostDaysPlayed(month, packet.made)) {
        return std::to_string(row.days) + " days played of " + month.Text() + " in a packet made before them";
    }
    return {};
}

}  // namespace

std::string EncodePacket(const Packet& packet, const std::vector<std::uint8_t>& key) {
    std::string text = PacketBody(packet, kMagic);
    // The MAC is taken before its own line is added, so it covers the text through the LF ahead of
    // "hmac ", the same bytes ReadPacket cuts out as covered.
    const Digest mac = HmacSha256(key, text);
    text += std::string(kHmacPrefix) + ToHex(mac) + "\n";
    return text;
}

std::string EncodeSignedPacket(const Packet& packet, const std::array<std::uint8_t, 32>& privateKey) {
    std::string text = PacketBody(packet, kSignedMagic);
    const Signature signature = Sign(privateKey, text);
    text += std::string(kSignaturePrefix) + ToHex(signature) + "\n";
    return text;
}

std::string EncodePacket(const Packet& packet, const Settings& settings) {
    return settings.signingKey ? EncodeSignedPacket(packet, *settings.signingKey) : EncodePacket(packet, settings.key);
}

// Works from the outside in: size, magic, tag line, league, board, tag check, then header and
// rows. The first failure ends it, so the refusal names the earliest problem, and a packet is
// returned only when every check has passed.
PacketCheck ReadPacket(std::string_view bytes, const Settings& settings) {
    if (bytes.size() > kMaxPacketBytes) return Refuse(Refusal::TooLarge);
    const bool signedForm = bytes.starts_with(kSignedMagic);
    if (!signedForm && !bytes.starts_with(kMagic)) return Refuse(Refusal::NotAPacket);
    const std::string_view prefix = signedForm ? kSignaturePrefix : kHmacPrefix;
    const size_t digits = signedForm ? kHexSignature : kHexDigest;

    // The signature (or HMAC) line is the last line; everything before it is what it covers.
    const size_t tagLine = bytes.rfind(std::string("\n") + std::string(prefix));
    // When no tag line was found this sum wraps around harmlessly, as the next test looks for npos
    // first. Otherwise the tag must fill the file exactly to its final LF, so nothing can follow
    // it uncovered.
    const size_t expectedEnd = tagLine + 1 + prefix.size() + digits + 1;
    if (tagLine == std::string_view::npos || expectedEnd != bytes.size() || bytes.back() != '\n') {
        return Refuse(Refusal::Malformed, signedForm ? "no signature line at its end" : "no HMAC line at its end");
    }
    const std::string_view covered = bytes.substr(0, tagLine + 1);
    const auto tag = FromHex(bytes.substr(tagLine + 1 + prefix.size(), digits));
    if (!tag) return Refuse(Refusal::Malformed, "the last line holds no hex digits");

    // The earliest LF a tag line can follow is the magic's own, so covered is at least as long as
    // the magic and substr stays in range.
    Lines lines(covered.substr(kMagic.size()));
    const auto leagueName = lines.Field("league");
    if (!leagueName) return Refuse(Refusal::Malformed, "no league line");
    // Compared before the tag, so a packet of another league is reported as that and not as one
    // with a bad HMAC.
    if (*leagueName != settings.name) return Refuse(Refusal::OtherLeague);
    const auto boardText = lines.Field("board");
    const auto board = boardText ? ParseFtnAddress(*boardText) : std::nullopt;
    if (!board) return Refuse(Refusal::Malformed, "a header line is garbled");

    // Who signed it decides which key checks it; nothing else is looked at before it is checked.
    const Member* member = settings.FindMember(*board);
    if (signedForm) {
        // In this form the board is settled first, because only its member line gives the key. In
        // the HMAC form below the shared key needs no member, so the tag is checked first and
        // board refusals are given only for packets made with the league key.
        if (*board == settings.board) return Refuse(Refusal::OwnBoard);
        if (!member) return Refuse(Refusal::UnknownBoard, "board " + board->Text());
        if (!member->publicKey) return Refuse(Refusal::NoBoardKey, "board " + board->Text());
        Signature signature{};
        std::copy(tag->begin(), tag->end(), signature.begin());
        if (!Verify(*member->publicKey, covered, signature)) return Refuse(Refusal::BadSignature);
    } else {
        Digest claimed{};
        std::copy(tag->begin(), tag->end(), claimed.begin());
        // The HMAC is computed over the bytes as they arrived, not over a packet encoded anew, so
        // any changed byte shows.
        if (!SameDigest(claimed, HmacSha256(settings.key, covered))) return Refuse(Refusal::BadHmac);
        if (*board == settings.board) return Refuse(Refusal::OwnBoard);
        if (!member) return Refuse(Refusal::UnknownBoard, "board " + board->Text());
        // The league key is every member's: once a board has a key of its own, only that one speaks for it.
        if (member->publicKey) return Refuse(Refusal::Unsigned, "board " + board->Text());
    }

    Packet packet;
    packet.league = settings.name;
    packet.board = *board;
    // These results are not tested until all header lines are read, so a newer version or too many
    // players is reported ahead of a garbled month or sequence.
    const auto monthText = lines.Field("month");
    const auto month = monthText ? ParseMonth(*monthText) : std::nullopt;
    const auto sequenceText = lines.Field("sequence");
    const auto sequence = sequenceText ? WholeNumber<std::uint64_t>(*sequenceText, 1, UINT64_MAX) : std::nullopt;
    auto rowsText = lines.Field("rows");
    // The failed look for "rows" has already used up this line, so it is taken from Last() instead
    // of being read again.
    if (!rowsText && lines.Last().starts_with("version ")) {
        // A packet of version 2 or later: its version, then when it was made.
        const auto version = WholeNumber<int>(lines.Last().substr(8), 2, 1'000'000);
        if (!version) return Refuse(Refusal::Malformed, "a header line is garbled");
        // Stops before the lines that follow, since a newer version may lay them out differently.
        if (*version > kPacketVersion) return Refuse(Refusal::NewerVersion, "version " + std::to_string(*version));
        const auto madeText = lines.Field("made");
        const auto made = madeText ? WholeNumber<std::uint64_t>(*madeText, 1, UINT64_MAX) : std::nullopt;
        const auto closingText = lines.Field("closing");
        if (!made || !closingText || (*closingText != "yes" && *closingText != "no")) {
            return Refuse(Refusal::Malformed, "a header line is garbled");
        }
        packet.made = *made;
        packet.closing = *closingText == "yes";
        rowsText = lines.Field("rows");
    }
    const auto rowCount = rowsText ? WholeNumber<size_t>(*rowsText, 0, kMaxRows) : std::nullopt;
    // A count of 50 to 100 is well formed but more than a board holds, so it is Implausible; 101
    // or more fails WholeNumber and ends as Malformed below.
    if (rowCount && *rowCount > kMaxBoardPlayers) {
        return Refuse(Refusal::Implausible, std::to_string(*rowCount) + " players on one board");
    }
    if (!month || !sequence || !rowCount) return Refuse(Refusal::Malformed, "a header line is garbled");
    packet.month = *month;
    packet.sequence = *sequence;

    std::set<std::string> names;
    for (size_t i = 0; i < *rowCount; ++i) {
        const auto rowText = lines.Field("row");
        const auto row = rowText ? ParseRow(*rowText) : std::nullopt;
        if (!row) return Refuse(Refusal::Malformed, "row " + std::to_string(i + 1) + " is garbled");
        // The names were cleaned by ParseRow, so two spellings that clean to the same name count
        // as one player.
        if (!names.insert(row->name).second) {
            return Refuse(Refusal::Malformed, "row " + std::to_string(i + 1) + " names a player twice");
        }
        // Needs packet.month and packet.made, which is why both are set before the first row is
        // read.
        if (const std::string why = Implausible(*row, packet, settings.gamesPerDay); !why.empty()) {
            return Refuse(Refusal::Implausible, "row " + std::to_string(i + 1) + ": " + why);
        }
        packet.rows.push_back(*row);
    }
    // Catches a count that is too low, such as "rows 2" followed by three rows; one too high fails
    // in the loop, where the next row is missing.
    if (!lines.AtEnd()) return Refuse(Refusal::Malformed, "more rows than it says");

    PacketCheck check;
    // The refusal stays None, its default. The month and sequence are only well formed at this
    // point; whether they are acceptable is still to be decided by the caller.
    check.packet = std::move(packet);
    return check;
}

}  // namespace league
