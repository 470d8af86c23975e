// Playing registered cues: a chiptune routine on a machine of its own, or
// an audio file as a decoded clip on a PCM system.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "engine/asset_root.hpp"
#include "engine/audio/audio_registry.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/audio_system_impl.hpp"
#include "engine/audio/brr.hpp"
#include "engine/audio/frame_math.hpp"
#include "engine/audio/pcm_decoder.hpp"
#include "engine/baked_registry.hpp"

namespace travune {

namespace {

// True when `text` ends with `tail`. The size check runs first, so substr is never given a start
// past the end, and an empty tail always matches. Example: "theme.brr" against ".brr" compares the
// last 4 characters.
bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The whole file, or none when it cannot be opened as one.
std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path) {
  // is_regular_file reports through `error` instead of throwing, so a missing path or a directory
  // leaves `in` unopened and the function returns none.
  std::error_code error;
  std::ifstream in;
  if (std::filesystem::is_regular_file(path, error)) {
    in.open(path, std::ios::binary);
  }
  if (!in.is_open()) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  // A file that opened but then failed while being read throws. A file that could not be opened
  // returns none, and the caller words that error itself.
  if (in.bad()) {
    throw std::runtime_error("AudioSystem::play: cannot read audio file: " + path.string());
  }
  return bytes;
}

template <class Table>
void growTo(Table& table, AudioId id) {
  // Grows the table just enough for `id` to be a valid index. The new slots are value-initialised
  // (empty), and a table that is already larger is left alone. Example: size 3 and id 5 resize it
  // to 6.
  if (table.size() <= id) table.resize(static_cast<std::size_t>(id) + 1);
}

}  // namespace

// Only queues a Play command. The registry lookup, loading and creation of the voice happen later,
// in applyPlay.
void AudioSystem::play(AudioId id, CueMode mode) {
  AudioCommand entry;
  entry.kind = AudioCommand::Play;
  entry.id = id;
  entry.cueMode = mode;
  impl_->post(entry);
}

void AudioSystem::stopAll() {
  AudioCommand entry;
  entry.kind = AudioCommand::StopAll;
  impl_->post(entry);
}

std::vector<std::uint8_t> AudioSystem::Impl::readAudioFile(const AudioRegistration& registration) {
  // Audio files are read from disk unless they are declared Embed.
  if (registration.storage == ImageStorage::Embed) {
    const std::span<const std::uint8_t> embedded = embeddedAsset(registration.name);
    if (!embedded.empty()) {
      return {embedded.begin(), embedded.end()};
    }
    // An empty embedded span does not fail. After the warning, it falls through to the same disk
    // read used for non-Embed registrations.
    warnEmbedFallback("asset", registration.name);
  }
  const std::filesystem::path path = assetRoot() / registration.name;
  std::optional<std::vector<std::uint8_t>> bytes = readFile(path);
  if (!bytes) {
    throw std::runtime_error("AudioSystem::play: cannot open audio file: " + path.string());
  }
  return std::move(*bytes);
}

std::shared_ptr<const Clip> AudioSystem::Impl::clipFor(AudioId id,
                                                       const AudioRegistration& registration) {
  // Decoded clips are cached per id, and every later voice of that id shares the same clip. Only
  // the first play reads and decodes.
  if (id < clips.size() && clips[id]) {
    return clips[id];
  }
  const std::vector<std::uint8_t> bytes =
      registration.bytes.empty() ? readAudioFile(registration) : registration.bytes;
  std::shared_ptr<const Clip> clip;
  // The converter is chosen by the name's suffix alone. ".brr" goes to the BRR converter and
  // anything else to the PCM decoder hook; both produce a clip at this system's rate.
  if (endsWith(registration.name, ".brr")) {
    clip = std::make_shared<const Clip>(convertBrrClip(bytes.data(), bytes.size(), rate));
  } else {
    const PcmDecoder decoder = pcmDecoder();
    // The decoder is the process-wide hook set through setPcmDecoder. It is empty when none was
    // installed.
    if (!decoder) {
      throw std::runtime_error(
          "AudioSystem::play: PCM decoder is not linked — no audio file was registered");
    }
    clip = std::make_shared<const Clip>(decoder(bytes, rate));
  }
  growTo(clips, id);
  clips[id] = clip;
  return clip;
}

