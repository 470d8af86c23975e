#pragma once

#include <cstdint>

#include "engine/render/effect.hpp"
#include "engine/render/frame.hpp"
#include "engine/render/region.hpp"

namespace travune {

// 64-bit FNV-1a constants.
inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

// A 64-bit FNV-1a hash of every field that decides what a frame looks like,
// used to show the last picture again when nothing changed. It leaves out a
// raster's pixels (their version stands for them), a grid's cells while its
// change hint is present, and whether a layer's interpolation steps are
// present (an empty value hashes like a present 0).
std::uint64_t frameHash(const Frame& frame);

// Folds one effect, field by field, into a hash state and returns the new state.
std::uint64_t hashEffect(std::uint64_t state, const Effect& effect);

// Folds one region, field by field, into a hash state and returns the new state.
std::uint64_t hashRegion(std::uint64_t state, const Region& region);

}  // namespace travune
