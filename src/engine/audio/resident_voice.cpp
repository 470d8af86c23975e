/*
 * Builds and drives the audio system's hosted driver voices, each run by its own VM runner.
 * initResidentVoice loads the registration's images: inline bytes, baked or embedded bytes, or a
 * file under the asset root, with ".asm" sources assembled. It then creates the runner and
 * installs its callbacks. On start, the images and driver are bound and the machine's audio goes
 * into the voice's ring. Each iteration applies queued requests, each tick publishes the driver's
 * slots for readDriverSlots, and a failure publishes zeros. Memory writes, channel samples and
 * gestures wait in unsent, move into the requests ring as it has room, and are applied on the
 * runner thread in that order.
 */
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
#include "engine/audio/frame_math.hpp"
#include "engine/baked_registry.hpp"

namespace travune {

namespace {

// True only for names ending in ".asm"; such images hold routine source that loadImages assembles
// after reading.
bool isRoutineSource(std::string_view name) {
  return name.size() >= 4 && name.substr(name.size() - 4) == ".asm";
}

// The error_code overload of is_regular_file does not throw, so a missing path or a directory
// leaves the stream unopened and ends in the cannot-open error.
std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path) {
  std::error_code error;
  std::ifstream in;
  if (std::filesystem::is_regular_file(path, error)) {
    in.open(path, std::ios::binary);
  }
  if (!in.is_open()) {
    throw std::runtime_error("AudioSystem::host: cannot open driver image file: " + path.string());
  }
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  // Only a stream error counts here; reaching the end of the file is the normal way out of the
  // read.
  if (in.bad()) {
    throw std::runtime_error("AudioSystem::host: cannot read driver image file: " + path.string());
  }
  // Nothing to run: a driver placed from no bytes would execute whatever
  // the blank image holds.
  if (bytes.empty()) {
    throw std::runtime_error("AudioSystem::host: the driver image file is empty: " + path.string());
  }
  return bytes;
}

}  // namespace

// Empty for an id past the table or one without a snapshot; otherwise the values last published by
// the voice's after-tick callback, or zeros after a failure.
std::vector<std::uint64_t> AudioSystem::readDriverSlots(AudioId id) const {
  if (id >= impl_->snapshots.size() || !impl_->snapshots[id]) {
    return {};
  }
  return impl_->snapshots[id]->read();
}

// Looks up a live, hosted, non-chip voice twice: if the first search misses, pending voices are
// adopted and the search repeats, so a voice added since the last adoption is still found.
AudioSystem::Impl::Voice* AudioSystem::Impl::findHostedVoice(AudioId id) {
  const auto find = [&]() -> Voice* {
    // The sound-chip voice takes its gestures only as requests from the SNES
    // path, in order with the memory writes they depend on.
    for (const std::unique_ptr<Voice>& voice : voices) {
      if (voice->hosted && !voice->chip && voice->id == id && !voice->finishing) {
        return voice.get();
      }
    }
    return nullptr;
  };
  if (Voice* voice = find()) {
    return voice;
  }
  adoptPendingVoices();
  return find();
}

// Yields exactly one image per registration entry, in order, because the start callback pairs
// images[i] with registration.images[i].base. Non-Disk entries try baked routine bytes or an
// embedded asset first; when those are empty a warning is logged and the disk file is read, as for
// Disk entries.
std::vector<std::vector<std::uint8_t>> AudioSystem::Impl::loadImages(
    const DriverRegistration& registration, vm::VmRunner& runner) {
  std::vector<std::vector<std::uint8_t>> images;
  images.reserve(registration.images.size());
  for (const RegisteredImage& image : registration.images) {
    if (image.name.empty()) {
      images.push_back(image.bytes);
      continue;
    }
    const bool routine = isRoutineSource(image.name);
    if (image.storage != ImageStorage::Disk) {
      const std::span<const std::uint8_t> baked =
          routine ? bakedRoutineBytes(image.name) : embeddedAsset(image.name);
      if (!baked.empty()) {
        images.emplace_back(baked.begin(), baked.end());
        continue;
      }
      warnEmbedFallback(routine ? "routine" : "asset", image.name);
    }
    std::vector<std::uint8_t> bytes = readWholeFile(assetRoot() / image.name);
    if (routine) {
      const std::string source(bytes.begin(), bytes.end());
      // Assembled by this new runner's machine backend, so the routine matches the machine that
      // will run it.
      bytes = runner.machine().backend().assembleRoutine(source).bytes;
    }
    images.push_back(std::move(bytes));
  }
  return images;
}

