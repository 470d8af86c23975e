#pragma once

#include <ctime>

namespace vastrel {

// A date as the achievements record it: day of month << 24, month (1-12)
// << 16, the four-digit year in the low 16 bits.
unsigned packDate(unsigned day, unsigned month, unsigned year);

// The local date at `when`, packed.
unsigned packedLocalDate(std::time_t when);

// The date provider of the achievements: today's local date, packed.
unsigned todaysDate();

}  // namespace vastrel
