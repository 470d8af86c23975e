#include "app/date_provider.hpp"

#include <gtest/gtest.h>

#include <ctime>

namespace vastrel {
namespace {

// Noon of a day in local time, so no time zone moves it to another date.
std::time_t localNoon(int year, int month, int day) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

TEST(DateProvider, PacksTheLocalDateAsDayMonthAndYear) {
  struct Case {
    int year, month, day;
    unsigned packed;
  };
  const Case cases[] = {
      {2025, 3, 9, 9u << 24 | 3u << 16 | 2025u},
      {1999, 12, 31, 31u << 24 | 12u << 16 | 1999u},
      {2024, 2, 29, 29u << 24 | 2u << 16 | 2024u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(packedLocalDate(localNoon(c.year, c.month, c.day)), c.packed) << c.year;
    EXPECT_EQ(packDate(c.day, c.month, c.year), c.packed) << c.year;
  }
}

TEST(DateProvider, TodayIsTheLocalDateOfNow) {
  const std::time_t before = std::time(nullptr);
  const unsigned today = todaysDate();
  const std::time_t after = std::time(nullptr);
  // Taken around the call, so a midnight between them still matches one.
  EXPECT_TRUE(today == packedLocalDate(before) || today == packedLocalDate(after));
}

}  // namespace
}  // namespace vastrel
