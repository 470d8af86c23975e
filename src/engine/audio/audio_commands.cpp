/*
 * Turns the audio system's public requests into whole command records, posts them onto the command
 * ring and wakes the production thread that drains them. On that thread, drainCommands first
 * adopts the voices that hostResident queued, then applies each ring entry. Verb, stop, slot and
 * restart commands become gestures for the hosted voice's runner, and chip commands become
 * sound-chip calls. A command or voice init that throws a std::exception is logged and skipped, so
 * one bad entry does not end the drain.
 */
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/audio/audio_registry.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/audio_system_impl.hpp"
#include "engine/audio/snes_driver.hpp"

namespace travune {

namespace {

// The built-in SNES driver's init gesture runs its uploader, which waits for
// the boot ROM's ready signature that a sound unit running the sound
// program never gives.
constexpr const char* kSnesRestartRefusal =
    "AudioSystem::restartDriver: the built-in SNES driver cannot be restarted — its uploader "
    "needs a sound unit fresh from reset";

// Starts from a default record, so every field not set here keeps its default, as each poster must
// write the whole entry.
AudioCommand command(AudioCommand::Kind kind, AudioId id) {
  AudioCommand entry;
  entry.kind = kind;
  entry.id = id;
  return entry;
}

// The gesture a play verb becomes: the verb as declared, with the request's
// argument as its value.
Gesture playGesture(const Gesture& verb, std::uint64_t argument) {
  // Only a declared kWrite stays a write; any other kind becomes a call. A write carries the
  // verb's width and a call its entry and registers, while the other branch's fields keep their
  // defaults.
  Gesture gesture;
  gesture.kind = verb.kind == Gesture::kWrite ? Gesture::kWrite : Gesture::kCall;
  gesture.target = verb.target;
  gesture.value = argument;
  if (gesture.kind == Gesture::kWrite) {
    gesture.width = verb.width;
  } else {
    gesture.entry = verb.entry;
    gesture.registers = verb.registers;
  }
  return gesture;
}

}  // namespace

// Registration runs on the caller's thread, so its errors throw to the caller; the production
// thread is then woken to adopt the queued voice.
void AudioSystem::hostResident(AudioId id, std::uint64_t slotCount) {
  impl_->hostResident(id, slotCount);
  { const std::lock_guard guard(impl_->wakeMutex); }
  // Taking and dropping the wake mutex before notifying means the production thread is either
  // before its predicate check or already asleep, so this wake cannot fall between the two.
  impl_->wakeCondition.notify_one();
}

// The slot index is checked against the declared slots only when the command is applied; an index
// out of range is then ignored.
void AudioSystem::writeDriverSlot(AudioId id, std::uint32_t slotIndex, std::uint64_t value) {
  AudioCommand entry = command(AudioCommand::WriteSlot, id);
  entry.slotIndex = slotIndex;
  entry.value = value;
  impl_->post(entry);
}

void AudioSystem::playDriverVerb(AudioId id, std::uint32_t verbClass, std::uint64_t argument) {
  AudioCommand entry = command(AudioCommand::PlayVerb, id);
  entry.verbClass = verbClass;
  entry.value = argument;
  impl_->post(entry);
}

// The refusal is thrown here on the caller's thread; applyCommand checks the same id again and
// only logs.
void AudioSystem::restartDriver(AudioId id) {
  if (registeredSnesDriver() == id) {
    throw std::logic_error(kSnesRestartRefusal);
  }
  impl_->post(command(AudioCommand::RestartDriver, id));
}

void AudioSystem::stopDriver(AudioId id) {
  impl_->post(command(AudioCommand::StopDriver, id));
}

void AudioSystem::Impl::post(const AudioCommand& entry) {
  // A full ring drops the command; the production thread is woken anyway.
  commands.push(entry);
  { const std::lock_guard guard(wakeMutex); }
  // Same empty lock as in hostResident, so a waiter that has just found the ring empty does not
  // miss this wake.
  wakeCondition.notify_one();
}

// Throws before changing anything for a non-Chiptune system, for an id already hosted on this
// system, or for an id that is outside the registry or has no driver.
void AudioSystem::Impl::hostResident(AudioId id, std::uint64_t slotCount) {
  if (kind != AudioSystemKind::Chiptune) {
    throw std::runtime_error(
        "AudioSystem::host: only a Chiptune audio system can host a resident sound driver");
  }
  if (id < snapshots.size() && snapshots[id]) {
    throw std::runtime_error(
        "AudioSystem::host: this driver is already hosted on this system (one resident machine "
        "per registration per system)");
  }
  if (id >= AudioRegistry::instance().size() || !AudioRegistry::at(id).driver) {
    throw std::invalid_argument(
        "AudioSystem::host: this AudioId is not a hosted-driver registration (uploadDriver / "
        "registerDriver)");
  }
  const AudioRegistration& entry = AudioRegistry::at(id);

  // The snapshot is shared by the voice and the snapshots table, which is indexed by id and grows
  // to fit it.
  auto snapshot = std::make_shared<DriverSnapshot>(static_cast<std::size_t>(slotCount));
  auto voice = std::make_unique<Voice>(id, kHostedDriverCategory, quantities.voiceRingFrames);
  voice->hosted = true;
  voice->registration = *entry.driver;
  voice->snes = entry.snes;
  voice->snapshot = snapshot;

  if (snapshots.size() <= id) {
    snapshots.resize(static_cast<std::size_t>(id) + 1);
  }
  snapshots[id] = std::move(snapshot);
  try {
    // Under the lock with the push, so that a pass recomputing the flag
    // either sees this voice waiting or comes after this store.
    const std::lock_guard guard(pendingMutex);
    pending.push_back(std::move(voice));
    active.store(true, std::memory_order_release);
  } catch (...) {
    snapshots[id].reset();
    throw;
  }
}

// Swaps the pending list out under the lock, so each voice's init runs without holding it. Voices
// whose init throws are dropped; the rest join the mixed voices.
void AudioSystem::Impl::adoptPendingVoices() {
  std::vector<std::unique_ptr<Voice>> taken;
  {
    const std::lock_guard guard(pendingMutex);
    taken.swap(pending);
  }
  for (std::unique_ptr<Voice>& voice : taken) {
    try {
      initResidentVoice(*voice);
    } catch (const std::exception& error) {
      // The voice is dropped: its slots keep reading as zeros and commands
      // for it find no voice.
      logFailure("AudioSystem: the hosted driver " + std::to_string(voice->id) +
                 " cannot play and stays silent: " + error.what());
      continue;
    }
    voices.push_back(std::move(voice));
  }
}

void AudioSystem::Impl::drainCommands() {
  // Adopting first lets commands posted just after hostResident find their voice in this same
  // pass.
  adoptPendingVoices();
  drainSampleHandoffs();
  AudioCommand entry;
  while (commands.pop(entry)) {
    try {
      applyCommand(entry);
    } catch (const std::exception& error) {
      logFailure(std::string("AudioSystem: a command could not be applied: ") + error.what());
    }
  }
  if (isChipSystem()) {
    drainChip();
  }
  // What a full request ring held back goes first, before newer requests.
  for (const std::unique_ptr<Voice>& voice : voices) {
    sendVoiceRequests(*voice);
  }
}

// Only the four chip kinds act here; any other kind is ignored. A stop takes its channel from the
// low byte of the value.
void AudioSystem::Impl::applyChipCommand(const AudioCommand& entry) {
  switch (entry.kind) {
    case AudioCommand::ChipSample:
      playChipSample(entry.id, entry.cue);
      break;
    case AudioCommand::ChipUpdate:
      updateChipChannel(entry.cue);
      break;
    case AudioCommand::ChipStop:
      stopChipChannel(static_cast<std::uint8_t>(entry.value & 0xFF));
      break;
    case AudioCommand::ChipEcho:
      setEcho(entry.echo);
      break;
    default:
      break;
  }
}

// Kinds that are fully handled in the first switch return. Those that need a hosted voice break
// out to the second switch, where an id with no adopted voice, or a voice with no runner, makes
// the command a no-op.
void AudioSystem::Impl::applyCommand(const AudioCommand& entry) {
  switch (entry.kind) {
    case AudioCommand::Play:
      applyPlay(entry.id, entry.cueMode);
      return;
    case AudioCommand::StopAll:
      for (const std::unique_ptr<Voice>& voice : voices) {
        // Only cue voices fade here: hosted drivers, the audio unit and voices already finishing
        // are left as they are.
        if (!voice->hosted && !voice->unit && !voice->finishing) {
          voice->beginFinishing(quantities.fadeFrames);
        }
      }
      if (isChipSystem()) stopAllChip();
      return;
    case AudioCommand::RestartDriver:
      if (registeredSnesDriver() == entry.id) {
        logFailure(std::string("AudioSystem: ") + kSnesRestartRefusal);
        return;
      }
      break;
    case AudioCommand::PlayVerb:
    case AudioCommand::StopDriver:
    case AudioCommand::WriteSlot:
    case AudioCommand::FinishDriver:
      break;
    case AudioCommand::ChipSample:
    case AudioCommand::ChipUpdate:
    case AudioCommand::ChipStop:
    case AudioCommand::ChipEcho:
      // Only a SNES system has the sound chip these commands address.
      if (isChipSystem()) applyChipCommand(entry);
      return;
    default:
      return;
  }

  Voice* voice = findHostedVoice(entry.id);
  if (voice == nullptr || !voice->runner) {
    return;
  }
  const DriverRegistration& registration = voice->registration;
  std::optional<Gesture> gesture;
  switch (entry.kind) {
    case AudioCommand::PlayVerb: {
      // Classes 1 and 2 pick their own verbs; any other class, 0 included, uses the music verb. A
      // class with no declared verb enqueues nothing.
      const std::optional<Gesture>& verb = entry.verbClass == 1   ? registration.verbs.play.class1
                                           : entry.verbClass == 2 ? registration.verbs.play.class2
                                                                  : registration.verbs.play.music;
      if (verb) {
        gesture = playGesture(*verb, entry.value);
      }
      break;
    }
    case AudioCommand::StopDriver:
      gesture = registration.verbs.stop;
      break;
    case AudioCommand::WriteSlot:
      // An index beyond the declared slots builds no gesture, so the write is dropped.
      if (entry.slotIndex < registration.slots.size()) {
        const SlotDecl& slot = registration.slots[entry.slotIndex];
        Gesture write;
        write.kind = Gesture::kWrite;
        write.target = slot.address;
        write.width = slot.width;
        write.value = entry.value;
        gesture = std::move(write);
      }
      break;
    case AudioCommand::RestartDriver:
      // Restart enqueues the declared init gesture again; a registration without one enqueues
      // nothing.
      gesture = registration.init;
      break;
    case AudioCommand::FinishDriver:
      // Finishing sends no gesture: the voice fades, and the retire pass removes it once
      // fadeRemaining reaches zero.
      voice->beginFinishing(quantities.fadeFrames);
      return;
    default:
      return;
  }
  if (gesture) {
    // A full gesture ring drops the gesture.
    voice->runner->enqueue(*gesture);
  }
}

}  // namespace travune