void AudioSystem::Impl::initResidentVoice(Voice& voice) {
  voice.runner.reset();
  auto runner =
      std::make_unique<vm::VmRunner>(Vm(platform, backendFactory, VmOptions{}, engineTiming),
                                     vm::RunnerKind::ResidentMachine, quantities.quantum, true);
  std::vector<std::vector<std::uint8_t>> images = loadImages(voice.registration, *runner);

  // The callbacks capture raw pointers to the voice and the runner, and copy the rate and category
  // level as they are now. A later level change therefore does not reach this voice's sink until
  // the voice is initialised again.
  vm::VmRunner* machineRunner = runner.get();
  Voice* self = &voice;
  const std::uint32_t sampleRate = rate;
  const std::uint32_t level = AudioLevels::instance().levelFor(voice.category);

  runner->setOnStart([machineRunner, self, sampleRate, level, images = std::move(images)] {
    const DriverRegistration& registration = self->registration;
    DriverBinding binding;
    binding.images.reserve(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
      // Relies on images and registration.images having the same length and order, which
      // loadImages keeps.
      binding.images.push_back({images[i], registration.images[i].base});
    }
    binding.mapper = registration.mapper;
    binding.tickEntry = registration.tickEntry;
    binding.stackTop = registration.stackTop;
    binding.slots = registration.slots;
    binding.init = registration.init;
    binding.snes = self->snes;
    machineRunner->machine().hostDriver(binding);

    SpscRing<AudioFrame>* ring = &self->ring;
    AudioOptions output;
    output.rate = sampleRate;
    // A full voice ring drops the frame.
    output.sink = [ring, level](std::int16_t left, std::int16_t right) {
      ring->push(frames::scaled({left, right}, level));
    };
    machineRunner->machine().audio(true, std::move(output));
  });

  // Requests are applied on the runner thread, so the machine is only touched from there.
  runner->setOnIteration([this, self] { drainVoiceCommands(*self); });

  // The sequence-lock writer: read the machine first, so the odd window
  // covers only the copy.
  runner->setAfterTick(
      [this, machineRunner, self, values = std::vector<std::uint64_t>()]() mutable {
        // values is captured mutable and reused, so each tick resizes rather than allocates; its
        // length follows the registration's slot count.
        const std::size_t count = self->registration.slots.size();
        values.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
          values[i] = machineRunner->machine().readSlot(i);
        }
        self->snapshot->publish(values);
        if (self->chip) {
          chipAfterTick(*self, machineRunner->machine());
        }
      });

  runner->setOnFailure([self](const std::string& message) {
    // A dead driver must not hold the game waiting on its status byte.
    self->snapshot->publishZeros();
    logFailure("AudioSystem: the hosted driver " + std::to_string(self->id) +
               " stopped and is silenced: " + message);
  });

  voice.runner = std::move(runner);
  // Started only after every callback is installed and the runner is owned by the voice.
  startRunner(voice);
}

// Writes and gestures share one unsent queue, so they reach the runner in call order.
void AudioSystem::Impl::queueVoiceWrite(Voice& voice, std::uint32_t place,
                                        std::vector<std::uint8_t> bytes) {
  voice.unsent.emplace_back(VoiceMemoryWrite{place, std::move(bytes)});
  sendVoiceRequests(voice);
}

void AudioSystem::Impl::queueVoiceGesture(Voice& voice, const Gesture& gesture) {
  voice.unsent.emplace_back(gesture);
  sendVoiceRequests(voice);
}

// Pushes from the front until the ring refuses one. What stays in unsent waits for the next send,
// in order. The runner is woken only when something was pushed and the voice has a runner.
void AudioSystem::Impl::sendVoiceRequests(Voice& voice) {
  bool sent = false;
  while (!voice.unsent.empty() && voice.requests.push(voice.unsent.front())) {
    voice.unsent.pop_front();
    sent = true;
  }
  if (sent && voice.runner) {
    voice.runner->wake();
  }
}

// Called from the runner's iteration callback. A memory write stores its bytes at its place. A
// channel sample replaces that channel's stream (an empty one clears it) and writes the new
// stream's initial fill; a channel past the stream table is ignored. Any other command is a
// gesture.
void AudioSystem::Impl::drainVoiceCommands(Voice& voice) {
  PendingVoiceCommand next;
  while (voice.requests.pop(next)) {
    Vm& machine = voice.runner->machine();
    if (auto* write = std::get_if<VoiceMemoryWrite>(&next)) {
      const vm::Place place{write->place, static_cast<std::uint32_t>(write->bytes.size()), 1};
      machine.write(place, write->bytes, 0);
    } else if (auto* sample = std::get_if<VoiceChannelSample>(&next)) {
      if (sample->channel < voice.streams.size()) {
        std::optional<SampleStream>& stream = voice.streams[sample->channel];
        stream = std::move(sample->stream);
        if (stream) {
          for (const BlockWrite& block : stream->initialFill()) {
            writeBlock(machine, block);
          }
        }
      }
    } else {
      // Performed here, in its place among the writes, rather than fed into
      // the runner's gesture ring from this thread.
      machine.performGesture(std::get<Gesture>(next), voice.runner->quantum());
    }
  }
}

}  // namespace travune
