#include "engine/baked_registry.hpp"

#include <SDL3/SDL_log.h>

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace travune {

namespace {

// Lets the maps be searched with a string_view without building a string.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const noexcept {
    return std::hash<std::string_view>{}(name);
  }
};

template <class Value>
using NameMap = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

struct BakedRoutine {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::optional<std::uint32_t> origin;
};

// Each registry is created on first use, so registrations made by static
// initialisers in other translation units find it whatever their order.
const NameMap<std::span<const std::uint8_t>>& embeddedAssets() {
  static const NameMap<std::span<const std::uint8_t>> assets;
  return assets;
}

NameMap<BakedRoutine>& bakedRoutines() {
  static NameMap<BakedRoutine> routines;
  return routines;
}

// The warning comes from the main thread and from the audio production
// thread, so the set of items already warned about is guarded.
struct WarnedItems {
  std::mutex lock;
  std::unordered_set<std::string, NameHash, std::equal_to<>> names;
};

WarnedItems& warnedItems() {
  static WarnedItems items;
  return items;
}

}  // namespace

std::span<const std::uint8_t> embeddedAsset(std::string_view name) {
  const auto& assets = embeddedAssets();
  const auto found = assets.find(name);
  return found == assets.end() ? std::span<const std::uint8_t>{} : found->second;
}

void warnEmbedFallback(std::string_view kind, std::string_view name) {
  WarnedItems& warned = warnedItems();
  {
    const std::lock_guard guard(warned.lock);
    if (!warned.names.emplace(name).second) {
      return;
    }
  }
  SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
              "travune: %.*s '%.*s' is declared Embed but the build baked nothing for it — "
              "reading it from disk instead. The bytes are meant to ship inside the binary; "
              "this read will fail wherever the file is absent. Either the target was not run "
              "through the build scan, or it is a static library whose generated registry the "
              "linker discarded.",
              static_cast<int>(kind.size()), kind.data(), static_cast<int>(name.size()),
              name.data());
}

void registerBakedRoutine(std::string_view name, const std::uint8_t* bytes, std::size_t size,
                          std::optional<std::uint32_t> origin) {
  auto& routines = bakedRoutines();
  auto found = routines.find(name);
  if (found == routines.end()) {
    found = routines.emplace(std::string(name), BakedRoutine{}).first;
  }
  found->second = BakedRoutine{bytes, size, origin};
}

std::span<const std::uint8_t> bakedRoutineBytes(std::string_view name) {
  const auto& routines = bakedRoutines();
  const auto found = routines.find(name);
  if (found == routines.end() || found->second.bytes == nullptr) {
    return {};
  }
  return {found->second.bytes, found->second.size};
}

std::optional<std::uint32_t> bakedRoutineOrigin(std::string_view name) {
  const auto& routines = bakedRoutines();
  const auto found = routines.find(name);
  return found == routines.end() ? std::nullopt : found->second.origin;
}

}  // namespace travune
