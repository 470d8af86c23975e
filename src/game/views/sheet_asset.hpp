#pragma once

#include <string_view>

#include "engine/png_image.hpp"

namespace vastrel::render {

// Reads one of the game's sheets, a palette or greyscale PNG at `path` under
// the asset root. The sheets are extracted from the player's ROM, and a
// start that finds one missing asks for the ROM and extracts it again; so a
// file that cannot be read or decoded, or that is a full-colour image,
// throws std::runtime_error naming the file and telling the player to
// remove it and start again.
travune::PngImage loadSheetAsset(std::string_view path);

}  // namespace vastrel::render
