/*
 * Tests the process-wide AudioRegistry and AudioLevels. Ids are handed out in order of
 * registration, even for identical contents. A hosted driver's entry carries only its driver
 * registration, while cues carry their source and category. Entries with no source are refused
 * without growing the registry. The registry is shared by every test in the process, so tests
 * compare against the size they find rather than fixed ids.
 */
#include "engine/audio/audio_registry.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace travune {
namespace {

// Each id equals the registry's size before the add, so ids index the entries.
TEST(AudioRegistry, HandsOutConsecutiveIdsForEveryRegistrationEvenOfTheSameContents) {
  const std::size_t before = AudioRegistry::instance().size();
  const AudioId first = AudioRegistry::add(makeDriverRegistration(0, 0x7FF0, 0xCFFF, {}), false);
  const AudioId second = AudioRegistry::add(makeDriverRegistration(0, 0x7FF0, 0xCFFF, {}), false);
  EXPECT_EQ(first, before);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(AudioRegistry::instance().size(), before + 2);
}

// The second argument of add sets the entry's snes flag; a driver entry gets category 3 and no
// name, bytes or storage.
TEST(AudioRegistry, AHostedDriverEntryCarriesOnlyItsRegistration) {
  Gesture init;
  init.kind = Gesture::kCall;
  init.entry = 0x6000;
  const AudioId id = AudioRegistry::add(makeDriverRegistration(0, 0x7FF0, 0xCFFF, init), true);
  const AudioRegistration& entry = AudioRegistry::at(id);
  EXPECT_EQ(entry.kind, AudioKind::HostedDriver);
  EXPECT_EQ(entry.category, 3U);
  EXPECT_TRUE(entry.snes);
  EXPECT_TRUE(entry.name.empty());
  EXPECT_TRUE(entry.bytes.empty());
  EXPECT_FALSE(entry.storage.has_value());
  ASSERT_TRUE(entry.driver.has_value());
  EXPECT_EQ(entry.driver->tickEntry, 0x7FF0U);
  ASSERT_TRUE(entry.driver->init.has_value());
  EXPECT_EQ(entry.driver->init->entry, 0x6000U);
}

// The third and fourth arguments are the optional stack top and init; passing nullopt for both
// leaves every other part empty.
TEST(AudioRegistry, MakeDriverRegistrationLeavesEverythingElseEmpty) {
  const DriverRegistration registration =
      makeDriverRegistration(3, 0x1234, std::nullopt, std::nullopt);
  EXPECT_EQ(registration.mapper, 3);
  EXPECT_EQ(registration.tickEntry, 0x1234U);
  EXPECT_FALSE(registration.stackTop.has_value());
  EXPECT_FALSE(registration.init.has_value());
  EXPECT_TRUE(registration.images.empty());
  EXPECT_TRUE(registration.slots.empty());
  EXPECT_TRUE(registration.accessors.empty());
  EXPECT_FALSE(registration.verbs.play.music.has_value());
  EXPECT_FALSE(registration.verbs.stop.has_value());
}

// Every category, including 7, reports 0x10000, the unity level.
TEST(AudioLevels, EveryCategoryPlaysAtUnity) {
  for (std::uint32_t category : {0U, 1U, 2U, 3U, 7U}) {
    EXPECT_EQ(AudioLevels::instance().levelFor(category), 0x10000U) << category;
  }
}

}  // namespace
}  // namespace travune

namespace travune {
namespace {

// The cue fields are, in order, name, bytes, storage, category and the snes flag. An audio file
// may carry bytes without a name, but an entry with neither is refused, as is a cue of the
// HostedDriver kind.
TEST(AudioRegistry, CuesAreRegisteredWithTheirSourceAndRefusedWithoutOne) {
  const AudioId tune = registerChiptune({"sounds/tune.asm", {}, ImageStorage::Disk, 1, true});
  const AudioRegistration& chiptune = AudioRegistry::at(tune);
  EXPECT_EQ(chiptune.kind, AudioKind::Chiptune);
  EXPECT_EQ(chiptune.category, 1U);
  EXPECT_TRUE(chiptune.snes);
  EXPECT_EQ(chiptune.name, "sounds/tune.asm");
  EXPECT_EQ(chiptune.storage, ImageStorage::Disk);
  EXPECT_FALSE(chiptune.driver.has_value());

  const AudioId clip = registerAudioFile({{}, {1, 2, 3}, std::nullopt, 2, true});
  const AudioRegistration& file = AudioRegistry::at(clip);
  EXPECT_EQ(clip, tune + 1);
  EXPECT_EQ(file.kind, AudioKind::AudioFile);
  EXPECT_EQ(file.category, 2U);
  EXPECT_FALSE(file.snes) << "an audio file runs no code";
  EXPECT_EQ(file.bytes, (std::vector<std::uint8_t>{1, 2, 3}));

  const std::size_t before = AudioRegistry::instance().size();
  try {
    registerAudioFile({});
    FAIL() << "accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(),
                 "registerAudioFile: the entry has neither bytes nor a name to read them from");
  }
  EXPECT_THROW(registerChiptune({}), std::invalid_argument);
  EXPECT_THROW(AudioRegistry::addCue(AudioKind::HostedDriver, {"x", {}, {}, 1, false}),
               std::invalid_argument);
  EXPECT_EQ(AudioRegistry::instance().size(), before) << "nothing registered";
}

}  // namespace
}  // namespace travune
