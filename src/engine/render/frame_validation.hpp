#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/frame.hpp"

namespace travune {

// Checks the layer keys and z values, then returns the layer indices
// stable-sorted by ascending z. A broken frame (empty or repeated key,
// repeated z) is reported once as a warning through SDL's log and its full
// order is still returned: the frame is drawn all the same.
std::vector<std::uint64_t> layerDrawOrder(std::span<const Layer> layers);

// Checks that every sprite of every sprite layer has a non-empty key that no
// other sprite of the frame uses; the first problem is logged as a warning.
// Layer keys are a separate name space.
void validateSpriteKeys(std::span<const Layer> layers);

// The key between two double quotes, nothing escaped.
std::string quoteKey(std::string_view key);

// Cells a grid's map covers (cols x rows, computed in 64 bits); 0 when either
// side is 0 or less.
std::uint64_t tileGridCellCount(const TileGrid& grid);

// The cell at a map position; positions the grid supplies no cell for read as
// a value-initialised cell.
TileCell tileGridCell(const TileGrid& grid, std::uint64_t position);

// Bytes a raster of its stated size needs (width x height x 4, in 64 bits);
// 0 when either side is 0 or less.
std::uint64_t rasterByteSize(const RasterImage& image);

// Whether a raster can be uploaded: a positive size, format 0 and at least
// the bytes that size needs.
bool rasterImageUploadable(const RasterImage& image);

}  // namespace travune
