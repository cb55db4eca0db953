// formats/letterfile.h — the daily letter file VEXLO.DAT: 31 lines, one per day of the month,
// each 7 segments of 38 letters ("A".."Z" or "*"), CR LF. vexldat writes it, the game reads it.
#pragma once
#include <array>
#include <cstddef>
#include <string>

namespace formats {

inline constexpr int kDays = 31;
inline constexpr int kSegments = 7;
inline constexpr int kSegmentLength = 38;
inline constexpr int kLineLength = kSegments * kSegmentLength;  // 266
// 31 lines of 266 letters and their line ends: far below this.
inline constexpr size_t kLargestLetterFile = 64 * 1024;
// Both programs use this one form of the name, so they meet on any file system.
inline constexpr const char* kLetterFileName = "VEXLO.DAT";
// A write's temporary file is the target's name, this, and six letters or digits.
inline constexpr const char* kTemporaryInfix = ".tmp";

// lines[1..31], each the day's 266 letters without the line end; lines[0] unused.
using DayLines = std::array<std::string, kDays + 1>;

std::string FormatLetterFile(const DayLines& lines);

enum class ReadStatus { Ok, Missing, Short, Unreadable };
// Reads the file at `path` (the caller resolves its case). Short: fewer than 31 lines, or a line
// shorter than `minLineLength`; what was read is still in `lines`. Unreadable: it is there but
// cannot be read (permissions, an I/O error): it holds the month's letters all the
// same, so nobody may draw new ones over it.
[[nodiscard]] ReadStatus ReadLetterFile(const std::string& path, DayLines& lines, int minLineLength,
                                        std::string* error);

// Segment `segment` (1..7) of a day line: 38 characters, fewer when the line is short.
std::string Segment(const std::string& line, int segment);
// The first day (1..31) whose first `length` characters hold something other than "A".."Z" and
// "*", or 0 when every day is letters only. The lines must hold `length` characters (as
// ReadLetterFile with that minimum leaves them).
int FirstDayWithStrayCharacter(const DayLines& lines, int length);

// The letter file in `dir` under whatever case it has there, as the game finds it (the name
// spelt exactly wins, else the first in byte order); `dir`/VEXLO.DAT when there is none. vexldat
// writes to this name, so it replaces the file the game reads instead of leaving a DOS-style
// vexlo.dat beside a new VEXLO.DAT.
std::string LetterFilePathIn(const std::string& dir);

// Writes the file whole and atomically (temporary file, fsync, rename) so a crash never leaves
// half a month. Returns false with a message when it cannot.
[[nodiscard]] bool WriteLetterFileAtomic(const std::string& path, const DayLines& lines, std::string* error);

// The letter set that VEXLO.CFG line 9 selects: its leading number limited to 1..5, then the
// sets to skip (that number less one) rounded half to even, so "2.5" is set 3, "1.5" set 1.
// vexldat draws from this set and `vexlo check` reports it: both read the line through here.
int LetterSetFromLine(const std::string& line9);

}  // namespace formats
