/*
 * Decides whether the game can start on its extracted assets. It looks for missing assets and
 * reports them, asks for a ROM, and extracts from it. Then it looks again, and every outcome is
 * told through the report sink.
 */
#include "app/asset_gate.hpp"

#include "app/required_assets.hpp"
#include "app/rom_extraction.hpp"

namespace vastrel {

bool ensureExtractedAssets(const ReportSink& report) {
  return ensureExtractedAssets(report, chooseRomFile, supportedRom());
}

bool ensureExtractedAssets(const ReportSink& report, const RomChooser& chooseRom,
                           const RomIdentity& expected) {
  // When nothing is missing the gate ends here, before any report or file dialog.
  const std::vector<std::string> missing = findMissingAssets();
  if (missing.empty()) {
    return true;
  }
  report(missingAssetsMessage(missing));

  const std::optional<std::filesystem::path> rom = chooseRom();
  if (!rom) {
    report("No ROM was chosen, so there is nothing to extract from. Vastrel cannot start.");
    return false;
  }

  const ExtractionReport extraction = extractFromRom(*rom, expected);
  report(extraction.text);
  if (!extraction.ok) {
    return false;
  }

  // A successful extraction is checked again by a fresh scan, so any asset it did not produce
  // still stops the start with its own report.
  const std::vector<std::string> stillMissing = findMissingAssets();
  if (!stillMissing.empty()) {
    report(missingAssetsMessage(stillMissing));
    return false;
  }
  return true;
}

}  // namespace vastrel
