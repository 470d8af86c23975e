/*
 * Loads a sheet PNG from under the asset root and turns each failure into one std::runtime_error
 * naming the file: a read or decode error and a direct-colour image both go through throwUnusable
 * with their reason.
 */
#include "game/views/sheet_asset.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/asset_root.hpp"

namespace vastrel::render {
namespace {

[[noreturn]] void throwUnusable(const std::filesystem::path& file, std::string_view reason) {
  throw std::runtime_error("loadSheetAsset: the sheet " + file.string() + " could not be loaded (" +
                           std::string(reason) +
                           "). Remove it and start Vastrel again: Vastrel will ask for your ROM "
                           "and extract the sheet from it again.");
}

}  // namespace

travune::PngImage loadSheetAsset(std::string_view path) {
  const std::filesystem::path file = travune::assetRoot() / std::filesystem::path(path);
  travune::PngImage image;
  try {
    image = travune::loadPngFile(file);
  } catch (const std::runtime_error& error) {
    // Only std::runtime_error is caught; its message becomes the reason in parentheses.
    throwUnusable(file, error.what());
  }
  if (image.direct) {
    throwUnusable(file, "it is a full-colour image; a sheet is a palette or greyscale image");
  }
  return image;
}

}  // namespace vastrel::render
