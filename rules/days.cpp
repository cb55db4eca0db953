// rules/days.cpp — the month's calendar.
#include "rules/days.h"

#include <algorithm>

#include "formats/playerfile.h"

namespace rules {

std::string FreshDayMarks(int month, int year) {
    const int days = DaysInMonth(month, year);
    std::string marks(formats::kMarksWidth, '0');
    // Here d is a day number, hence the d - 1: a 28-day February sets indexes 28 to 30, which
    // keeps RecordGame from ever marking days 29 to 31 as played.
    for (int d = days + 1; d <= formats::kMarksWidth; ++d) marks[d - 1] = '1';
    return marks;
}

int CountPlayedDays(const std::string& marks) {
    int days = 0;
    // A short string is counted as far as it goes, and characters past the 31st are ignored.
    for (size_t i = 0; i < marks.size() && i < 31; ++i) days += marks[i] == '2' ? 1 : 0;
    return days;
}

const char* MonthName(int month) {
    static const char* const kNames[] = {"January   ", "February  ", "March     ", "April     ",
                                         "May       ", "June      ", "July      ", "August    ",
                                         "September ", "October  ",  "November ",  "December "};
    if (month < 1 || month > 12) return "";
    return kNames[month - 1];
}

}  // namespace rules
