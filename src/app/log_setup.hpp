#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "engine/engine_config.hpp"

namespace spdlog {
class logger;
}

namespace vastrel {

// The program's log for as long as the object lives: a file logger named
// "vastrel" on "vastrel.log" in the identity's per-user data directory,
// emptied at every start, made the default logger at level info. When that
// cannot be done for any reason, nothing is said and the built-in console
// logger stays. Every line reaches the file as it is logged, so a crash or a
// kill loses none of them. The destructor flushes and closes the log, so an entry that
// keeps it as its first local closes it after everything else is gone; the
// logger that was the default before comes back.
class LogSession {
 public:
  explicit LogSession(const travune::EngineIdentity& identity);
  ~LogSession();
  LogSession(const LogSession&) = delete;
  LogSession& operator=(const LogSession&) = delete;

  // Whether the file logger is the default logger.
  bool toFile() const { return file_.has_value(); }

  // The log file's path; nothing when the console logger stayed.
  const std::optional<std::filesystem::path>& file() const { return file_; }

 private:
  std::shared_ptr<spdlog::logger> previous_;
  std::optional<std::filesystem::path> file_;
};

// The first line of every log: "Vastrel 0.10.3 — Marrowline engine 0.1.0-dev".
void logBanner();

}  // namespace vastrel
