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
    // Every line is on disk as soon as it is logged, so the log still says
    // what happened after a crash or a kill. The game logs little, so this
    // costs nothing worth saving.
    logger->flush_on(spdlog::level::trace);
    spdlog::set_default_logger(std::move(logger));
    spdlog::set_level(spdlog::level::info);
    file_ = path;
  } catch (const std::exception&) {
    // The console logger is still the default; the program runs without a file.
  }
}

LogSession::~LogSession() {
  if (file_) {
    spdlog::default_logger()->flush();
    spdlog::set_default_logger(previous_);
    spdlog::drop(std::string(kLoggerName));
  }
}

void logBanner() {
  spdlog::info("Vastrel {} \u2014 Marrowline engine {}", kGameVersion, travune::engineVersion());
}

}  // namespace vastrel
