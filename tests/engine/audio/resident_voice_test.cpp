#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/asset_root.hpp"
#include "engine/audio/audio_system_impl.hpp"
#include "engine/baked_registry.hpp"
#include "engine/vm/game_boy_backend.hpp"
#include "support/capturing_audio_sink.hpp"
#include "support/recording_vm_backend.hpp"
#include "support/sdl_log_capture.hpp"
#include "support/temp_directory.hpp"

namespace travune {
namespace {

using Voice = AudioSystem::Impl::Voice;

// An audio system's inside with no thread started, the asset root at a
// fresh directory, and SDL's log captured.
class ResidentVoiceTest : public ::testing::Test {
 protected:
  ResidentVoiceTest() : previousRoot_(assetRoot()) { setAssetRoot(assets_.path()); }
  ~ResidentVoiceTest() override { setAssetRoot(previousRoot_); }

  void writeAsset(const std::string& name, const std::string& content) {
    const std::filesystem::path file = assets_.path() / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }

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
  EXPECT_EQ(load({0x6000, {1, 2, 3}, {}, {}}), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(ResidentVoiceTest, AnEmbedRoutineComesFromTheBakedRegistryWithoutAWarning) {
  const std::span<const std::uint8_t> baked = bakedRoutineBytes("src/vm/audio_boot.asm");
  ASSERT_FALSE(baked.empty());
  EXPECT_EQ(load({0x6000, {}, "src/vm/audio_boot.asm", ImageStorage::Embed}),
            std::vector<std::uint8_t>(baked.begin(), baked.end()));
  EXPECT_TRUE(logged().empty());
}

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

TEST_F(ResidentVoiceTest, OnlyALowerCaseAsmNameIsAssembled) {
  writeAsset("sounds/raw.ASM", "ld a,$12");
  EXPECT_EQ(load({0x6000, {}, "sounds/raw.ASM", ImageStorage::Disk}),
            (std::vector<std::uint8_t>{'l', 'd', ' ', 'a', ',', '$', '1', '2'}));
  writeAsset("sounds/beep.asm", "ld a,$12\nret\n");
  EXPECT_EQ(load({0x6000, {}, "sounds/beep.asm", ImageStorage::Disk}),
            (std::vector<std::uint8_t>{0x3E, 0x12, 0xC9}));
}

TEST_F(ResidentVoiceTest, AnEmbedNameWithoutBakedBytesWarnsOnceAndIsReadFromDisk) {
  writeAsset("sounds/unbaked.asm", "ret\n");
  writeAsset("assets/unbaked.bin", "xy");
  EXPECT_EQ(load({0x6000, {}, "sounds/unbaked.asm", ImageStorage::Embed}),
            (std::vector<std::uint8_t>{0xC9}));
  EXPECT_EQ(load({0x6000, {}, "sounds/unbaked.asm", ImageStorage::Embed}),
            (std::vector<std::uint8_t>{0xC9}));
  EXPECT_EQ(load({0x6480, {}, "assets/unbaked.bin", std::nullopt}),
            (std::vector<std::uint8_t>{'x', 'y'}));
  const std::vector<std::string> messages = logged();
  ASSERT_EQ(messages.size(), 2U);
  EXPECT_EQ(messages[0].rfind("travune: routine 'sounds/unbaked.asm' is declared Embed", 0), 0U);
  EXPECT_EQ(messages[1].rfind("travune: asset 'assets/unbaked.bin' is declared Embed", 0), 0U);
}

TEST_F(ResidentVoiceTest, PendingGesturesThatDoNotFitStayQueuedInOrderAheadOfNewerOnes) {
  auto backendLog = std::make_shared<vastrel::test::BackendLog>();
  Voice voice(0, 3, 4096);
  voice.runner = std::make_unique<vm::VmRunner>(
      Vm(VMPlatform::GameBoy, vastrel::test::RecordingVmBackend::factory(backendLog), {},
         EngineTiming{}),
      vm::RunnerKind::ResidentMachine, 70224, false);
  DriverBinding binding;
  const std::array<std::uint8_t, 1> ret{0xC9};
  binding.images.push_back({ret, 0x6480});
  binding.tickEntry = 0x7FF0;
  voice.runner->machine().hostDriver(binding);

  const auto gestureAt = [](std::uint32_t address) {
    Gesture gesture;
    gesture.target = address;
    gesture.value = 0;
    return gesture;
  };
  for (std::uint32_t i = 0; i < 600; ++i) impl_.queueVoiceGesture(voice, gestureAt(i));
  impl_.drainVoiceCommands(voice);  // 511 fit
  impl_.queueVoiceGesture(voice, gestureAt(9999));
  impl_.queueVoiceWrite(voice, 0xC000, {7});

  backendLog->calls.clear();
  for (int tick = 0; tick < 4; ++tick) {
    voice.runner->step();
    impl_.drainVoiceCommands(voice);
  }
  std::vector<std::string> writes;
  for (const std::string& call : backendLog->calls) {
    if (call.rfind("writeValue", 0) == 0) writes.push_back(call);
  }
  ASSERT_EQ(writes.size(), 601U);
  for (std::uint32_t i = 0; i < 600; ++i) {
    ASSERT_EQ(writes[i], "writeValue(" + std::to_string(i) + ", 0, 1)");
  }
  EXPECT_EQ(writes[600], "writeValue(9999, 0, 1)");
  EXPECT_NE(std::find(backendLog->calls.begin(), backendLog->calls.end(),
                      "writeRegionEntry({49152, 1, 1}, 0, 1)"),
            backendLog->calls.end())
      << "the memory write reached the machine";
}

}  // namespace
}  // namespace travune
