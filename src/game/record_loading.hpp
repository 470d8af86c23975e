#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace travune {
class SaveStore;
}

namespace vastrel {

// One schema step of a record: the payload of `fromVersion` turned into the
// payload of the next version.
struct RecordMigration {
  std::uint32_t fromVersion;
  std::vector<std::uint8_t> (*step)(std::vector<std::uint8_t>);
};

// How one record is kept in the store.
struct RecordFormat {
  std::string_view name;
  std::uint32_t version;
  std::span<const RecordMigration> migrations;
  // Logged at error level with the store's message when the store refuses
  // the document; one "{}" placeholder.
  std::string_view corruptMessage;
};

// The first half of every record loader: declares the record's version and
// migrations on the store (the store keeps one table for all documents, so
// this happens right before each load) and fetches the migrated payload.
// Nothing when the document is missing (silently) or the store refused it
// (logged with the record's corrupt message).
std::optional<std::vector<std::uint8_t>> loadRecordPayload(travune::SaveStore& store,
                                                           RecordFormat const& format);

// Writes a record's payload under its current version; the store's success.
// A failed write leaves the stored document as it was and is logged at
// error level, naming the document, the store's folder and the reason:
//   could not save "<name>" in "<folder>": <step> failed: <error>
bool writeRecordPayload(travune::SaveStore& store, RecordFormat const& format,
                        std::span<const std::uint8_t> payload);

}  // namespace vastrel