std::vector<std::uint8_t> AudioSystem::Impl::routineBytesFor(AudioId id,
                                                             const AudioRegistration& registration,
                                                             vm::VmRunner& runner) {
  // Sources are tried in this order: bytes in the registration, then baked bytes (unless storage
  // is Disk), then the per-id cache, then assembling the .asm file. Only assembled output is
  // cached.
  if (!registration.bytes.empty()) {
    return registration.bytes;
  }
  if (registration.storage != ImageStorage::Disk) {
    const std::span<const std::uint8_t> baked = bakedRoutineBytes(registration.name);
    if (!baked.empty()) {
      return {baked.begin(), baked.end()};
    }
    warnEmbedFallback("routine", registration.name);
  }
  if (id < assembledRoutines.size() && assembledRoutines[id]) {
    return *assembledRoutines[id];
  }
  const std::filesystem::path path = assetRoot() / registration.name;
  const std::optional<std::vector<std::uint8_t>> text = readFile(path);
  if (!text) {
    throw std::runtime_error("AudioSystem::play: cannot open audio .asm file: " + path.string());
  }
  // The source text is assembled by this voice's own machine, so it follows that machine's ISA.
  // The result is cached under the id for later plays.
  std::vector<std::uint8_t> bytes = runner.machine().assemble(
      std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
  growTo(assembledRoutines, id);
  assembledRoutines[id] = bytes;
  return bytes;
}

void AudioSystem::Impl::applyPlay(AudioId id, CueMode mode) {
  // An id past the end of the registry is dropped without error.
  if (id >= AudioRegistry::instance().size()) {
    return;
  }
  // Copied: a registration made meanwhile may move the registry's entries.
  const AudioRegistration registration = AudioRegistry::at(id);
  // On a chip system, an audio file becomes a chip sample with a default ChipCue: channel 0,
  // played as sampled, full volume, centred. This is checked before the kind match, so that case
  // never throws.
  if (registration.kind == AudioKind::AudioFile && isChipSystem()) {
    playChipSample(id, ChipCue{});
    return;
  }
  const bool kindMatches =
      (kind == AudioSystemKind::Chiptune && registration.kind == AudioKind::Chiptune) ||
      (kind == AudioSystemKind::Pcm && registration.kind == AudioKind::AudioFile);
  if (!kindMatches) {
    throw std::runtime_error(
        "AudioSystem::play: this audio was registered for a different backend (chiptune vs PCM) "
        "than this audio system — it cannot play here");
  }

  // Replace fades out every still-playing voice of the same id over fadeFrames instead of cutting
  // it off. Voices already finishing keep their own fade. The new voice is then added beside them.
  if (mode == CueMode::Replace) {
    for (const std::unique_ptr<Voice>& voice : voices) {
      if (voice->id == id && !voice->finishing) {
        voice->beginFinishing(quantities.fadeFrames);
      }
    }
  }

  auto voice = std::make_unique<Voice>(id, registration.category, quantities.voiceRingFrames);
  if (kind == AudioSystemKind::Pcm) {
    voice->clip = clipFor(id, registration);
    voice->clipPosition = 0;
  } else {
    // Each chiptune cue gets a machine and runner of its own.
    voice->runner =
        std::make_unique<vm::VmRunner>(Vm(platform, backendFactory, VmOptions{}, engineTiming),
                                       vm::RunnerKind::StartedDriver, quantities.quantum, true);
    // On a mismatch the throw destroys the local voice, so nothing is pushed into `voices` and no
    // runner is started.
    if (registration.snes != (platform == VMPlatform::Snes)) {
      throw std::runtime_error(
          "AudioSystem::play: this chiptune was registered for a different ISA than this audio "
          "system's VM — it cannot run here");
    }
    std::vector<std::uint8_t> bytes = routineBytesFor(id, registration, *voice->runner);

    // Voice is heap-allocated, so moving its unique_ptr into `voices` keeps these raw pointers
    // valid for as long as the voice is kept.
    vm::VmRunner* runner = voice->runner.get();
    Voice* self = voice.get();
    const std::uint32_t sampleRate = rate;
    const std::uint32_t level = AudioLevels::instance().levelFor(voice->category);
    const Isa isa = registration.snes ? Isa::W65816 : Isa::Sm83;
    // Audio output setup, routine install and driver start all happen in this callback when the
    // runner starts. The routine bytes are moved into it.
    runner->setOnStart([runner, self, sampleRate, level, isa, bytes = std::move(bytes)] {
      Vm& machine = runner->machine();
      SpscRing<AudioFrame>* ring = &self->ring;
      std::atomic<std::uint64_t>* zeroRun = &self->zeroRun;
      AudioOptions output;
      output.rate = sampleRate;
      // The cue sink counts the silent frames after which the cue retires.
      output.sink = [ring, zeroRun, level](std::int16_t left, std::int16_t right) {
        // zeroRun holds the length of the current unbroken run of silent frames. Example: 3 silent
        // frames then one audible frame leave it at 0. Audible frames are scaled by the 16.16
        // category level, so 32768 halves them.
        if (left == 0 && right == 0) {
          zeroRun->fetch_add(1, std::memory_order_relaxed);
          ring->push({});
        } else {
          zeroRun->store(0, std::memory_order_relaxed);
          ring->push(frames::scaled({left, right}, level));
        }
      };
      machine.audio(true, std::move(output));

      RoutineBinding binding;
      binding.throttle = Throttle::HardwareSpeed;
      binding.isa = isa;
      const std::uint64_t index =
          machine.installRoutine(bytes, binding, {}, 0, kSingleInstanceRouting, std::nullopt);
      // The routine is constructed in place from the machine and its install index before
      // startDriver is given it.
      self->routine.emplace(machine, index);
      machine.startDriver(*self->routine);
    });
    // A failure is only logged; the voice stays in `voices`.
    runner->setOnFailure([self](const std::string& message) {
      logFailure("AudioSystem: the cue " + std::to_string(self->id) +
                 " stopped and is silenced: " + message);
    });
    // Started only after every callback is set, so the first start already sees them.
    startRunner(*voice);
  }
  voices.push_back(std::move(voice));
  // The release store comes after the voice is pushed, so a reader that acquires `active` as true
  // finds the voice list already grown.
  active.store(true, std::memory_order_release);
}

}  // namespace travune
