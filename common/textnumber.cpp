// common/textnumber.cpp — the numbers of the door's texts, written.
#include "common/textnumber.h"

#include <string>

#include "common/falsewarnings.h"

namespace common {

VEXLO_FALSE_RESTRICT_BEGIN
std::string SignedNumText(long n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }
VEXLO_FALSE_RESTRICT_END

}  // namespace common
