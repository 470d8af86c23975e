#pragma once

// Header-only, so that the test-support library itself stays free of the
// game views; any test program that links them can use it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/views/texture_uploads.hpp"

namespace vastrel::test {

// Records every upload in order and hands out ids as the renderer does:
// sheets numbered from 0, palettes by the store index of their first colour.
class RecordingTextureUploads final : public render::TextureUploads {
 public:
  enum class Kind { atlasAsset, atlas, palette, paletteUpdate };

  struct Call {
    Kind kind = Kind::atlasAsset;
    std::string path;                     // atlasAsset
    std::vector<std::uint8_t> indices;    // atlas
    std::int32_t width = 0;               // atlas
    std::int32_t height = 0;              // atlas
    travune::PaletteId id = 0;            // palette (the id handed out), paletteUpdate
    std::vector<travune::Rgba8> colours;  // palette, paletteUpdate
  };

  std::uint16_t uploadAtlasAsset(std::string_view path) override {
    Call call;
    call.kind = Kind::atlasAsset;
    call.path = std::string(path);
    calls_.push_back(std::move(call));
    return nextSheet_++;
  }

  std::uint16_t uploadAtlas(std::span<const std::uint8_t> indices, std::int32_t width,
                            std::int32_t height) override {
    Call call;
    call.kind = Kind::atlas;
    call.indices.assign(indices.begin(), indices.end());
    call.width = width;
    call.height = height;
    calls_.push_back(std::move(call));
    return nextSheet_++;
  }

  travune::PaletteId uploadPalette(std::span<const travune::Rgba8> colours) override {
    const auto id = static_cast<travune::PaletteId>(paletteEntries_);
    paletteEntries_ += colours.size();
    record(Kind::palette, id, colours);
    return id;
  }

  void updatePalette(travune::PaletteId id, std::span<const travune::Rgba8> colours) override {
    record(Kind::paletteUpdate, id, colours);
  }

  std::vector<Call> const& calls() const { return calls_; }
  void clear() { calls_.clear(); }

 private:
  void record(Kind kind, travune::PaletteId id, std::span<const travune::Rgba8> colours) {
    Call call;
    call.kind = kind;
    call.id = id;
    call.colours.assign(colours.begin(), colours.end());
    calls_.push_back(std::move(call));
  }

  std::vector<Call> calls_;
  std::uint16_t nextSheet_ = 0;
  std::size_t paletteEntries_ = 0;
};

}  // namespace vastrel::test
