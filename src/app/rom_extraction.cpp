/*
 * Checks a chosen file against the expected ROM and writes the assets the game needs from it.
 * extractFromRom first runs verifyRom, which reads the file and checks its size and SHA-1; a
 * refusal comes back as a failed report built by describeRomMismatch. On a match, extractedFiles
 * turns every sheet in romSheets into a PNG and copies the sound driver bytes, all in memory, and
 * each file is then written under the asset root in that order.
 */
#include "app/rom_extraction.hpp"

#include <spdlog/spdlog.h>

#include <optional>

#include "app/png_writer.hpp"
#include "app/rom_file.hpp"
#include "app/sha1.hpp"
#include "app/tile_decoding.hpp"
#include "engine/asset_root.hpp"
#include "engine/user_files.hpp"

namespace vastrel {

namespace {

std::string chosenFile(const std::filesystem::path& romPath) {
  return "The file you chose (" + romPath.string() + ")";
}

// Nothing when the file is the expected ROM, whose bytes then go to `rom`;
// otherwise the refusal that ends the extraction.
std::optional<ExtractionReport> verifyRom(const std::filesystem::path& romPath,
                                          const RomIdentity& expected,
                                          std::vector<std::uint8_t>& rom) {
  // The status is checked first; only a file that was read goes on to the size and digest checks.
  RomFileContents contents = readRomFile(romPath, kRomSize);
  switch (contents.status) {
    case RomFileContents::Status::unreadable:
      return describeRomMismatch(chosenFile(romPath) + " could not be read.", expected);
    case RomFileContents::Status::notRegularFile:
      return describeRomMismatch(chosenFile(romPath) + " is not a regular file.", expected);
    case RomFileContents::Status::read:
      break;
  }
  // A wrong size is refused before any hashing, and the message gives the size found.
  if (contents.length != kRomSize) {
    return describeRomMismatch(chosenFile(romPath) + " is " + std::to_string(contents.length) +
                                   " bytes, so it is not the expected ROM.",
                               expected);
  }
  const std::string digest = sha1Hex(contents.bytes);
  if (digest != expected.sha1) {
    return describeRomMismatch(
        chosenFile(romPath) + " is not the expected ROM (its SHA-1 is " + digest + ").", expected);
  }
  // Moved out only on success, so a refused file leaves rom as it was.
  rom = std::move(contents.bytes);
  return std::nullopt;
}

ExtractionReport writeFailure(const travune::UserFiles& store, const std::string& relativePath) {
  const std::string fullPath = store.filePath(relativePath).string();
  spdlog::error("Extraction failed writing {}", fullPath);
  return {false, "Extraction failed while writing " + fullPath +
                     " - the extracted files are incomplete and Vastrel cannot start. Check "
                     "that the directory is writable and try again."};
}

}  // namespace

ExtractionReport describeRomMismatch(std::string_view problem, const RomIdentity& expected) {
  // The problem, a blank line, then the expected revision, size and SHA-1; the report always
  // fails.
  return {false, std::string(problem) + "\n\nVastrel needs " + std::string(expected.revisionName) +
                     " - exactly " + std::to_string(kRomSize) + " bytes, SHA-1 " +
                     std::string(expected.sha1) + ".\nNothing was written."};
}

std::vector<ExtractedFile> extractedFiles(std::span<const std::uint8_t, kRomSize> rom) {
  std::vector<ExtractedFile> files;
  for (const SheetSpec& sheet : romSheets) {
    const IndexedImage image = decodeTiles(rom, sheet);
    files.push_back(
        {std::string(kSheetFolder) + std::string(sheet.fileName),
         encodePng(image.pixels, image.width, image.height, sheet.twoBitsPerPixel != 0 ? 2 : 1)});
  }
  // Offset and size are template arguments, so the slice is checked against the ROM's fixed extent
  // at compile time.
  const auto driver = rom.subspan<kSoundDriverOffset, kSoundDriverSize>();
  files.push_back({std::string(kSoundDriverPath), {driver.begin(), driver.end()}});
  return files;
}

ExtractionReport extractFromRom(const std::filesystem::path& romPath, const RomIdentity& expected) {
  std::vector<std::uint8_t> rom;
  if (std::optional<ExtractionReport> refusal = verifyRom(romPath, expected, rom)) {
    return *std::move(refusal);
  }

  // Everything is ready in memory before the first file is written.
  const std::vector<ExtractedFile> files =
      extractedFiles(std::span<const std::uint8_t, kRomSize>(rom.data(), kRomSize));
  const travune::UserFiles store = travune::UserFiles::atPath(travune::assetRoot());
  std::string written;
  for (const ExtractedFile& file : files) {
    // Writing stops at the first failure; files written before it stay on disk, which the failure
    // message calls incomplete.
    if (!store.write(file.relativePath, file.bytes)) {
      return writeFailure(store, file.relativePath);
    }
    // Collects each written path, indented, for the success report.
    written += "  " + file.relativePath + "\n";
  }
  return {true, "Extracted what Vastrel needs from your ROM into " + travune::assetRoot().string() +
                    ":\n" + written +
                    "Your ROM was only read - it was not copied, moved, or altered."};
}

}  // namespace vastrel
