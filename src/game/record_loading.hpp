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
// (reported with the record's corrupt message by reportUnreadableRecord).
std::optional<std::vector<std::uint8_t>> loadRecordPayload(travune::SaveStore& store,
                                                           RecordFormat const& format);

// What a loader does with a stored record it cannot use, before it goes on
// with the defaults: the next save would write over the document, so its
// file is first copied, byte for byte, to "<name>.unreadable" beside it
// (replacing an older copy) for whoever wants to recover it; when it cannot
// be copied (unreadable, too large, no room for the copy) it is renamed
// there instead. Then `why` is logged at error level in one line that ends
// with where the file went:
//   <why>; the unreadable file is kept as "<path>.unreadable"
// When it can be neither copied nor renamed, the store holds the document,
// so that no save of this session replaces it, and the line says why:
//   <why>; the unreadable file could not be kept as "<path>.unreadable": <copy step> failed:
//   <error>; moving the file aside failed: <error>; it stays as it is and is not saved over
//   until Vastrel starts again
void reportUnreadableRecord(travune::SaveStore& store, RecordFormat const& format,
                            std::string_view why);

// Writes a record's payload under its current version; the store's success.
// A failed write leaves the stored document as it was and is logged at
// error level, naming the document, the store's folder and the reason:
//   could not save "<name>" in "<folder>": <step> failed: <error>
// but for a held document, whose loader already said why it is not saved.
bool writeRecordPayload(travune::SaveStore& store, RecordFormat const& format,
                        std::span<const std::uint8_t> payload);

}  // namespace vastrel
