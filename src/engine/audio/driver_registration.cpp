/*
 * Turns a hosted driver's declaration into a DriverRegistration and adds it to the audio registry.
 * registerDriverParts first refuses bad arguments. It then copies each part through ImageAppender:
 * byte images become owned copies, and named images keep only their name and storage. Next it
 * copies each slot's declaration and accessors in list order. Only then does it move the finished
 * registration into the registry, which returns the AudioId. formatHexAddress renders image bases
 * for error messages.
 */
#include "engine/audio/driver_registration.hpp"

#include <stdexcept>
#include <utility>

#include "engine/audio/audio_registry.hpp"

namespace travune {

std::string formatHexAddress(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  // A do-while, so 0 still yields one digit. Digits are prepended lowest nibble first. Example:
  // 0x1A0 gives 0, then A, then 1, so "0x1A0".
  do {
    digits.insert(digits.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return "0x" + digits;
}

namespace detail {

namespace {

struct ImageAppender {
  DriverRegistration& registration;

  // Byte images are copied so the registration does not depend on the caller's spans. An empty
  // image is refused, and its base is named in the message.
  void operator()(const DriverImage& image) const {
    if (image.bytes.empty()) {
      throw std::invalid_argument("a hosted driver's byte image is empty (base " +
                                  formatHexAddress(image.base) +
                                  ") — the image's bytes did not load");
    }
    registration.images.push_back(
        {image.base, std::vector<std::uint8_t>(image.bytes.begin(), image.bytes.end()), {}, {}});
  }

  void operator()(const DriverImageRef& image) const {
    registration.images.push_back({image.base, {}, image.name, image.storage});
  }
};

}  // namespace

AudioId registerDriverParts(std::span<const DriverPart> parts, std::uint16_t mapper,
                            std::uint32_t tickEntry, std::optional<std::uint32_t> stackTop,
                            const std::optional<Gesture>& init, bool snes, const DriverVerbs& verbs,
                            std::span<const SlotEntry> slots, bool bindingDeclaresSlots) {
  // The slot check comes before the Music verb check, and both come before any image is examined.
  if (bindingDeclaresSlots) {
    throw std::invalid_argument(
        "declare a hosted driver's slots through the slots(...) argument, not "
        "DriverBinding.slots");
  }
  if (!verbs.play.music) {
    throw std::invalid_argument(
        "a hosted driver must declare its Music play verb (DriverVerbs{.play = {.music = ...}})");
  }

  // Built locally and moved into the registry only at the end, so a refusal
  // or an allocation failure anywhere registers nothing.
  DriverRegistration registration = makeDriverRegistration(mapper, tickEntry, stackTop, init);
  registration.verbs = verbs;

  registration.images.reserve(parts.size());
  for (const DriverPart& part : parts) {
    std::visit(ImageAppender{registration}, part);
  }

  registration.slots.reserve(slots.size());
  registration.accessors.reserve(slots.size());
  for (const SlotEntry& entry : slots) {
    registration.slots.push_back(entry.decl);
    // entry.accessors points into the caller's slot list. Copying the accessors here keeps the
    // registration independent of that list once the call returns.
    registration.accessors.push_back(*entry.accessors);
  }

  return AudioRegistry::add(std::move(registration), snes);
}

}  // namespace detail

}  // namespace travune
