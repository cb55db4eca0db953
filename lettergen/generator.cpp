// lettergen/generator.cpp — the month's letter streams (to be filled in).
