#include "app/log_setup.hpp"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <exception>
#include <string>

#include "app/program_identity.hpp"
#include "engine/user_data_directory.hpp"

namespace vastrel {

LogSession::LogSession(const travune::EngineIdentity& identity)
    : previous_(spdlog::default_logger()) {
  try {
    const std::filesystem::path path = travune::userDataDirectory(identity) / kLogFileName;
    auto logger = spdlog::basic_logger_mt(std::string(kLoggerName), path.string(), true);
    // What the player is told before the game can start must be on disk even
    // while the file dialog waits.
    logger->flush_on(spdlog::level::warn);
    spdlog::set_default_logger(std::move(logger));
    spdlog::set_level(spdlog::level::info);
    toFile_ = true;
  } catch (const std::exception&) {
    // The console logger is still the default; the program runs without a file.
  }
}

LogSession::~LogSession() {
  if (toFile_) {
    spdlog::default_logger()->flush();
    spdlog::set_default_logger(previous_);
    spdlog::drop(std::string(kLoggerName));
  }
}

void logBanner() {
  spdlog::info("Vastrel {} \u2014 Marrowline engine {}", kGameVersion, travune::engineVersion());
}

}  // namespace vastrel
