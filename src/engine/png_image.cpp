/*
 * Decodes PNG data with lodepng into PngImage in one of two forms. loadPng reads the header first
 * and sends RGB and RGBA images to decodeDirect, which widens every sample to 16-bit RGBA. Every
 * other colour type goes to decodeIndexed, which keeps each pixel's raw sample as an index and,
 * for palette images, stores the palette as packed colours. Decoder errors are thrown as
 * std::runtime_error carrying lodepng's text.
 */
#include "engine/png_image.hpp"

#include <lodepng.h>

#include <stdexcept>
#include <string>

namespace travune {

namespace {

[[noreturn]] void throwDecoderError(unsigned code) {
  throw std::runtime_error(std::string("loadPng: ") + lodepng_error_text(code));
}

PngImage decodeDirect(const std::uint8_t* data, std::size_t size, unsigned bitDepth) {
  // Any depth other than 16 asks lodepng for 8-bit output.
  const unsigned depth = bitDepth == 16 ? 16 : 8;
  std::vector<unsigned char> decoded;
  unsigned width = 0;
  unsigned height = 0;
  if (const unsigned error = lodepng::decode(decoded, width, height, data, size, LCT_RGBA, depth)) {
    throwDecoderError(error);
  }

  PngImage image;
  image.direct = true;
  image.width = width;
  image.height = height;
  const std::size_t count = static_cast<std::size_t>(width) * height;
  image.pixels.resize(count);
  for (std::size_t pixel = 0; pixel < count; ++pixel) {
    for (std::size_t channel = 0; channel < 4; ++channel) {
      std::uint16_t value = 0;
      if (depth == 16) {
        const std::size_t at = (pixel * 4 + channel) * 2;
        // 16-bit samples arrive high byte first. For example, bytes 0x12, 0x34 give 0x1234.
        value = static_cast<std::uint16_t>(decoded[at] << 8 | decoded[at + 1]);
      } else {
        // Multiplying by 257 spreads 0-255 exactly over 0-65535: 255 gives 65535 and 128 gives
        // 32896.
        value = static_cast<std::uint16_t>(decoded[pixel * 4 + channel] * 257u);
      }
      image.pixels[pixel][channel] = value;
    }
  }
  return image;
}

// Decodes without colour conversion, so the data keeps the file's own
// sample layout: rows packed with no spare bits between them.
PngImage decodeIndexed(lodepng::State& state, const std::uint8_t* data, std::size_t size) {
  state.decoder.color_convert = 0;
  std::vector<unsigned char> decoded;
  unsigned width = 0;
  unsigned height = 0;
  if (const unsigned error = lodepng::decode(decoded, width, height, state, data, size)) {
    throwDecoderError(error);
  }

  const LodePNGColorMode& color = state.info_png.color;
  const unsigned depth = color.bitdepth;
  // Grey with alpha stores two samples per pixel, so the stride doubles and the index takes the
  // grey sample in the first bits.
  const std::size_t bitsPerPixel = color.colortype == LCT_GREY_ALPHA ? depth * 2 : depth;

  PngImage image;
  image.direct = false;
  image.width = width;
  image.height = height;
  const std::size_t count = static_cast<std::size_t>(width) * height;
  image.indices.resize(count);
  for (std::size_t pixel = 0; pixel < count; ++pixel) {
    const std::size_t bit = pixel * bitsPerPixel;
    if (depth == 8) {
      image.indices[pixel] = decoded[bit / 8];
    } else {
      // Samples sit most significant bits first. For example, at depth 2, pixel 5 starts at bit
      // 10, so it reads byte 1 shifted right by 4 and masked with 3.
      const unsigned shift = 8 - depth - static_cast<unsigned>(bit % 8);
      image.indices[pixel] =
          static_cast<std::uint8_t>((decoded[bit / 8] >> shift) & ((1u << depth) - 1));
    }
  }

  // Grey images leave the palette empty, so their indices are grey levels.
  if (color.colortype == LCT_PALETTE) {
    image.palette.reserve(color.palettesize);
    for (std::size_t entry = 0; entry < color.palettesize; ++entry) {
      const unsigned char* rgba = color.palette + entry * 4;
      // Packs red into the low byte and alpha into the high byte. For example, (255, 0, 0, 255)
      // becomes 0xFF0000FF.
      image.palette.push_back(
          static_cast<std::uint32_t>(rgba[0]) | static_cast<std::uint32_t>(rgba[1]) << 8 |
          static_cast<std::uint32_t>(rgba[2]) << 16 | static_cast<std::uint32_t>(rgba[3]) << 24);
    }
  }
  return image;
}

}  // namespace

PngImage loadPng(const std::uint8_t* data, std::size_t size) {
  lodepng::State state;
  unsigned width = 0;
  unsigned height = 0;
  // Only the header is read here to choose a path; the chosen function decodes the data again from
  // the start.
  if (const unsigned error = lodepng_inspect(&width, &height, &state, data, size)) {
    throwDecoderError(error);
  }
  const LodePNGColorType type = state.info_png.color.colortype;
  const unsigned depth = state.info_png.color.bitdepth;
  if (type == LCT_RGB || type == LCT_RGBA) {
    return decodeDirect(data, size, depth);
  }
  // The indexed path stores one byte per pixel, so 16-bit grey images are refused.
  if (depth == 16) {
    throw std::runtime_error("loadPng: 16-bit samples are not supported on the indexed path");
  }
  return decodeIndexed(state, data, size);
}

PngImage loadPngFile(const std::filesystem::path& path) {
  std::vector<unsigned char> bytes;
  // A failed file read is reported with the same lodepng error text as a failed decode.
  if (const unsigned error = lodepng::load_file(bytes, path.string())) {
    throwDecoderError(error);
  }
  return loadPng(bytes.data(), bytes.size());
}

}  // namespace travune
