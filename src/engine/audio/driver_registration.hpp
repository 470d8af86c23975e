#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/vm/driver_binding.hpp"
#include "engine/vm/gesture.hpp"

namespace travune {

using AudioId = std::uint32_t;

// "0x" and the value's upper-case hex digits without leading zeros ("0x0"
// for 0).
std::string formatHexAddress(std::uint32_t value);

// The accessors of one slot of a driver's slot record, erased to the record's
// address so a registration can keep them without knowing the record's type.
// `read` reports whether the member is engaged and then stores its value,
// zero-extended, in the out argument (which it leaves alone otherwise).
// `write` stores the value, truncated to the member's type, and engages it.
struct SlotAccessors {
  std::function<bool(const void* record, std::uint64_t& out)> read;
  std::function<void(void* record, std::uint64_t value)> write;
};

// One typed slot of the driver whose slot record is `S`.
template <class S>
struct SlotBinding {
  std::uint32_t address = 0;
  std::uint32_t width = 1;
  SlotDirection direction = SlotDirection::ReadOnly;
  SlotAccessors accessors;
};

// The slot of `member` (an optional value) at guest `address`; its width is
// the size of the member's value type.
template <class S, class T>
SlotBinding<S> slot(std::optional<T> S::*member, unsigned int address, SlotDirection direction) {
  static_assert(std::is_integral_v<T> && sizeof(T) <= 8, "a slot holds an integer of 1 to 8 bytes");
  SlotBinding<S> binding;
  binding.address = address;
  binding.width = sizeof(T);
  binding.direction = direction;
  binding.accessors.read = [member](const void* record, std::uint64_t& out) {
    const std::optional<T>& value = static_cast<const S*>(record)->*member;
    if (!value) {
      return false;
    }
    out = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(*value));
    return true;
  };
  binding.accessors.write = [member](void* record, std::uint64_t value) {
    static_cast<S*>(record)->*member = static_cast<T>(value);
  };
  return binding;
}

// The slot list of a registration, in argument order: the first binding is
// slot index 0.
template <class S>
std::vector<SlotBinding<S>> slots() {
  return {};
}

template <class S, class... More>
std::vector<SlotBinding<S>> slots(SlotBinding<S> first, More... more) {
  std::vector<SlotBinding<S>> list;
  list.reserve(1 + sizeof...(more));
  list.push_back(std::move(first));
  (list.push_back(std::move(more)), ...);
  return list;
}

// How the host drives a hosted driver. A play verb is performed with the play
// request's argument in place of the gesture's own value: a write verb stores
// it at its target, a call verb passes it in its target register.
struct DriverVerbs {
  struct Play {
    std::optional<Gesture> music;  // play class 0; every driver declares it
    std::optional<Gesture> class1;
    std::optional<Gesture> class2;
  };
  Play play;
  std::optional<Gesture> stop;
};

// How a named image may be found: among the program's baked bytes, or on disk.
enum class ImageStorage : std::uint8_t {
  Embed = 0,
  Disk = 1,
};

// An image named by path, resolved when the driver is hosted.
struct DriverImageRef {
  std::uint32_t base = 0;
  std::string name;
  std::optional<ImageStorage> storage;
};

using DriverPart = std::variant<DriverImageRef, DriverImage>;

// A driver whose images may be named instead of given as bytes.
struct DriverManifest {
  std::vector<DriverPart> parts;
  std::uint16_t mapper = 0;
  std::uint32_t tickEntry = 0;
  std::optional<std::uint32_t> stackTop;
  std::optional<Gesture> init;
  bool snes = false;
};

// An image as a registration keeps it: its own bytes, or a name.
struct RegisteredImage {
  std::uint32_t base = 0;
  std::vector<std::uint8_t> bytes;
  std::string name;
  std::optional<ImageStorage> storage;
};

// The normalised declaration of a hosted driver. Copies are deep, so a
// hosted voice keeps a registration of its own.
struct DriverRegistration {
  std::vector<RegisteredImage> images;
  std::uint16_t mapper = 0;
  std::uint32_t tickEntry = 0;
  std::optional<std::uint32_t> stackTop;
  // Slot index everywhere else is the position in this list.
  std::vector<SlotDecl> slots;
  std::optional<Gesture> init;
  // Parallel to `slots`.
  std::vector<SlotAccessors> accessors;
  DriverVerbs verbs;
};

namespace detail {

// What the templates below hand to the registration: one slot's declaration
// and accessors, in list order.
struct SlotEntry {
  SlotDecl decl;
  const SlotAccessors* accessors = nullptr;
};

AudioId registerDriverParts(std::span<const DriverPart> parts, std::uint16_t mapper,
                            std::uint32_t tickEntry, std::optional<std::uint32_t> stackTop,
                            const std::optional<Gesture>& init, bool snes, const DriverVerbs& verbs,
                            std::span<const SlotEntry> slots, bool bindingDeclaresSlots);

template <class S>
std::vector<SlotEntry> slotEntries(const std::vector<SlotBinding<S>>& list) {
  std::vector<SlotEntry> entries;
  entries.reserve(list.size());
  for (const SlotBinding<S>& binding : list) {
    entries.push_back({{binding.address, binding.width, binding.direction}, &binding.accessors});
  }
  return entries;
}

}  // namespace detail

// Registers a driver whose images are byte spans (copied) and returns its
// AudioId. Throws std::invalid_argument, registering nothing, when the
// binding carries slot declarations of its own, when the Music play verb is
// missing, or when a byte image is empty, checked in that order.
template <class S>
AudioId uploadDriver(const DriverBinding& binding, const DriverVerbs& verbs,
                     const std::vector<SlotBinding<S>>& slotList) {
  std::vector<DriverPart> parts;
  parts.reserve(binding.images.size());
  for (const DriverImage& image : binding.images) {
    parts.emplace_back(image);
  }
  return detail::registerDriverParts(parts, binding.mapper, binding.tickEntry, binding.stackTop,
                                     binding.init, binding.snes, verbs,
                                     detail::slotEntries(slotList), !binding.slots.empty());
}

// Registers a driver whose parts may be named or byte spans and returns its
// AudioId; refuses as uploadDriver does (a manifest has no slots of its own).
template <class S>
AudioId registerDriver(const DriverManifest& manifest, const DriverVerbs& verbs,
                       const std::vector<SlotBinding<S>>& slotList) {
  return detail::registerDriverParts(manifest.parts, manifest.mapper, manifest.tickEntry,
                                     manifest.stackTop, manifest.init, manifest.snes, verbs,
                                     detail::slotEntries(slotList), false);
}

}  // namespace travune
