#include "engine/save_store.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "engine/byte_order.hpp"
#include "engine/durable_write.hpp"

namespace travune {

namespace {

constexpr std::size_t kEnvelopeSize = 20;
constexpr std::array<std::uint8_t, 4> kMagic = {'T', 'V', 'S', 'D'};
constexpr std::uint32_t kContainerFormat = 1;
// The largest document file a load reads, envelope included, and so the
// largest a write makes. Nothing the store keeps comes near it; a file of
// any size with a document's name must not exhaust memory at start-up.
constexpr std::uint64_t kMaxDocumentSize = std::uint64_t{16} << 20;

// Numbers the temporary files of this process's document writes, so that
// two writes at once never share one.
std::atomic<std::uint32_t> saveTempCounter{0};

std::string quoted(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

SaveStoreError documentError(std::string_view name, std::string_view tail) {
  return SaveStoreError("SaveStore: document " + quoted(name) + std::string(tail));
}

// Closes a descriptor when the read ends, however it ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(FileDescriptor&& other) noexcept
      : descriptor_(std::exchange(other.descriptor_, -1)) {}
  ~FileDescriptor() {
    if (descriptor_ >= 0) {
      ::close(descriptor_);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

// Why a document's file cannot be read, in the order of the checks.
enum class Unreadable { no, open, status, notRegular, tooLarge };

// A document's file opened for reading, or why it cannot be read with the
// errno that says so.
struct OpenedDocument {
  FileDescriptor file;
  std::uint64_t size = 0;
  Unreadable problem = Unreadable::no;
  int error = 0;
};

// Opens without blocking (a FIFO put in a document's place must not hang
// the caller) and accepts only a regular file no larger than any document.
OpenedDocument openDocument(const std::filesystem::path& path) {
  OpenedDocument opened{FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))};
  struct stat status {};
  if (opened.file.get() < 0) {
    opened.problem = Unreadable::open;
    opened.error = errno;
  } else if (::fstat(opened.file.get(), &status) != 0) {
    opened.problem = Unreadable::status;
    opened.error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    opened.problem = Unreadable::notRegular;
    opened.error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  } else {
    opened.size = static_cast<std::uint64_t>(status.st_size);
    if (opened.size > kMaxDocumentSize) {
      opened.problem = Unreadable::tooLarge;
      opened.error = EFBIG;
    }
  }
  return opened;
}

// Fills `bytes` from the file's current position; 0, or the errno of the
// failed read (ENODATA when the file ends first).
int readExactly(int descriptor, std::span<std::uint8_t> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return errno;
    }
    if (got == 0) {
      return ENODATA;
    }
    filled += static_cast<std::size_t>(got);
  }
  return 0;
}

}  // namespace

SaveStore::SaveStore(std::filesystem::path root) : root_(std::move(root)) {}

SaveStore SaveStore::atPath(std::filesystem::path root) {
  return SaveStore(std::move(root));
}

void SaveStore::setCurrentVersion(std::uint32_t version) {
  currentVersion_ = version;
}

void SaveStore::registerMigration(std::uint32_t fromVersion, SaveMigration migration) {
  migrations_[fromVersion] = std::move(migration);
}

void SaveStore::setBeforeRename(std::function<void()> hook) {
  beforeRename_ = std::move(hook);
}

std::filesystem::path SaveStore::documentPath(std::string_view name) const {
  const bool flat = !name.empty() && name != "." && name != ".." &&
                    name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
  if (!flat) {
    throw std::invalid_argument(
        "SaveStore: a document name must be a flat identifier (no path separators, drive "
        "designators, '.' or '..'): " +
        quoted(name));
  }
  return root_ / name;
}

WriteResult SaveStore::write(std::string_view name, std::uint32_t schemaVersion,
                             std::span<const std::uint8_t> payload) const {
  documentPath(name);  // a name that is not flat throws before any file is touched
  if (held_.contains(name)) {
    return WriteResult::failure(WriteStep::held, EPERM);
  }
  if (payload.size() > kMaxDocumentSize - kEnvelopeSize) {
    // A load would refuse it, so the old document stays.
    return WriteResult::failure(WriteStep::checkSize, EFBIG);
  }

  std::array<std::uint8_t, kEnvelopeSize> envelope{};
  std::copy(kMagic.begin(), kMagic.end(), envelope.begin());
  storeLittleEndian(std::span(envelope).subspan<4, 4>(), kContainerFormat);
  storeLittleEndian(std::span(envelope).subspan<8, 4>(), schemaVersion);
  storeLittleEndian<std::uint64_t>(std::span(envelope).subspan<12, 8>(), payload.size());
  return replaceFile(name, envelope, payload);
}

WriteResult SaveStore::copyDocument(std::string_view name, std::string_view copyName) const {
  const std::filesystem::path document = documentPath(name);
  documentPath(copyName);  // throws before any file is touched, as for `name`

  const OpenedDocument opened = openDocument(document);
  if (opened.problem != Unreadable::no) {
    return WriteResult::failure(WriteStep::readSource, opened.error);
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(opened.size));
  if (const int error = readExactly(opened.file.get(), bytes); error != 0) {
    return WriteResult::failure(WriteStep::readSource, error);
  }
  return replaceFile(copyName, {}, bytes);
}

