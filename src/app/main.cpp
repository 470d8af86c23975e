// The program's entry: the whole life of Vastrel. Every long-lived object is
// a local here (or owned by one), so shutdown is the reverse of start-up.

#include <spdlog/spdlog.h>

#include <exception>

#include "app/asset_gate.hpp"
#include "app/engine_setup.hpp"
#include "app/game_session.hpp"
#include "app/log_setup.hpp"
#include "app/player_records.hpp"
#include "app/user_data_location.hpp"
#include "engine/engine_config.hpp"
#include "engine/save_store.hpp"

int main() {
  using namespace vastrel;

  const travune::EngineIdentity identity = programIdentity();
  const LogSession log(identity);
  logBanner();

  travune::SaveStore store =
      travune::SaveStore::atPath(userDataDirectoryOrProgramDirectory(identity));
  PlayerRecords records;
  loadPlayerRecords(store, records);

  travune::EngineConfig::setActive(makeEngineConfig(records.settings));
  useUserDataDirectoryAsAssetRoot();

  if (!ensureExtractedAssets([](std::string_view text) { spdlog::warn("{}", text); })) {
    return 1;
  }

  // Past the gate a failure (a GPU, SDL or audio call, an unreadable sheet)
  // ends the program: the session's members are released in reverse order
  // as the exception leaves it, then the reason is logged.
  try {
    GameSession session(records, store);
    session.run();
  } catch (const std::exception& error) {
    spdlog::error("Vastrel stopped because of an error: {}", error.what());
    return 2;
  } catch (...) {
    spdlog::error("Vastrel stopped because of an error it could not describe.");
    return 2;
  }
  return 0;
}
