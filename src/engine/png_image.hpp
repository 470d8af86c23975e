#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace travune {

// A decoded PNG in one of two shapes. Full-colour images (RGB, RGBA) come
// back `direct`, as 16-bit RGBA pixels. Every other image (greyscale,
// palette, greyscale with alpha) comes back as one raw sample per pixel in
// `indices` (a palette index or a grey level), with the file's palette when
// it has one; sheets are uploaded from this shape and coloured by the
// renderer's own palettes.
struct PngImage {
  bool direct = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // width x height samples, row-major, top row first; indexed images only.
  std::vector<std::uint8_t> indices;
  // R | G << 8 | B << 16 | A << 24 per palette entry; palette images only.
  std::vector<std::uint32_t> palette;
  // width x height pixels of R, G, B, A, row-major; direct images only. An
  // 8-bit channel value v is stored as v x 257, so 255 becomes 65535.
  std::vector<std::array<std::uint16_t, 4>> pixels;
};

// Decodes PNG bytes. Throws std::runtime_error "loadPng: " followed by the
// decoder's text for damaged or foreign data, and "loadPng: 16-bit samples
// are not supported on the indexed path" for a 16-bit image that is not
// full-colour.
PngImage loadPng(const std::uint8_t* data, std::size_t size);

// Reads a whole file and decodes it as loadPng does; a file that cannot be
// read throws "loadPng: " followed by the decoder's text for it.
PngImage loadPngFile(const std::filesystem::path& path);

}  // namespace travune
