// The program's entry: the whole life of Vastrel. Every long-lived object is
// a local here (or owned by one), so shutdown is the reverse of start-up.

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "app/asset_gate.hpp"
#include "app/engine_setup.hpp"
#include "app/fatal_error.hpp"
#include "app/game_session.hpp"
#include "app/log_setup.hpp"
#include "app/player_records.hpp"
#include "app/user_data_location.hpp"
#include "engine/engine_config.hpp"
#include "engine/save_store.hpp"

namespace {

using namespace vastrel;

// Start-up after the log, the game and shutdown; the exit status. When the
// extracted assets cannot be made ready, the gate's last report (why the
// start ends) is told through `fatal`.
int startAndRun(const travune::EngineIdentity& identity, const FatalErrorReport& fatal) {
  travune::SaveStore store =
      travune::SaveStore::atPath(userDataDirectoryOrProgramDirectory(identity));
  PlayerRecords records;
  loadPlayerRecords(store, records);

  travune::EngineConfig::setActive(makeEngineConfig(records.settings));
  useUserDataDirectoryAsAssetRoot();

  std::string lastReport;
  const auto report = [&lastReport](std::string_view text) {
    spdlog::warn("{}", text);
    lastReport = text;
  };
  if (!ensureExtractedAssets(report)) {
    fatal(lastReport);
    return 1;
  }

  GameSession session(records, store);
  session.run();
  return 0;
}

// Logs why the program stops and tells the player; the exit status.
int stopBecauseOf(const FatalErrorReport& fatal, const std::string& line) {
  spdlog::error("{}", line);
  fatal(line);
  return 2;
}

}  // namespace

int main() {
  const travune::EngineIdentity identity = programIdentity();
  const LogSession log(identity);
  logBanner();
  const FatalErrorReport fatal(std::cerr, messageBoxShower(std::getenv(kNoMessageBoxVariable)),
                               log.file());

  // A failure anywhere in start-up (a GPU, SDL or audio call, an unreadable
  // sheet) or in the loop ends the program: everything built so far is
  // released in reverse order as the exception leaves, then the reason is
  // logged and told. Nothing is saved on the way out.
  try {
    return startAndRun(identity, fatal);
  } catch (const std::exception& error) {
    return stopBecauseOf(fatal,
                         std::string("Vastrel stopped because of an error: ") + error.what());
  } catch (...) {
    return stopBecauseOf(fatal, "Vastrel stopped because of an error it could not describe.");
  }
}
