#include "game/views/texture_uploads.hpp"

#include <cstddef>
#include <stdexcept>

#include "game/views/sheet_asset.hpp"

namespace vastrel::render {
namespace {

constexpr travune::IntSize kCellSize{8, 8};
constexpr std::uint8_t kGridSlicing = 1;

}  // namespace

std::uint16_t RendererTextureUploads::uploadAtlasAsset(std::string_view path) {
  // Decoded here rather than by the renderer, so that a damaged file is
  // named to the player, and cut like every other sheet.
  const travune::PngImage image = loadSheetAsset(path);
  return uploadAtlas(image.indices, static_cast<std::int32_t>(image.width),
                     static_cast<std::int32_t>(image.height));
}

std::uint16_t RendererTextureUploads::uploadAtlas(std::span<const std::uint8_t> indices,
                                                  std::int32_t width, std::int32_t height) {
  // The renderer takes exactly width x height bytes; bytes past them are
  // left out.
  const std::size_t pixels =
      width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height)
                              : 0;
  if (indices.size() < pixels) {
    throw std::invalid_argument(
        "uploadAtlas: the sheet needs one index byte for each of its width x height pixels");
  }
  // No cell limit and no transparent index: sprites draw their lightest
  // shade with a clear palette entry instead.
  return renderer_
      .uploadAtlas(indices.first(pixels), width, height, kCellSize, kGridSlicing, {}, 0, 0, 0)
      .sheet;
}

travune::PaletteId RendererTextureUploads::uploadPalette(std::span<const travune::Rgba8> colours) {
  return renderer_.uploadPalette(colours);
}

void RendererTextureUploads::updatePalette(travune::PaletteId id,
                                           std::span<const travune::Rgba8> colours) {
  renderer_.updatePalette(id, colours);
}

}  // namespace vastrel::render
