// common/textnumber.h — numbers read from the start of a text, the way drop files, VEXLO.CFG and
// the player file write them, and written back; the mm-dd-yyyy dates of the door's files, and
// ASCII case. vexldat reads its line of VEXLO.CFG through here exactly as the game does, without
// linking anything of the door kit.
#pragma once
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace common {

inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A text's numeric value: blanks skipped, an optional sign, digits, an optional fraction and an
// optional exponent (E or D, as BASIC wrote them); it stops at the first character that cannot
// go on the number. No digits, or a number too large to hold, give 0.
inline double LeadingNumber(std::string_view text) {
    const auto isDigit = [&text](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    for (; isDigit(i); ++i) ++digits;
    if (i < text.size() && text[i] == '.') {
        for (++i; isDigit(i); ++i) ++digits;
    }
    if (digits == 0) return 0;
    std::string number(text.substr(start, i - start));
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const size_t exponentStart = j;
        while (isDigit(j)) ++j;
        if (j > exponentStart) {
            number += 'e';
            number.append(text.substr(i + 1, j - i - 1));
        }
    }
    const double value = std::strtod(number.c_str(), nullptr);
    return std::isfinite(value) ? value : 0;
}

// std::lround's nearest whole number, halves away from zero, worked out here: std::lround is
// libm's, and a call start that loads libm for a rounding loses more time than it rounds. Out of
// the range of a long (and for NaN) it gives LONG_MIN, as glibc's does on x86 (the C standard
// leaves that value open, and ARM's saturates).
inline long NearestWhole(double value) {
    // 2^63, or 2^31 where a long has 32 bits: a power of two, so the double holds it exactly.
    constexpr double kLongLimit = -static_cast<double>(std::numeric_limits<long>::min());
    if (!(value > -kLongLimit && value < kLongLimit)) return std::numeric_limits<long>::min();
    long whole = static_cast<long>(value);  // towards zero
    // Exact: below 2^52 a double's fraction part is itself a double, above it there is none.
    const double fraction = value - static_cast<double>(whole);
    if (fraction >= 0.5) ++whole;
    if (fraction <= -0.5) --whole;
    return whole;
}

// The nearest whole number, held within 32 bits so a garbled line cannot overflow what it feeds.
inline long RoundedWhole(double value) {
    constexpr double kLimit = 2147483647.0;
    if (!(value > -kLimit)) return -2147483647L;
    if (!(value < kLimit)) return 2147483647L;
    return NearestWhole(value);
}

// A number as the door shows it in its texts, with a blank where a plus sign would stand:
// " 120", "-5".
std::string SignedNumText(long n);

// The numeric value with its fraction dropped ("2.7" gives 2), in 32 bits.
inline long LeadingWhole(std::string_view text) { return RoundedWhole(std::trunc(LeadingNumber(text))); }

// A text's leading integer, as the door kit reads the port, emulation and minutes texts: blanks
// skipped, an optional "-", then decimal digits up to the first non-digit ("&H" introduces
// hexadecimal digits); no digits give 0. Absurdly long numbers stop at 999,999,999.
inline int LeadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    constexpr long kLimit = 999'999'999L;
    long value = 0;
    const auto hexValue = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        c = UpperAscii(c);
        return (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    };
    if (i + 1 < text.size() && text[i] == '&' && UpperAscii(text[i + 1]) == 'H') {
        for (i += 2; i < text.size() && hexValue(text[i]) >= 0; ++i)
            value = std::min(kLimit, value * 16 + hexValue(text[i]));
    } else {
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            value = std::min(kLimit, value * 10 + (text[i] - '0'));
    }
    return static_cast<int>(negative ? -value : value);
}

// A whole number written in decimal digits and nothing else: no sign, no blank, none out of 64
// bits. The league table's counters and vexldat's seed and letter set are read so, where a
// number read leniently would turn damage or a typo into a value nobody wrote.
inline std::optional<std::uint64_t> DigitsNumber(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, status] = std::from_chars(text.data(), end, value);
    if (text.empty() || status != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The days of a month of the Gregorian calendar (a month outside 1..12 has 31, as the day marks
// allow for). The call's calendar, the dates of the files, the web page and the league's months
// all count days through here.
inline int DaysInMonth(int month, int year) {
    switch (month) {
        case 4:
        case 6:
        case 9:
        case 11: return 30;
        case 2: {
            const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
            return leap ? 29 : 28;
        }
        default: return 31;
    }
}

// A date as the door's files hold it, mm-dd-yyyy, naming a day the calendar has: 02-30-2026 or
// 04-31-2026 is no date, in the player file as on the web page.
inline bool IsDateText(std::string_view d) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (d.size() != 10 || d[2] != '-' || d[5] != '-') return false;
    for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!digit(d[i])) return false;
    const int month = (d[0] - '0') * 10 + (d[1] - '0');
    const int day = (d[3] - '0') * 10 + (d[4] - '0');
    const int year = (d[6] - '0') * 1000 + (d[7] - '0') * 100 + (d[8] - '0') * 10 + (d[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(month, year);
}

// A name as the door writes it wherever a BBS or a terminal might read colour codes in it (the
// bulletins a BBS shows, the league's screens and pages): each code's lead-in becomes a harmless
// character of its own, one for one, so the columns stay where they are. "@" (PCBoard's @X and
// the BBSes' macros) becomes "*", "|" (pipe codes) "!", "`" (backtick codes) "'", Ctrl-A
// (Synchronet) and Ctrl-C (WWIV's heart codes) and the other control bytes ".", 0x9B (CSI, the
// one-byte ANSI lead-in) "c", as which CP437 shows it.
inline std::string InertText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '@') {
            c = '*';
        } else if (c == '|') {
            c = '!';
        } else if (c == '`') {
            c = '\'';
        } else if (b < 0x20 || b == 0x7F) {
            c = '.';
        } else if (b == 0x9B) {
            c = 'c';
        }
    }
    return out;
}

// The number in characters pos .. pos+len-1 of a fixed-width text such as a date (month at 0,
// day at 3, year at 6); 0 where the text is shorter or holds no number there.
inline int FieldNumber(std::string_view text, size_t pos, size_t len) {
    if (pos >= text.size()) return 0;
    return std::atoi(std::string(text.substr(pos, len)).c_str());
}

// Whether an mm-dd-yyyy date falls in month `month` of `year`, by the numbers its month and year
// fields hold: the monthly maintenance, the league's rows and `vexlo check` all ask it so.
inline bool DateInMonth(std::string_view date, int month, int year) {
    return FieldNumber(date, 0, 2) == month && FieldNumber(date, 6, 4) == year;
}

}  // namespace common
