#pragma once

#include <functional>
#include <string_view>

#include "app/rom_chooser.hpp"
#include "app/rom_identity.hpp"

namespace vastrel {

// Where texts for the player go; each call carries one complete text.
using ReportSink = std::function<void(std::string_view)>;

// The gate before the game starts: true when the extracted assets exist.
// When some are missing it reports what and why, asks for the ROM with the
// system's file dialog, extracts from it and checks again; false, with the
// reason reported, when the game cannot start. Throws nothing for any of
// these outcomes.
bool ensureExtractedAssets(const ReportSink& report);

// The same gate asking `chooseRom` for the file and expecting `expected`,
// so that tests can script the player's choice and use a synthetic ROM.
bool ensureExtractedAssets(const ReportSink& report, const RomChooser& chooseRom,
                           const RomIdentity& expected);

}  // namespace vastrel
