#pragma once

#include <string_view>

namespace vastrel {

// Who the program is to the platform: the pair names the per-user data
// directory that holds the log, the saves and the extracted assets.
inline constexpr std::string_view kOrganisation = "Vastrel";
inline constexpr std::string_view kApplication = "Vastrel";
inline constexpr std::string_view kWindowTitle = "Vastrel";
inline constexpr std::string_view kGameVersion = "0.10.3";

// The log file, in the per-user data directory; recreated at every start.
inline constexpr std::string_view kLogFileName = "vastrel.log";
inline constexpr std::string_view kLoggerName = "vastrel";

}  // namespace vastrel
