#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/render/effect.hpp"
#include "engine/render/gpu/renderer.hpp"

namespace vastrel::render {

// The four renderer calls that load the game's sheets and colour sets. The
// game's textures reach the renderer only through this, so what is uploaded,
// and in which order, can be checked without a GPU.
class TextureUploads {
 public:
  virtual ~TextureUploads() = default;

  // A PNG sheet read from the asset root, cut into 8 x 8 cells numbered left
  // to right, then top to bottom; returns its sheet id. A file that cannot
  // be used throws, naming it (loadSheetAsset).
  virtual std::uint16_t uploadAtlasAsset(std::string_view path) = 0;

  // A sheet of one palette-index byte per pixel, cut like the one above.
  virtual std::uint16_t uploadAtlas(std::span<const std::uint8_t> indices, std::int32_t width,
                                    std::int32_t height) = 0;

  // A new palette; returns the id that names it from then on.
  virtual travune::PaletteId uploadPalette(std::span<const travune::Rgba8> colours) = 0;

  // New colours for an uploaded palette, as many as it was uploaded with.
  virtual void updatePalette(travune::PaletteId id, std::span<const travune::Rgba8> colours) = 0;
};

// The uploads made by the renderer itself, reading sheets from files under
// the asset root. The renderer must outlive it.
class RendererTextureUploads final : public TextureUploads {
 public:
  explicit RendererTextureUploads(travune::Renderer& renderer) : renderer_(renderer) {}

  std::uint16_t uploadAtlasAsset(std::string_view path) override;
  std::uint16_t uploadAtlas(std::span<const std::uint8_t> indices, std::int32_t width,
                            std::int32_t height) override;
  travune::PaletteId uploadPalette(std::span<const travune::Rgba8> colours) override;
  void updatePalette(travune::PaletteId id, std::span<const travune::Rgba8> colours) override;

 private:
  travune::Renderer& renderer_;
};

}  // namespace vastrel::render
