#include "game/record_loading.hpp"

#include <spdlog/spdlog.h>

#include <string>

#include "engine/save_store.hpp"

namespace vastrel {

namespace {

// Appended to a document's name for the copy of a file that could not be
// used. No record has such a name and it does not end in ".tmp", so nothing
// loads, lists or clears the copies.
constexpr std::string_view kUnreadableSuffix = ".unreadable";

}  // namespace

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
    reportUnreadableRecord(store, format,
                           fmt::format(fmt::runtime(format.corruptMessage), error.what()));
    return std::nullopt;
  }
}

void reportUnreadableRecord(travune::SaveStore& store, RecordFormat const& format,
                            std::string_view why) {
  const std::string copyName = std::string(format.name) + std::string(kUnreadableSuffix);
  const std::string copyPath = store.documentPath(copyName).string();
  travune::WriteResult kept = store.copyDocument(format.name, copyName);
  const std::string copyFailure = kept.reason();
  // A file that cannot be read, or no room for its copy, does not stop a
  // rename, which keeps the file just as well.
  if (!kept) kept = store.moveDocument(format.name, copyName);
  if (kept) {
    spdlog::error("{}; the unreadable file is kept as \"{}\"", why, copyPath);
    return;
  }
  store.holdDocument(format.name);
  spdlog::error(
      "{}; the unreadable file could not be kept as \"{}\": {}; {}; it stays as it is and is not "
      "saved over until Vastrel starts again",
      why, copyPath, copyFailure, kept.reason());
}

bool writeRecordPayload(travune::SaveStore& store, RecordFormat const& format,
                        std::span<const std::uint8_t> payload) {
  const travune::WriteResult written = store.write(format.name, format.version, payload);
  // A held record was reported once, when it could not be loaded.
  if (!written && written.failedStep() != travune::WriteStep::held) {
    spdlog::error("could not save \"{}\" in \"{}\": {}", format.name, store.root().string(),
                  written.reason());
  }
  return static_cast<bool>(written);
}

}  // namespace vastrel
