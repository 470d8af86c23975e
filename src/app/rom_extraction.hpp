#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/rom_identity.hpp"
#include "app/rom_layout_table.hpp"

namespace vastrel {

// The outcome of an extraction, with the text for the player.
struct ExtractionReport {
  // True only when all five files were written.
  bool ok = false;
  std::string text;
};

// One file the extraction writes, relative to the asset root.
struct ExtractedFile {
  std::string relativePath;
  std::vector<std::uint8_t> bytes;
};

// Checks that the file at `romPath` is the expected ROM (a regular file,
// its size and SHA-1), then writes the four graphics sheets as PNG files and the sound
// driver under the asset root, each durably. A file that is not the
// expected ROM is refused before anything is written; the ROM is only read.
// The program always expects the supported ROM; tests pass another identity
// to run the whole extraction on a synthetic ROM.
ExtractionReport extractFromRom(const std::filesystem::path& romPath,
                                const RomIdentity& expected = supportedRom());

// A refusal: `problem`, then what the expected ROM is and that nothing was
// written.
ExtractionReport describeRomMismatch(std::string_view problem,
                                     const RomIdentity& expected = supportedRom());

// The five files of a verified ROM, in the order they are written: the
// sheets in table order, then the sound driver.
std::vector<ExtractedFile> extractedFiles(std::span<const std::uint8_t, kRomSize> rom);

}  // namespace vastrel
