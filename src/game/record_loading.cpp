#include "game/record_loading.hpp"

#include <spdlog/spdlog.h>

#include "engine/save_store.hpp"

namespace vastrel {

std::optional<std::vector<std::uint8_t>> loadRecordPayload(travune::SaveStore& store,
                                                           RecordFormat const& format) {
  store.setCurrentVersion(format.version);
  for (auto const& migration : format.migrations) {
    store.registerMigration(migration.fromVersion, migration.step);
  }
  try {
    auto document = store.load(format.name);
    if (!document) return std::nullopt;
    return std::move(document->payload);
  } catch (travune::SaveStoreError const& error) {
    spdlog::error(fmt::runtime(format.corruptMessage), error.what());
    return std::nullopt;
  }
}

bool writeRecordPayload(travune::SaveStore& store, RecordFormat const& format,
                        std::span<const std::uint8_t> payload) {
  const travune::WriteResult written = store.write(format.name, format.version, payload);
  if (!written) {
    spdlog::error("could not save \"{}\" in \"{}\": {}", format.name, store.root().string(),
                  written.reason());
  }
  return static_cast<bool>(written);
}

}  // namespace vastrel
