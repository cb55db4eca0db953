// rules/ranking.cpp — ranking the month's table.
#include "rules/ranking.h"

#include <utility>

namespace rules {

void SortPlayerTable(formats::PlayerTable& table) {
    // A stable exchange sort: a row moves up past every row with a strictly lower total and
    // stops behind the first with an equal or higher one.
    int p = 2;
    while (p <= formats::kPlayerSlots - 1) {
        if (formats::TableNumber(table[p + 1].monthScore) > formats::TableNumber(table[p].monthScore)) {
            std::swap(table[p], table[p + 1]);
            if (p > 2) p -= 2;
        }
        ++p;
    }
}

long AverageScore(long points, int days) {
    if (points == 0) return 0;
    return days >= 1 ? points / days : points;
}

}  // namespace rules
