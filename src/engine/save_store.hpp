#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/durable_write.hpp"
#include "engine/save_store_error.hpp"

namespace travune {

// A loaded document: its payload and the schema version the payload is in.
struct SaveDocument {
  std::uint32_t schemaVersion = 0;
  std::vector<std::uint8_t> payload;
};

// Turns a payload of schema version v into one of version v + 1.
using SaveMigration = std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)>;

// Named, versioned documents in one directory, one file each: a 20-byte
// little-endian envelope ("TVSD", container format 1, schema version,
// payload length) and the payload. Writes are durable: a crash at any
// moment leaves the old or the new document, never a mixture. Loads verify
// the envelope and bring older payloads up to the current version through
// the registered migrations. The store knows nothing of what a payload
// means. No lock: use one store from one thread at a time.
class SaveStore {
 public:
  // A store of the documents in `root`; touches no file.
  static SaveStore atPath(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }

  // The version that loads bring documents up to; unset, documents load
  // in whatever version they have.
  void setCurrentVersion(std::uint32_t version);

  // The step from `fromVersion` to fromVersion + 1, whatever the document;
  // replaces an earlier migration of the same from-version.
  void registerMigration(std::uint32_t fromVersion, SaveMigration migration);

  // Runs between the durable temporary write and the rename; a throw makes
  // the write fail. For tests that need to act at that moment.
  void setBeforeRename(std::function<void()> hook);

  // Durably replaces the document. False when any file step failed (the
  // result names the step and the system's error), the document would be
  // larger than a load accepts (16 MiB with its envelope) or it is held
  // (WriteStep::held); the previous document then stays as it was. Nothing
  // is logged here: the caller reports the failure. Throws
  // std::invalid_argument for a name that is not a flat identifier.
  WriteResult write(std::string_view name, std::uint32_t schemaVersion,
                    std::span<const std::uint8_t> payload) const;

  // Durably copies the file of document `name`, byte for byte whatever it
  // holds, to the file `copyName` beside it, replacing an older one; so a
  // document that cannot be loaded can be kept before a write replaces it.
  // A load never looks at the copy. False, naming the failed step, when the
  // file is missing, is not a regular file, is larger than a load accepts
  // or cannot be read, or the copy cannot be written; `name` itself is never
  // touched. Throws std::invalid_argument when either name is not a flat
  // identifier.
  WriteResult copyDocument(std::string_view name, std::string_view copyName) const;

  // Renames the file of document `name`, whatever it is, to `newName` beside
  // it, replacing an older file of that name; for a document that cannot be
  // copied (unreadable, or no room for a copy), since a rename needs neither.
  // False, naming WriteStep::moveAside and the system's error, when the
  // rename fails; nothing is touched then. Throws std::invalid_argument when
  // either name is not a flat identifier.
  WriteResult moveDocument(std::string_view name, std::string_view newName) const;

  // From now on, for as long as this store lives, every write of document
  // `name` fails with WriteStep::held and touches no file: for a document
  // that could neither be used nor put aside, so that nothing replaces the
  // only copy of what it holds.
  void holdDocument(std::string_view name);

  // The document brought up to the current version, or nothing when there
  // is no such file. Throws SaveStoreError when the file is unusable or
  // cannot be migrated, std::invalid_argument for a bad name, and whatever a
  // migration throws. What is not a regular file, or is larger than 16 MiB,
  // is refused before anything is read from it.
  std::optional<SaveDocument> load(std::string_view name) const;

  // root / name. Throws std::invalid_argument when the name is empty, "."
  // or "..", or holds a '/', '\\', ':' or NUL character.
  std::filesystem::path documentPath(std::string_view name) const;

 private:
  explicit SaveStore(std::filesystem::path root);

  SaveDocument migrate(SaveDocument document) const;

  // The durable replacement shared by write and copyDocument: `first` then
  // `second` into a temporary file in the root, renamed over root / name.
  WriteResult replaceFile(std::string_view name, std::span<const std::uint8_t> first,
                          std::span<const std::uint8_t> second) const;

  std::filesystem::path root_;
  std::optional<std::uint32_t> currentVersion_;
  std::map<std::uint32_t, SaveMigration> migrations_;
  std::function<void()> beforeRename_;
  std::set<std::string, std::less<>> held_;
};

}  // namespace travune
