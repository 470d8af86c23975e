#include "app/date_provider.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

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

// Sets the process's time zone for one scope, then puts the old one back.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

// The date at `when` in a zone `offset` ahead of UTC, by the calendar alone.
unsigned packedDateAt(std::chrono::system_clock::time_point when, std::chrono::hours offset) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(when + offset)};
  return static_cast<unsigned>(date.day()) << 24 | static_cast<unsigned>(date.month()) << 16 |
         static_cast<unsigned>(static_cast<int>(date.year()));
}

// Two zones 26 hours apart are never on the same date: the date is local.
TEST(DateProvider, TodayIsTheLocalDateOfNow) {
  struct Case {
    const char* zone;  // POSIX: the offset is what is added to local time to get UTC
    std::chrono::hours offset;
  };
  unsigned dates[2] = {};
  const Case cases[] = {{"AHEAD-14", std::chrono::hours(14)},
                        {"BEHIND+12", std::chrono::hours(-12)}};
  for (std::size_t i = 0; i < 2; ++i) {
    const TimeZone zone(cases[i].zone);
    const auto before = std::chrono::system_clock::now();
    dates[i] = todaysDate();
    const auto after = std::chrono::system_clock::now();
    // Taken around the call, so a midnight between them still matches one.
    EXPECT_TRUE(dates[i] == packedDateAt(before, cases[i].offset) ||
                dates[i] == packedDateAt(after, cases[i].offset))
        << cases[i].zone << ": " << std::hex << dates[i];
  }
  EXPECT_NE(dates[0], dates[1]);
}

}  // namespace
}  // namespace vastrel
