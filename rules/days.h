// rules/days.h — the calendar of a month as the game counts it: how many days it has, a new
// player's day marks, the days a player has played. No I/O.
#pragma once
#include <string>

#include "common/textnumber.h"

namespace rules {

using common::DaysInMonth;  // Gregorian
// A new player's day marks for the month: "0" (open) for each of its days, "1" (no such day)
// for the rest of the 31.
std::string FreshDayMarks(int month, int year);
// The days marked "2" (played).
int CountPlayedDays(const std::string& marks);
// The month's name blank-filled to ten characters ("May       "); "" outside 1..12.
const char* MonthName(int month);

}  // namespace rules
