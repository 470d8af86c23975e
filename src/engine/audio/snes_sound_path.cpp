// The SNES sound path: sample cues, channel updates and stops, the echo and
// the stop-all of a Chiptune system of platform Snes, carried out on the
// production thread as requests queued for the sound-chip voice, whose
// runner applies them between the built-in driver's ticks.

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/audio/audio_registry.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/audio_system_impl.hpp"
#include "engine/audio/chip_arithmetic.hpp"
#include "engine/audio/snes_driver.hpp"

namespace travune {

namespace {

constexpr std::uint8_t kChannelCount = snes::kChannels;

// Gives the channel's bit in the 8-bit sets channelsInUse and echoEnable (channel 3 gives 0x08).
// Callers reject channels of 8 or more before using it, since 1 << 8 would truncate to 0.
std::uint8_t bitOf(std::uint8_t channel) {
  return static_cast<std::uint8_t>(1U << channel);
}

// Each channel's record is 8 bytes long, so channel 2 starts at 0x7E0030. Byte 0 takes the
// command, bytes 2 to 5 the pitch and volumes, and byte 6 is the status read back after each tick.
std::uint32_t recordOf(std::uint8_t channel) {
  return snes::kChannelRecords + 8U * channel;
}

// Width is in bytes: 8 for a whole record, 2 for a repeat word and 1 for a command byte.
Gesture writeGesture(std::uint32_t address, std::uint32_t width, std::uint64_t value) {
  Gesture gesture;
  gesture.kind = Gesture::kWrite;
  gesture.target = address;
  gesture.width = width;
  gesture.value = value;
  return gesture;
}

// A sample whose last block ends without looping plays once.
bool endsWithoutLoop(const std::vector<std::uint8_t>& sample) {
  // Anything shorter than one block has no end block to inspect and is treated as looping.
  if (sample.size() < snes::kBlockBytes) return false;
  // Offset of the last whole block's header. A 27-byte sample gives (3 - 1) * 9 = 18, and its low
  // two header bits 01 mean end set and loop clear.
  const std::size_t last = (sample.size() / snes::kBlockBytes - 1) * snes::kBlockBytes;
  return (sample[last] & 0x03) == 0x01;
}

}  // namespace

// ---- Public posters ----

namespace {

// Every public poster checks this first, so a system that is not Chiptune on Snes gets an error on
// the caller's thread instead of a command the production thread would act on.
void requireChipSystem(const AudioSystem::Impl& impl, const char* operation) {
  if (!impl.isChipSystem()) {
    throw std::logic_error(std::string(operation) +
                           ": only a Chiptune audio system of platform Snes has a sound chip");
  }
}

}  // namespace

// Ids and channels are not checked here; Impl::playChipSample drops an unknown id or a channel of
// 8 or more.
void AudioSystem::playChipSample(AudioId id, const ChipCue& cue) {
  requireChipSystem(*impl_, "AudioSystem::playChipSample");
  AudioCommand entry;
  entry.kind = AudioCommand::ChipSample;
  entry.id = id;
  entry.cue = cue;
  impl_->post(entry);
}

void AudioSystem::updateChipChannel(const ChipCue& cue) {
  requireChipSystem(*impl_, "AudioSystem::updateChipChannel");
  AudioCommand entry;
  entry.kind = AudioCommand::ChipUpdate;
  entry.cue = cue;
  impl_->post(entry);
}

void AudioSystem::stopChipChannel(std::uint8_t channel) {
  requireChipSystem(*impl_, "AudioSystem::stopChipChannel");
  AudioCommand entry;
  entry.kind = AudioCommand::ChipStop;
  // The channel travels in the command's generic value field.
  entry.value = channel;
  impl_->post(entry);
}

void AudioSystem::setEcho(const EchoSetting& echo) {
  requireChipSystem(*impl_, "AudioSystem::setEcho");
  AudioCommand entry;
  entry.kind = AudioCommand::ChipEcho;
  entry.echo = echo;
  impl_->post(entry);
}

void AudioSystem::loadChipSample(AudioId id,
                                 std::shared_ptr<const std::vector<std::uint8_t>> sample) {
  requireChipSystem(*impl_, "AudioSystem::loadChipSample");
  // An 18-byte sample passes, while a 20-byte, empty or null one is rejected before anything is
  // queued.
  if (!sample || sample->empty() || sample->size() % snes::kBlockBytes != 0) {
    throw std::invalid_argument(
        "AudioSystem::loadChipSample: a BRR sample is a nonzero multiple of nine bytes");
  }
  // Loads bypass the command queue: they wait under this mutex until the production thread takes
  // them in drainSampleHandoffs.
  const std::lock_guard guard(impl_->sampleLoadMutex);
  impl_->sampleLoads.push_back({id, std::move(sample)});
}

// ---- Hand-offs and queue operations ----

void AudioSystem::Impl::drainSampleHandoffs() {
  std::vector<SampleLoad> taken;
  {
    const std::lock_guard guard(sampleLoadMutex);
    if (sampleLoads.empty()) return;
    // Swapping the whole list keeps the lock held only for the swap; the moves into sampleBytes
    // happen outside it.
    taken.swap(sampleLoads);
  }
  for (SampleLoad& load : taken) {
    // The table grows so the id can index it, so id 5 in a table of 3 makes it 6 long with null
    // gaps. A later load for the same id replaces the earlier bytes.
    if (sampleBytes.size() <= load.id) sampleBytes.resize(static_cast<std::size_t>(load.id) + 1);
    sampleBytes[load.id] = std::move(load.bytes);
  }
}

void AudioSystem::Impl::queueVoiceCommand(Voice& voice, std::uint8_t channel,
                                          std::optional<SampleStream> stream) {
  // A stream starts streaming on the channel, and nullopt drops whatever stream it had. The
  // request is queued, then the queue is sent at once.
  voice.unsent.emplace_back(VoiceChannelSample{channel, std::move(stream)});
  sendVoiceRequests(voice);
}

void AudioSystem::Impl::clearChannelSample(Voice& voice, std::uint8_t channel) {
  // Only channels that have been given a stream area get a drop command, because others have no
  // stream. The channelsInUse bit itself stays set.
  if ((chip.channelsInUse & bitOf(channel)) != 0) {
    queueVoiceCommand(voice, channel, std::nullopt);
  }
}

void AudioSystem::Impl::clearEchoBuffer(Voice& voice, std::uint16_t address, std::uint8_t edl) {
  // EDL 0 still takes 4 bytes, and otherwise each EDL step is 2048 bytes, so EDL 5 zeroes 10240
  // bytes from the echo start.
  const std::size_t length = edl == 0 ? 4 : std::size_t{edl} * snes::kEchoBytesPerEdl;
  queueVoiceWrite(voice, snes::kSoundRamPlace + address, std::vector<std::uint8_t>(length, 0));
}

void AudioSystem::Impl::writeDspRegister(Voice& voice, std::uint8_t reg, std::uint8_t value) {
  queueVoiceWrite(voice, snes::kDspRegisterPlace + reg, {value});
}

void AudioSystem::Impl::writeSampleDirectoryEntry(Voice& voice, std::uint8_t index,
                                                  std::uint16_t start, std::uint16_t loop) {
  // Entry index takes 4 bytes at 0x0300 + 4 * index, start then loop, each little-endian: index 2
  // with start 0x1234 writes 34 12 at 0x0308.
  queueVoiceWrite(voice, snes::kSoundRamPlace + snes::kSampleDirectory + 4U * index,
                  {static_cast<std::uint8_t>(start & 0xFF), static_cast<std::uint8_t>(start >> 8),
                   static_cast<std::uint8_t>(loop & 0xFF), static_cast<std::uint8_t>(loop >> 8)});
}

// Writes into the machine at once instead of queueing, because it runs from chipAfterTick on the
// voice's runner. Bytes past the block's data stay zero.
void AudioSystem::Impl::writeBlock(Vm& machine, const BlockWrite& block) {
  std::array<std::uint8_t, snes::kBlockBytes> bytes{};
  bytes[0] = block.header;
  std::copy(block.data.begin(), block.data.end(), bytes.begin() + 1);
  machine.write(vm::Place{snes::kSoundRamPlace | block.address, snes::kBlockBytes, 1}, bytes, 0);
}

// ---- The sound-chip voice ----

bool AudioSystem::Impl::isChipSystem() const {
  return kind == AudioSystemKind::Chiptune && platform == VMPlatform::Snes;
}

// The first chip voice that is not finishing, or nullptr. Update, stop and stop-all do nothing
// without one, while play and setEcho create one through snesVoice.
AudioSystem::Impl::Voice* AudioSystem::Impl::chipVoice() {
  for (const std::unique_ptr<Voice>& voice : voices) {
    if (voice->chip && !voice->finishing) return voice.get();
  }
  return nullptr;
}

AudioSystem::Impl::Voice* AudioSystem::Impl::snesVoice() {
  if (Voice* voice = chipVoice()) return voice;
  // Registers the built-in driver on first use and throws if registration fails, so no voice is
  // added then.
  const AudioId id = snesDriverRegistration();
  const AudioRegistration& entry = AudioRegistry::at(id);
  auto voice = std::make_unique<Voice>(id, kHostedDriverCategory, quantities.voiceRingFrames);
  voice->hosted = true;
  voice->chip = true;
  voice->registration = *entry.driver;
  voice->snes = entry.snes;
  // Held by the voice alone: its values are not the owner's to read.
  voice->snapshot = std::make_shared<DriverSnapshot>(entry.driver->slots.size());
  initResidentVoice(*voice);
  // A new sound unit holds no sample and no echo yet (the voice before it,
  // if any, stopped on a failure and took its sound RAM with it).
  chip = ChipState{};
  voices.push_back(std::move(voice));
  // The system is marked active only after the new voice is in the list.
  active.store(true, std::memory_order_release);
  return voices.back().get();
}

// Runs after each driver tick on the voice's runner. It first refills each streaming channel from
// its current playback position, then publishes every channel's status byte for drainChip.
void AudioSystem::Impl::chipAfterTick(Voice& voice, Vm& machine) {
  for (std::uint8_t c = 0; c < kChannelCount; ++c) {
    if (!voice.streams[c]) continue;
    for (const BlockWrite& block : voice.streams[c]->refill(machine.sampleAt(c))) {
      writeBlock(machine, block);
    }
  }
  std::uint64_t status = 0;
  for (std::uint8_t c = 0; c < kChannelCount; ++c) {
    const std::vector<std::uint8_t> byte =
        machine.read(vm::Place{snes::kChannelStatus + 8U * c, 1, 1}, 0);
    // Channel c's status byte lands in bits 8c to 8c + 7 of one 64-bit word.
    status |= std::uint64_t{byte.at(0)} << (8 * c);
  }
  chipStatus.store(status, std::memory_order_relaxed);
  // The tick count is bumped with release after the status is stored, so a reader that acquires
  // the tick count sees a status at least that recent.
  chipTicks.fetch_add(1, std::memory_order_release);
}

// ---- Chip commands ----

namespace {

// Echo flags of a cue: the channel goes through the echo or not; a muted
// echo is heard again once a channel is sent through it.
void applyEchoFlags(AudioSystem::Impl& impl, AudioSystem::Impl::Voice& voice, const ChipCue& cue) {
  ChipState& chip = impl.chip;
  // A cue whose left or right echo level is nonzero sends its channel through the echo, and a cue
  // with both at zero takes it out.
  const std::uint8_t bit = bitOf(cue.channel);
  if (cue.echo[0] != 0 || cue.echo[1] != 0) {
    chip.echoEnable |= bit;
    if (chip.echo.enabled && chip.echo.muted) {
      impl.writeDspRegister(voice, snes::dsp::kEchoVolumeLeft, chip.echo.volume);
      impl.writeDspRegister(voice, snes::dsp::kEchoVolumeRight, chip.echo.volume);
      chip.echo.muted = false;
    }
  } else {
    chip.echoEnable = static_cast<std::uint8_t>(chip.echoEnable & ~bit);
  }
  // The enable register is rewritten on every cue, even when the set of echoed channels has not
  // changed.
  impl.writeDspRegister(voice, snes::dsp::kEchoEnable, chip.echoEnable);
}

// Gives a resident sample held by the channel back to the memory manager and clears the pending
// release. A streamed channel holds nothing, so only the flag changes.
void releaseChannel(ChipState& chip, std::uint8_t channel) {
  ChipState::Channel& state = chip.channels[channel];
  if (state.held) {
    chip.memory.release(*state.held);
    state.held.reset();
  }
  state.releasePending = false;
}

}  // namespace

void AudioSystem::Impl::playChipSample(AudioId id, const ChipCue& cue) {
  // Unknown ids and channels of 8 or more are dropped silently, before any voice is created.
  if (id >= AudioRegistry::instance().size() || cue.channel >= kChannelCount) {
    return;
  }
  Voice& voice = *snesVoice();
  // A fresh request number that allocate receives as this request's place in order.
  const std::uint64_t now = ++chip.requests;
  const std::uint8_t c = cue.channel;

  // Hand-offs are taken only when this id has no bytes yet, so a sample posted just before its cue
  // is still found.
  if (id >= sampleBytes.size() || !sampleBytes[id]) {
    drainSampleHandoffs();
  }
  const std::shared_ptr<const std::vector<std::uint8_t>> sample =
      id < sampleBytes.size() ? sampleBytes[id] : nullptr;

  bool streamed = false;
  std::uint8_t sampleNumber = 0;
  if (sample && !sample->empty()) {
    SamplePlacement placement;
    const bool wasResident = chip.memory.find(id);
    // Samples over 4095 bytes are never made resident; their placement stays not ok and they
    // stream, as do samples allocate cannot place.
    if (sample->size() <= snes::kResidentLimit) {
      placement = chip.memory.allocate(id, static_cast<std::uint16_t>(sample->size()), now);
    }
    if (placement.ok) {
      // Bytes and the directory entry are written only when the sample was not already resident,
      // so a resident sample is reused as it lies.
      if (!wasResident) {
        queueVoiceWrite(voice, snes::kSoundRamPlace | placement.address, *sample);
        writeSampleDirectoryEntry(voice, placement.directoryIndex, placement.address,
                                  placement.address);
      }
      // The channel stops streaming before it plays from resident sound RAM.
      clearChannelSample(voice, c);
      if (cue.mode != ChipCue::kAsSampled) {
        // Plays once, then loops the silent block.
        const std::uint8_t loop = chip.memory.loopIndex(id);
        writeSampleDirectoryEntry(voice, loop, placement.address, snes::kSilentBlock);
        sampleNumber = loop;
      } else {
        sampleNumber = placement.directoryIndex;
      }
    } else {
      // Channel 1's area starts at 0x0700 + 4095 = 0x16FF. Its entry, written the first time the
      // channel streams, loops 1584 bytes in, past the head blocks.
      const std::uint16_t base = snes::streamArea(c);
      if ((chip.channelsInUse & bitOf(c)) == 0) {
        writeSampleDirectoryEntry(voice, c, base, base + snes::kHeadBytes);
        chip.channelsInUse |= bitOf(c);
      }
      // A stream plays once when the sample itself ends without looping or the cue asks for a mode
      // other than as-sampled.
      const bool onePass = endsWithoutLoop(*sample) || cue.mode != ChipCue::kAsSampled;
      queueVoiceCommand(voice, c, SampleStream(sample, base, onePass));
      sampleNumber = c;
      streamed = true;
    }
  }

  // Whatever the channel held before is let go. Only a resident play then holds its sample and
  // records its mode and start tick for drainChip.
  releaseChannel(chip, c);
  if (!streamed) {
    chip.memory.acquire(id);
    ChipState::Channel& state = chip.channels[c];
    state.held = id;
    state.mode = cue.mode;
    state.startTick = chipTicks.load(std::memory_order_acquire);
  }

  const std::uint16_t pitch = chip::pitchValue(cue.pitch);
  const chip::Volumes volumes = chip::volumes(cue.volume, cue.pan);
  // The start status depends on the mode and on whether the sample is resident.
  const std::uint8_t status = chip::startStatus(cue.mode, !streamed);
  applyEchoFlags(*this, voice, cue);
  // In repeat mode the channel's period word and countdown word, 2 bytes each at 2 * c, both get
  // the period derived from the engine timing and the cue's tempo.
  if (cue.mode == ChipCue::kRepeat) {
    const std::uint16_t period = chip::repeatPeriod(engineTiming, cue.tempo);
    queueVoiceGesture(voice, writeGesture(snes::kRepeatPeriods + 2U * c, 2, period));
    queueVoiceGesture(voice, writeGesture(snes::kRepeatCountdowns + 2U * c, 2, period));
  }
  // The whole record goes last in one 8-byte write: command, sample number, pitch, volumes and
  // status.
  queueVoiceGesture(voice, writeGesture(recordOf(c), 8,
                                        chip::channelRecord(snes::kRecordPlay, sampleNumber, pitch,
                                                            volumes, status)));
}

void AudioSystem::Impl::updateChipChannel(const ChipCue& cue) {
  Voice* voice = chipVoice();
  if (voice == nullptr || cue.channel >= kChannelCount) return;
  applyEchoFlags(*this, *voice, cue);
  const chip::Volumes volumes = chip::volumes(cue.volume, cue.pan);
  // Pitch fills bits 0 to 15, left volume 16 to 23 and right volume 24 to 31, matching record
  // bytes 2 to 5.
  const std::uint64_t pitchAndVolumes = std::uint64_t{chip::pitchValue(cue.pitch)} |
                                        std::uint64_t{volumes.left} << 16 |
                                        std::uint64_t{volumes.right} << 24;
  queueVoiceGesture(*voice, writeGesture(recordOf(cue.channel) + 2, 4, pitchAndVolumes));
  // The update command byte is queued after the new values.
  queueVoiceGesture(*voice, writeGesture(recordOf(cue.channel), 1, snes::kRecordUpdate));
}

void AudioSystem::Impl::stopChipChannel(std::uint8_t channel) {
  Voice* voice = chipVoice();
  if (voice == nullptr || channel >= kChannelCount) return;
  // The driver is told to stop, the channel's stream is dropped and any resident sample it held is
  // let go; its stream area stays assigned.
  queueVoiceGesture(*voice, writeGesture(recordOf(channel), 1, snes::kRecordStop));
  clearChannelSample(*voice, channel);
  releaseChannel(chip, channel);
}

void AudioSystem::Impl::stopAllChip() {
  Voice* voice = chipVoice();
  if (voice == nullptr) return;
  // The driver's own stop gesture is sent only when its registration has one.
  if (voice->registration.verbs.stop) {
    queueVoiceGesture(*voice, *voice->registration.verbs.stop);
  }
  if (chip.echo.enabled) {
    writeDspRegister(*voice, snes::dsp::kEchoVolumeLeft, 0);
    writeDspRegister(*voice, snes::dsp::kEchoVolumeRight, 0);
    // Only the echo volumes are zeroed. The muted flag lets applyEchoFlags restore the volume when
    // a channel next uses the echo.
    chip.echo.muted = true;
  }
  for (std::uint8_t c = 0; c < kChannelCount; ++c) {
    clearChannelSample(*voice, c);
    releaseChannel(chip, c);
  }
}

void AudioSystem::Impl::setEcho(const EchoSetting& setting) {
  // Creates the sound-chip voice if there is none, so the echo can be set before any sample plays.
  Voice& voice = *snesVoice();
  const chip::EchoParameters echo = chip::echoParameters(setting);
  writeDspRegister(voice, snes::dsp::kEchoFeedback, echo.feedback);
  writeDspRegister(voice, snes::dsp::kEchoVolumeLeft, echo.volume);
  writeDspRegister(voice, snes::dsp::kEchoVolumeRight, echo.volume);
  for (std::uint8_t i = 0; i < echo.fir.size(); ++i) {
    writeDspRegister(voice, static_cast<std::uint8_t>(snes::dsp::kFirFirst + 16 * i), echo.fir[i]);
  }
  writeDspRegister(voice, snes::dsp::kFlags, 0);  // echo writes on

  ChipState::Echo& state = chip.echo;
  state.enabled = true;
  state.volume = echo.volume;
  state.muted = false;
  // A newer setting replaces any grow still waiting. With an unchanged EDL, neither ESA nor EDL is
  // rewritten.
  state.pendingGrow.reset();
  if (echo.edl > state.edl) {
    state.pendingShrink.reset();
    // lowerTop returns true when a sample in use still lies in the space; the grow is then
    // finished by drainChip.
    if (chip.memory.lowerTop(echo.esa)) {
      // A sample in use still lies where the buffer goes: wait for it.
      state.pendingGrow = ChipState::Echo::Grow{echo.esa, echo.edl};
    } else {
      clearEchoBuffer(voice, echo.esa, echo.edl);
      writeDspRegister(voice, snes::dsp::kEchoStart, static_cast<std::uint8_t>(echo.esa >> 8));
      writeDspRegister(voice, snes::dsp::kEchoDelay, echo.edl);
      state.edl = echo.edl;
      state.esa = echo.esa;
    }
  } else if (echo.edl < state.edl) {
    // The DSP may still write the old length for a while: the space is
    // given back only after the old EDL + 1 ticks.
    const std::uint8_t old = state.edl;
    writeDspRegister(voice, snes::dsp::kEchoDelay, echo.edl);
    state.edl = echo.edl;
    state.pendingShrink =
        ChipState::Echo::Shrink{echo.esa, chipTicks.load(std::memory_order_acquire) + old + 1};
  }
}

// Runs on the production thread and reads the status and tick count that chipAfterTick publishes.
void AudioSystem::Impl::drainChip() {
  const std::uint64_t ticks = chipTicks.load(std::memory_order_acquire);
  const std::uint64_t status = chipStatus.load(std::memory_order_relaxed);
  // A play-once sample is let go once its channel has been seen playing
  // and then idle.
  for (std::uint8_t c = 0; c < kChannelCount; ++c) {
    ChipState::Channel& state = chip.channels[c];
    // Only held play-once channels are checked, and only from the tick after they started, so a
    // status from before the play is not taken for this sample.
    if (!state.held || state.mode != ChipCue::kOnce || state.startTick >= ticks) continue;
    // A nonzero status marks the channel as seen playing, and a zero status after that releases
    // the sample. A sample never seen playing is not released here.
    if (((status >> (8 * c)) & 0xFF) != 0) {
      state.releasePending = true;
    } else if (state.releasePending) {
      releaseChannel(chip, c);
    }
  }

  Voice* voice = chipVoice();
  if (voice == nullptr) return;
  ChipState::Echo& echo = chip.echo;
  // A waiting grow is carried out once no sample in use lies above its new start: the memory top
  // is lowered, the buffer cleared and ESA and EDL written.
  if (echo.pendingGrow && !chip.memory.anyInUseAbove(echo.pendingGrow->esa)) {
    const ChipState::Echo::Grow grow = *echo.pendingGrow;
    chip.memory.lowerTop(grow.esa);
    clearEchoBuffer(*voice, grow.esa, grow.edl);
    writeDspRegister(*voice, snes::dsp::kEchoStart, static_cast<std::uint8_t>(grow.esa >> 8));
    writeDspRegister(*voice, snes::dsp::kEchoDelay, grow.edl);
    echo.edl = grow.edl;
    echo.esa = grow.esa;
    echo.pendingGrow.reset();
  }
  // A shrink moves ESA and the memory top only once the tick deadline set in setEcho has passed.
  if (echo.pendingShrink && ticks >= echo.pendingShrink->deadline) {
    const ChipState::Echo::Shrink shrink = *echo.pendingShrink;
    writeDspRegister(*voice, snes::dsp::kEchoStart, static_cast<std::uint8_t>(shrink.esa >> 8));
    chip.memory.setTop(shrink.esa);
    echo.esa = shrink.esa;
    echo.pendingShrink.reset();
  }
}

}  // namespace travune
