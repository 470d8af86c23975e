#include "engine/audio/audio_registry.hpp"

#include <utility>

namespace travune {

std::vector<AudioRegistration>& AudioRegistry::instance() {
  static std::vector<AudioRegistration> entries;
  return entries;
}

AudioId AudioRegistry::add(DriverRegistration registration, bool snes) {
  AudioRegistration entry;
  entry.kind = AudioKind::HostedDriver;
  entry.category = kHostedDriverCategory;
  entry.snes = snes;
  entry.driver = std::move(registration);

  std::vector<AudioRegistration>& entries = instance();
  entries.push_back(std::move(entry));
  return static_cast<AudioId>(entries.size() - 1);
}

AudioRegistration& AudioRegistry::at(AudioId id) {
  return instance()[id];
}

const AudioLevels& AudioLevels::instance() {
  static const AudioLevels levels;
  return levels;
}

std::uint32_t AudioLevels::levelFor(std::uint32_t category) const {
  return category < levels_.size() ? levels_[category] : kUnity;
}

DriverRegistration makeDriverRegistration(std::uint16_t mapper, std::uint32_t tickEntry,
                                          std::optional<std::uint32_t> stackTop,
                                          std::optional<Gesture> init) {
  DriverRegistration registration;
  registration.mapper = mapper;
  registration.tickEntry = tickEntry;
  registration.stackTop = stackTop;
  registration.init = std::move(init);
  return registration;
}

}  // namespace travune
