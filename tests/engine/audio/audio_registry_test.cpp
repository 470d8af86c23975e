#include "engine/audio/audio_registry.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace travune {
namespace {

TEST(AudioRegistry, HandsOutConsecutiveIdsForEveryRegistrationEvenOfTheSameContents) {
  const std::size_t before = AudioRegistry::instance().size();
  const AudioId first = AudioRegistry::add(makeDriverRegistration(0, 0x7FF0, 0xCFFF, {}), false);
  const AudioId second = AudioRegistry::add(makeDriverRegistration(0, 0x7FF0, 0xCFFF, {}), false);
  EXPECT_EQ(first, before);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(AudioRegistry::instance().size(), before + 2);
}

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

TEST(AudioLevels, EveryCategoryPlaysAtUnity) {
  for (std::uint32_t category : {0U, 1U, 2U, 3U, 7U}) {
    EXPECT_EQ(AudioLevels::instance().levelFor(category), 0x10000U) << category;
  }
}

}  // namespace
}  // namespace travune
