#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace travune {

// The steps of replacing a file so that a crash at any moment leaves either
// the old or the new content: write a temporary file with writeFileDurable,
// move it over the target with renameFile, then syncDirectory on the folder.
// None of them throws; each reports failure as a false result.

// The step of a durable replacement that failed.
enum class WriteStep : std::uint8_t {
  createFolder,  // making the folder the file goes in
  checkSize,     // the content is larger than its reader accepts
  readSource,    // reading the file whose bytes are to be written
  open,          // creating the temporary file
  write,         // writing the temporary file
  sync,          // flushing the temporary file to disk
  close,         // closing the temporary file
  beforeRename,  // a hook run before the rename refused to go on
  rename,        // moving the temporary file over the target
  moveAside,     // renaming a file that could not be copied to where its copy goes
  held,          // the file is held as it is until its store goes
};

// What a durable write reports: success, or the step that failed and the
// system's error number. It tests as true exactly on success, so callers
// read it as the false-on-failure result of any durable write; reason() puts
// the failure into words for a log line.
class WriteResult {
 public:
  // Success.
  WriteResult() = default;

  static WriteResult failure(WriteStep step, int error) { return WriteResult(step, error); }

  explicit operator bool() const { return !failedStep_.has_value(); }

  // Nothing on success.
  std::optional<WriteStep> failedStep() const { return failedStep_; }

  // The errno the failed step reported; 0 on success.
  int error() const { return error_; }

  // The step and the system's text for the error, e.g. "writing the
  // temporary file failed: No space left on device"; empty on success.
  std::string reason() const;

 private:
  WriteResult(WriteStep step, int error) : failedStep_(step), error_(error) {}

  std::optional<WriteStep> failedStep_;
  int error_ = 0;
};

// Creates or truncates `path` (mode 0644 before the umask), writes `first`
// then `second`, fsyncs and closes; a failure names the open, write, sync
// or close step. Two ranges let a header and a body in separate buffers
// reach the file without being joined first. On failure whatever was
// written stays in the file; the caller removes it.
WriteResult writeFileDurable(const std::filesystem::path& path, std::span<const std::uint8_t> first,
                             std::span<const std::uint8_t> second);

// rename(2): atomically replaces `to` when both are on one file system; a
// failure names the rename step.
WriteResult renameFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Best-effort fsync of a directory, so that a rename inside it is durable.
// Its outcome changes nothing: the new file is in place either way.
void syncDirectory(const std::filesystem::path& directory);

}  // namespace travune
