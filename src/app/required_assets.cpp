/*
 * Checks the extracted files the game needs under the asset root and words the notice shown to the
 * player; findMissingAssets runs appendIfMissing on each table entry in order.
 */
#include "app/required_assets.hpp"

#include <filesystem>
#include <system_error>

#include "app/required_assets_table.hpp"
#include "engine/asset_root.hpp"

namespace vastrel {

std::vector<std::string> findMissingAssets() {
  std::vector<std::string> missing;
  for (const std::string_view asset : requiredAssets) {
    appendIfMissing(missing, asset);
  }
  return missing;
}

void appendIfMissing(std::vector<std::string>& missing, std::string_view relativePath) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(travune::assetRoot() / relativePath, error);
  // The error_code overload reports rather than throws, so an unsearchable folder lands here as
  // missing instead of ending the start.
  if (error || !std::filesystem::exists(status)) {
    missing.emplace_back(relativePath);
  }
}

std::string missingAssetsMessage(const std::vector<std::string>& missing) {
  std::string text =
      "Vastrel needs the game's graphics and sound, and they are not here yet.\n"
      "\n"
      "They are derived from the Game Boy Nemlor ROM, so Vastrel never distributes them \u2014\n"
      "they come from a copy of the game you already own.\n"
      "\n"
      "Missing:\n";
  // Each path on its own line, indented two spaces; an empty list leaves the heading with nothing
  // under it.
  for (const std::string& path : missing) {
    text += "  " + path + "\n";
  }
  text +=
      "\n"
      "Vastrel will now ask you to locate your ROM, and will read what it needs out of it.\n"
      "Your ROM is only read \u2014 it is not copied, moved, or altered.\n";
  return text;
}

}  // namespace vastrel
