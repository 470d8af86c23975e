#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace travune {

// Items declared Embed are meant to ship inside the program. These
// registries answer whether the build baked bytes for an item; when they
// have none, the caller warns with warnEmbedFallback and reads the file at
// the asset root joined with the item's name. Lookups are exact,
// case-sensitive matches on the whole name, and a span with no bytes means
// "not baked". Returned spans point into the program's static data.

// Baked bytes of an asset; this build bakes none, so the span is empty.
std::span<const std::uint8_t> embeddedAsset(std::string_view name);

// Logs once per item name per process that an Embed item is read from disk
// (kind is "asset" or "routine"; the name alone decides "once"). Safe to
// call from several threads.
void warnEmbedFallback(std::string_view kind, std::string_view name);

// Records pre-assembled machine code for a routine source name (for example
// "src/vm/random.asm"). The bytes are not copied and must outlive the
// process's use of them, as static data does. Registering a name again
// replaces the earlier entry. Meant for static initialisers; lookups on
// other threads take no lock, so nothing may register once threads run.
void registerBakedRoutine(std::string_view name, const std::uint8_t* bytes, std::size_t size,
                          std::optional<std::uint32_t> origin = std::nullopt);

// The baked bytes of a routine; empty when none were registered.
std::span<const std::uint8_t> bakedRoutineBytes(std::string_view name);

// The load origin of a baked routine; empty when the name is unknown or was
// registered without one.
std::optional<std::uint32_t> bakedRoutineOrigin(std::string_view name);

}  // namespace travune
