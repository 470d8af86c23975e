/*
 * Tests of AudioSystem::Impl for resident voices. One group loads driver images from inline bytes,
 * from the baked routine registry, or from files under a temporary asset root, with .asm sources
 * assembled. The other group covers the path by which gestures and memory writes reach a voice's
 * runner. Queued requests wait in an unsent list when the ring is full. sendVoiceRequests moves
 * them into the ring, drainVoiceCommands takes them off it, and a runner step applies them. Voices
 * run on the recording fake backend, so each memory write shows up as a call string, in order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_test_helpers.hpp"
#include "engine/asset_root.hpp"
#include "engine/audio/audio_system_impl.hpp"
#include "engine/audio/driver_registration.hpp"
#include "engine/baked_registry.hpp"
#include "engine/vm/game_boy_backend.hpp"
#include "support/capturing_audio_sink.hpp"
#include "support/fresh_name.hpp"
#include "support/recording_vm_backend.hpp"
#include "support/sdl_log_capture.hpp"
#include "support/temp_directory.hpp"

namespace travune {
namespace {

using Voice = AudioSystem::Impl::Voice;

// kind keeps its default; on the recording backend such a gesture arrives as writeValue(target,
// value, 1).
Gesture writeGesture(std::uint32_t address, std::uint64_t value) {
  Gesture gesture;
  gesture.target = address;
  gesture.value = value;
  return gesture;
}

// A voice on an unthreaded runner over the recording fake, its driver hosted.
std::unique_ptr<Voice> recordedVoice(const std::shared_ptr<vastrel::test::BackendLog>& log) {
  auto voice = std::make_unique<Voice>(0, 3, 4096);
  voice->runner = std::make_unique<vm::VmRunner>(
      Vm(VMPlatform::GameBoy, vastrel::test::RecordingVmBackend::factory(log), {}, EngineTiming{}),
      vm::RunnerKind::ResidentMachine, 70224, false);
  DriverBinding binding;
  static const std::array<std::uint8_t, 1> ret{0xC9};
  binding.images.push_back({ret, 0x6480});
  binding.tickEntry = 0x7FF0;
  // The driver is hosted before any request is queued, so the voice's machine already has its
  // image at 0x6480 and a tick entry.
  voice->runner->machine().hostDriver(binding);
  return voice;
}

// The backend's memory writes, of values and of places, in the order made.
std::vector<std::string> memoryWrites(const vastrel::test::BackendLog& log) {
  std::vector<std::string> writes;
  for (const std::string& call : log.callsCopy()) {
    // rfind with a start position of 0 acts as a prefix test. Value writes and region writes are
    // kept, and every other backend call is dropped.
    if (call.rfind("writeValue", 0) == 0 || call.rfind("writeRegionEntry", 0) == 0) {
      writes.push_back(call);
    }
  }
  return writes;
}

// An audio system's inside with no thread started, the asset root at a
// fresh directory, and SDL's log captured.
class ResidentVoiceTest : public ::testing::Test {
 protected:
  // The root is replaced in the constructor body, after every member has been built. The
  // destructor puts back the saved root, so later tests see the original one.
  ResidentVoiceTest() : previousRoot_(assetRoot()) { setAssetRoot(assets_.path()); }
  ~ResidentVoiceTest() override { setAssetRoot(previousRoot_); }

  void writeAsset(const std::string& name, const std::string& content) {
    const std::filesystem::path file = assets_.path() / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }

  // Wraps a single image in a registration and runs it through loadImages with a fresh Game Boy
  // runner, returning that image's bytes. Load errors propagate to the test as exceptions.
  std::vector<std::uint8_t> load(RegisteredImage image) {
    DriverRegistration registration;
    registration.images.push_back(std::move(image));
    vm::VmRunner runner(Vm(VMPlatform::GameBoy, vm::makeGameBoyBackend, {}, EngineTiming{}),
                        vm::RunnerKind::ResidentMachine, 70224, false);
    return impl_.loadImages(registration, runner).at(0);
  }

  std::vector<std::string> logged() const {
    std::vector<std::string> messages;
    for (const auto& entry : log_.entries()) messages.push_back(entry.message);
    return messages;
  }

  vastrel::test::TempDirectory assets_;
  std::filesystem::path previousRoot_;
  vastrel::test::SdlLogCapture log_;
  AudioSystem::Impl impl_{vm::makeGameBoyBackend,
                          AudioSystemKind::Chiptune,
                          std::make_unique<vastrel::test::CapturingAudioSink>(
                              std::make_shared<vastrel::test::CapturedAudio>()),
                          VMPlatform::GameBoy,
                          48000,
                          EngineTiming{}};
};

TEST_F(ResidentVoiceTest, AByteImageIsCopied) {
  // The fields are base, bytes, name and storage; inline bytes come back unchanged.
  EXPECT_EQ(load({0x6000, {1, 2, 3}, {}, {}}), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(ResidentVoiceTest, AnEmbedRoutineComesFromTheBakedRegistryWithoutAWarning) {
  // The test needs real baked bytes; without them the comparison below would prove nothing.
  const std::span<const std::uint8_t> baked = bakedRoutineBytes("src/vm/audio_boot.asm");
  ASSERT_FALSE(baked.empty());
  EXPECT_EQ(load({0x6000, {}, "src/vm/audio_boot.asm", ImageStorage::Embed}),
            std::vector<std::uint8_t>(baked.begin(), baked.end()));
  EXPECT_TRUE(logged().empty());
}

// The name is present in the baked registry, yet Disk storage looks only under the asset root. The
// error gives the full path, and nothing is logged.
TEST_F(ResidentVoiceTest, ADiskImageNeverConsultsTheRegistriesAndAMissingOneNamesItsPath) {
  try {
    load({0x6000, {}, "src/vm/audio_boot.asm", ImageStorage::Disk});
    FAIL() << "accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "AudioSystem::host: cannot open driver image file: " +
                                             (assets_.path() / "src/vm/audio_boot.asm").string());
  }
  EXPECT_TRUE(logged().empty());
}

// A directory at the image path gets the "cannot open" message, and a zero-length file gets the
// "empty" message. Both messages end in the full path under the asset root.
TEST_F(ResidentVoiceTest, ADirectoryOrAnEmptyFileIsNoDriverImage) {
  std::filesystem::create_directories(assets_.path() / "sounds/folder.bin");
  writeAsset("sounds/empty.bin", "");
  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      {"sounds/folder.bin", "AudioSystem::host: cannot open driver image file: "},
      {"sounds/empty.bin", "AudioSystem::host: the driver image file is empty: "},
  };
  for (const auto& c : cases) {
    try {
      load({0x6480, {}, c.name, ImageStorage::Disk});
      ADD_FAILURE() << c.name << " accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), c.message + (assets_.path() / c.name).string());
    }
  }
}

// The file named .ASM comes back as its raw text bytes, while the .asm file is assembled, so the
// extension test is case-sensitive.
TEST_F(ResidentVoiceTest, OnlyALowerCaseAsmNameIsAssembled) {
  writeAsset("sounds/raw.ASM", "ld a,$12");
  EXPECT_EQ(load({0x6000, {}, "sounds/raw.ASM", ImageStorage::Disk}),
            (std::vector<std::uint8_t>{'l', 'd', ' ', 'a', ',', '$', '1', '2'}));
  writeAsset("sounds/beep.asm", "ld a,$12\nret\n");
  EXPECT_EQ(load({0x6000, {}, "sounds/beep.asm", ImageStorage::Disk}),
            (std::vector<std::uint8_t>{0x3E, 0x12, 0xC9}));
}

// The names are fresh so that a warning already given earlier in the process cannot suppress these
// ones.
TEST_F(ResidentVoiceTest, AnEmbedNameWithoutBakedBytesWarnsOnceAndIsReadFromDisk) {
  // The warning is given once per name per process: names of this run's own.
  const std::string routine = vastrel::test::freshName("sounds/unbaked.asm");
  const std::string asset = vastrel::test::freshName("assets/unbaked.bin");
  writeAsset(routine, "ret\n");
  writeAsset(asset, "xy");
  EXPECT_EQ(load({0x6000, {}, routine, ImageStorage::Embed}), (std::vector<std::uint8_t>{0xC9}));
  EXPECT_EQ(load({0x6000, {}, routine, ImageStorage::Embed}), (std::vector<std::uint8_t>{0xC9}));
  // The image has no storage kind, yet the test expects an "is declared Embed" warning for it, so
  // an unset storage is handled like Embed here.
  EXPECT_EQ(load({0x6480, {}, asset, std::nullopt}), (std::vector<std::uint8_t>{'x', 'y'}));
  const std::vector<std::string> messages = logged();
  ASSERT_EQ(messages.size(), 2U);
  EXPECT_EQ(messages[0].rfind("travune: routine '" + routine + "' is declared Embed", 0), 0U);
  EXPECT_EQ(messages[1].rfind("travune: asset '" + asset + "' is declared Embed", 0), 0U);
}

// The ring accepts kVoiceRequestSlots - 1 requests and the rest go to unsent. The ring's share is
// drained before the log is cleared, so the recorded writes start at gesture number first. The
// newer gesture and the memory write must queue behind the 600 - first older ones.
TEST_F(ResidentVoiceTest, PendingGesturesThatDoNotFitStayQueuedInOrderAheadOfNewerOnes) {
  auto backendLog = std::make_shared<vastrel::test::BackendLog>();
  std::unique_ptr<Voice> voice = recordedVoice(backendLog);
  for (std::uint32_t i = 0; i < 600; ++i) impl_.queueVoiceGesture(*voice, writeGesture(i, 0));
  ASSERT_EQ(voice->unsent.size(), 600 - (kVoiceRequestSlots - 1));
  impl_.drainVoiceCommands(*voice);  // the ring's share
  impl_.queueVoiceGesture(*voice, writeGesture(9999, 0));
  impl_.queueVoiceWrite(*voice, 0xC000, {7});

  backendLog->calls.clear();
  // Eight passes of send, drain and step are enough to empty the backlog, which the unsent check
  // below confirms.
  for (int pass = 0; pass < 8; ++pass) {
    // The production thread's share of each pass, then the runner's.
    impl_.sendVoiceRequests(*voice);
    impl_.drainVoiceCommands(*voice);
    voice->runner->step();
  }
  EXPECT_TRUE(voice->unsent.empty());
  std::vector<std::string> writes;
  for (const std::string& call : backendLog->calls) {
    if (call.rfind("writeValue", 0) == 0) writes.push_back(call);
  }
  const std::uint32_t first = kVoiceRequestSlots - 1;
  // That is the gestures left after the ring's share, plus the one aimed at 9999.
  ASSERT_EQ(writes.size(), 601U - first);
  for (std::uint32_t i = first; i < 600; ++i) {
    ASSERT_EQ(writes[i - first], "writeValue(" + std::to_string(i) + ", 0, 1)");
  }
  EXPECT_EQ(writes.back(), "writeValue(9999, 0, 1)");
  // The recorder prints the address in decimal: 0xC000 appears as 49152.
  EXPECT_NE(std::find(backendLog->calls.begin(), backendLog->calls.end(),
                      "writeRegionEntry({49152, 1, 1}, 0, 1)"),
            backendLog->calls.end())
      << "the memory write reached the machine";
}

// Memory writes and gestures are interleaved, and their relative order must survive on the way to
// the machine. 0xC000, 0x10, 0xC001 and 0x11 appear as 49152, 16, 49153 and 17.
TEST_F(ResidentVoiceTest, QueuedRequestsReachTheMachineInTheOrderQueued) {
  auto backendLog = std::make_shared<vastrel::test::BackendLog>();
  std::unique_ptr<Voice> voice = recordedVoice(backendLog);
  backendLog->calls.clear();
  impl_.queueVoiceWrite(*voice, 0xC000, {7});
  impl_.queueVoiceGesture(*voice, writeGesture(0x10, 1));
  impl_.queueVoiceWrite(*voice, 0xC001, {8});
  impl_.queueVoiceGesture(*voice, writeGesture(0x11, 2));
  impl_.drainVoiceCommands(*voice);
  voice->runner->step();
  EXPECT_EQ(
      memoryWrites(*backendLog),
      (std::vector<std::string>{"writeRegionEntry({49152, 1, 1}, 0, 1)", "writeValue(16, 1, 1)",
                                "writeRegionEntry({49153, 1, 1}, 0, 1)", "writeValue(17, 2, 1)"}));
}

// A driver that runs nothing on the recording fake: one tick fills the
// voice's ring, so its runner ticks again only once the frames are taken.
AudioId recordedDriver() {
  // Uploaded once per process and reused by every caller, since each upload creates a new registry
  // entry.
  static const AudioId id = [] {
    static const std::array<std::uint8_t, 1> ret{0xC9};
    DriverBinding binding;
    binding.images.push_back({ret, 0x6480});
    binding.tickEntry = 0x7FF0;
    DriverVerbs verbs;
    verbs.play.music = writeGesture(0xDFE8, 0);
    struct NoSlots {};
    return uploadDriver(binding, verbs, slots<NoSlots>());
  }();
  return id;
}

// Values reach the machine by two routes: queueVoiceGesture writes each value to 0xC100, and each
// posted PlayVerb is expected to reach the driver's music gesture at 0xDFE8 with the same value.
// Every value must show up exactly once at each address, with none lost or repeated.
TEST(ResidentVoiceThreads, GesturesOfBothRoadsReachARunningDriverEachOnce) {
  vastrel::test::BackendAnswers answers;
  answers.timing = vm::BackendTiming{4194304, 1, 70224};
  answers.framesPerRun = 2400;
  auto backendLog = std::make_shared<vastrel::test::BackendLog>();
  // The test is the production thread: it posts and drains the commands.
  AudioSystem::Impl impl(vastrel::test::RecordingVmBackend::factory(backendLog, answers),
                         AudioSystemKind::Chiptune,
                         std::make_unique<vastrel::test::CapturingAudioSink>(
                             std::make_shared<vastrel::test::CapturedAudio>()),
                         VMPlatform::GameBoy, 48000, EngineTiming{});
  const AudioId id = recordedDriver();
  // The voice is created only once the hosting command has been drained.
  impl.hostResident(id, 0);
  impl.drainCommands();
  ASSERT_EQ(impl.voices.size(), 1U);
  Voice& voice = *impl.voices[0];

  constexpr std::uint64_t kRounds = 100;
  constexpr std::uint64_t kEach = 20;
  // The buffer is sized to the ring's capacity, so one popInto can empty the ring.
  std::vector<AudioFrame> frames(voice.ring.capacity());
  for (std::uint64_t round = 0; round < kRounds; ++round) {
    for (std::uint64_t i = 0; i < kEach; ++i) {
      const std::uint64_t value = round * kEach + i;
      impl.queueVoiceGesture(voice, writeGesture(0xC100, value));
      AudioCommand verb;
      verb.kind = AudioCommand::PlayVerb;
      verb.id = id;
      verb.value = value;
      impl.post(verb);
      impl.drainCommands();
    }
    // Let the driver tick until this round's gestures have all arrived.
    const std::string last = "writeValue(" + std::to_string(0xDFE8) + ", " +
                             std::to_string(round * kEach + kEach - 1) + ", 1)";
    // Each poll takes the ring's frames and wakes the runner, because the runner ticks again only
    // after its frames have been taken.
    ASSERT_TRUE(vastrel::test::eventually([&] {
      voice.ring.popInto(frames);
      voice.runner->wake();
      const std::vector<std::string> calls = backendLog->callsCopy();
      return std::find(calls.begin(), calls.end(), last) != calls.end();
    })) << "round "
        << round;
  }

  std::map<std::string, int> seen;
  for (const std::string& call : memoryWrites(*backendLog)) ++seen[call];
  for (std::uint64_t value = 0; value < kRounds * kEach; ++value) {
    for (const std::uint32_t address : {0xC100U, 0xDFE8U}) {
      const std::string call =
          "writeValue(" + std::to_string(address) + ", " + std::to_string(value) + ", 1)";
      ASSERT_EQ(seen[call], 1) << call;
    }
  }
}

}  // namespace
}  // namespace travune
