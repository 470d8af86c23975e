/*
 * Holds the process's audio registry as one function-local static vector in which each
 * registration is appended and named by its index. It also provides a fixed table of category
 * levels, all at unity.
 */
#include "engine/audio/audio_registry.hpp"

#include <stdexcept>
#include <utility>

namespace travune {

std::vector<AudioRegistration>& AudioRegistry::instance() {
  static std::vector<AudioRegistration> entries;
  return entries;
}

// The id is the index of the new last entry, so the first registration of the process gets 0.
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

AudioId AudioRegistry::addCue(AudioKind kind, CueSource source) {
  // Only names the public entry point in the error text; the kind is checked before the source.
  const char* const operation =
      kind == AudioKind::AudioFile ? "registerAudioFile" : "registerChiptune";
  if (kind != AudioKind::Chiptune && kind != AudioKind::AudioFile) {
    throw std::invalid_argument(
        "AudioRegistry::addCue: only chiptune and audio-file entries are cues; hosted drivers are "
        "registered with registerDriver or uploadDriver");
  }
  if (source.bytes.empty() && source.name.empty()) {
    throw std::invalid_argument(std::string(operation) +
                                ": the entry has neither bytes nor a name to read them from");
  }
  AudioRegistration entry;
  entry.kind = kind;
  entry.category = source.category;
  // The snes flag is kept only for chiptunes; for an audio file it is dropped.
  entry.snes = kind == AudioKind::Chiptune && source.snes;
  entry.storage = source.storage;
  entry.bytes = std::move(source.bytes);
  entry.name = std::move(source.name);

  std::vector<AudioRegistration>& entries = instance();
  entries.push_back(std::move(entry));
  return static_cast<AudioId>(entries.size() - 1);
}

AudioId registerChiptune(CueSource source) {
  return AudioRegistry::addCue(AudioKind::Chiptune, std::move(source));
}

AudioId registerAudioFile(CueSource source) {
  return AudioRegistry::addCue(AudioKind::AudioFile, std::move(source));
}

// Unchecked indexing: callers keep id below the size, as hostResident checks before it calls this.
AudioRegistration& AudioRegistry::at(AudioId id) {
  return instance()[id];
}

const AudioLevels& AudioLevels::instance() {
  static const AudioLevels levels;
  return levels;
}

// Example: category 1 gets its table entry, 0x10000; category 7 is outside the four entries and
// also gets kUnity.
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
