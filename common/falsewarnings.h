// common/falsewarnings.h — silences a false warning of GCC 12 where it arises, and only there.
//
// Optimised builds of GCC 12 report -Wrestrict ("accessing 9223372036854775810 or more bytes ...
// may overlap") inside libstdc++'s inlined memcpy when a std::string gets a short literal:
// assigned ("1"), or put in front (" " + text). The copy cannot overlap; the analysis loses track
// of the lengths (GCC bugs 105329 and 105651). The statements that draw it sit between
// VEXLO_FALSE_RESTRICT_BEGIN and VEXLO_FALSE_RESTRICT_END; every other warning stays on.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define VEXLO_FALSE_RESTRICT_BEGIN _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define VEXLO_FALSE_RESTRICT_END _Pragma("GCC diagnostic pop")
#else
#define VEXLO_FALSE_RESTRICT_BEGIN
#define VEXLO_FALSE_RESTRICT_END
#endif
