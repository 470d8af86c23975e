#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace travune {

// The SPIR-V code compiled at build time from a shader source beside the
// renderer, by its file name ("tile.frag"). Throws std::logic_error for a
// name the build did not compile, which only a programming error can cause.
std::span<const std::uint8_t> spirvCode(std::string_view sourceName);

}  // namespace travune
