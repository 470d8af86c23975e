#pragma once

#include <string_view>

namespace travune {

// Throws std::runtime_error with `message`, ": " and SDL's error text.
[[noreturn]] void throwSdlError(std::string_view message);

}  // namespace travune
