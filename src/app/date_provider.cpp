#include "app/date_provider.hpp"

namespace vastrel {

unsigned packDate(unsigned day, unsigned month, unsigned year) {
  return day << 24 | month << 16 | (year & 0xFFFFu);
}

unsigned packedLocalDate(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) {
    // Only a time beyond the calendar's reach gets here; the achievement
    // then carries no date rather than a wrong one.
    return 0;
  }
  return packDate(static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_mon + 1),
                  static_cast<unsigned>(local.tm_year + 1900));
}

unsigned todaysDate() {
  return packedLocalDate(std::time(nullptr));
}

}  // namespace vastrel