WriteResult SaveStore::moveDocument(std::string_view name, std::string_view newName) const {
  const std::filesystem::path document = documentPath(name);
  const std::filesystem::path moved = documentPath(newName);
  if (const WriteResult renamed = renameFile(document, moved); !renamed) {
    return WriteResult::failure(WriteStep::moveAside, renamed.error());
  }
  syncDirectory(root_);
  return {};
}

void SaveStore::holdDocument(std::string_view name) {
  documentPath(name);  // only a document's name is held
  held_.emplace(name);
}

WriteResult SaveStore::replaceFile(std::string_view name, std::span<const std::uint8_t> first,
                                   std::span<const std::uint8_t> second) const {
  std::error_code error;
  std::filesystem::create_directories(root_, error);
  if (error) {
    return WriteResult::failure(WriteStep::createFolder, error.value());
  }

  const std::uint32_t number = saveTempCounter.fetch_add(1);
  const std::filesystem::path temporary =
      root_ / (std::string(name) + "." + std::to_string(number) + ".tmp");

  const auto abandon = [&](WriteResult failed) {
    std::filesystem::remove(temporary, error);
    return failed;
  };
  if (WriteResult written = writeFileDurable(temporary, first, second); !written) {
    return abandon(written);
  }
  if (beforeRename_) {
    try {
      beforeRename_();
    } catch (...) {
      return abandon(WriteResult::failure(WriteStep::beforeRename, ECANCELED));
    }
  }
  if (WriteResult renamed = renameFile(temporary, root_ / name); !renamed) {
    return abandon(renamed);
  }
  syncDirectory(root_);
  return {};
}

std::optional<SaveDocument> SaveStore::load(std::string_view name) const {
  const std::filesystem::path document = documentPath(name);

  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(document, error);
  if (error || !std::filesystem::exists(status)) {
    return std::nullopt;
  }

  // Only a regular file is a document: anything else with its name (a FIFO
  // would block the open or the read for ever) is refused before it is read.
  if (!std::filesystem::is_regular_file(status)) {
    throw documentError(name, " is not a regular file");
  }
  const OpenedDocument opened = openDocument(document);
  switch (opened.problem) {
    case Unreadable::no:
      break;
    case Unreadable::open:
      throw documentError(name, " exists but cannot be opened");
    case Unreadable::status:
      throw documentError(name, " could not be read");
    case Unreadable::notRegular:
      throw documentError(name, " is not a regular file");
    case Unreadable::tooLarge:
      throw documentError(name, " is " + std::to_string(opened.size) +
                                    " bytes, larger than any document this store writes (" +
                                    std::to_string(kMaxDocumentSize) + " bytes)");
  }
  const int descriptor = opened.file.get();
  const std::uint64_t size = opened.size;
  if (size < kEnvelopeSize) {
    throw documentError(name, " is truncated (shorter than the envelope header)");
  }

  std::array<std::uint8_t, kEnvelopeSize> header{};
  if (readExactly(descriptor, header) != 0) {
    throw documentError(name, " could not be read");
  }
  if (!std::equal(kMagic.begin(), kMagic.end(), header.begin())) {
    throw documentError(name, " is not a save document (bad magic tag)");
  }
  const auto format = loadLittleEndian<std::uint32_t>(std::span(header).subspan<4, 4>());
  if (format != kContainerFormat) {
    throw documentError(name, " uses container format " + std::to_string(format) +
                                  "; this store reads format " + std::to_string(kContainerFormat));
  }
  const auto payloadLength = loadLittleEndian<std::uint64_t>(std::span(header).subspan<12, 8>());
  if (payloadLength != size - kEnvelopeSize) {
    throw documentError(name, " payload length does not match its envelope (corrupt or truncated)");
  }

  SaveDocument loaded;
  loaded.schemaVersion = loadLittleEndian<std::uint32_t>(std::span(header).subspan<8, 4>());
  loaded.payload.resize(static_cast<std::size_t>(payloadLength));
  if (readExactly(descriptor, loaded.payload) != 0) {
    throw documentError(name, " could not be read");
  }
  return migrate(std::move(loaded));
}

SaveDocument SaveStore::migrate(SaveDocument document) const {
  if (!currentVersion_) {
    return document;
  }
  const std::uint32_t current = *currentVersion_;
  if (document.schemaVersion > current) {
    throw SaveStoreError("SaveStore: document schema version " +
                         std::to_string(document.schemaVersion) +
                         " is newer than the declared current version " + std::to_string(current) +
                         " — refusing to read it");
  }
  while (document.schemaVersion < current) {
    const auto step = migrations_.find(document.schemaVersion);
    if (step == migrations_.end()) {
      throw SaveStoreError("SaveStore: no migration registered from schema version " +
                           std::to_string(document.schemaVersion) + " (current version is " +
                           std::to_string(current) + ")");
    }
    document.payload = step->second(std::move(document.payload));
    ++document.schemaVersion;
  }
  return document;
}

}  // namespace travune
