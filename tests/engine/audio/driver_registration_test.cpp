/*
 * Tests for uploading a hosted audio driver: a valid declaration is registered in the audio
 * registry as a copy of its images, verbs and slot declarations, while an invalid one is refused
 * with an invalid_argument and leaves the registry as it was. Slot bindings are built from members
 * of a test record through slot(...) and slots(...), which yield each slot's address, width,
 * direction and accessors. registerDriver takes a manifest whose parts are either inline byte
 * images or references to named images. formatHexAddress is checked on its own because the refusal
 * messages embed its output.
 */
#include "engine/audio/driver_registration.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/audio/audio_registry.hpp"

namespace travune {
namespace {

// Record whose optional members are the targets of slot bindings; the width of a slot follows the
// member's type, 1 for the unsigned char and 2 for the uint16_t in the accessor test.
struct TestSlots {
  std::optional<unsigned char> status;
  std::optional<unsigned char> effect;
  std::optional<std::uint16_t> wide;
  std::optional<std::int8_t> signedByte;
};

// Only the kind and the target are set; every other field keeps its default.
Gesture writeAt(std::uint32_t address) {
  Gesture gesture;
  gesture.kind = Gesture::kWrite;
  gesture.target = address;
  return gesture;
}

// The smallest verb set that gets past the music-verb check: only play.music is engaged.
DriverVerbs musicOnly() {
  DriverVerbs verbs;
  verbs.play.music = writeAt(0xDFE8);
  return verbs;
}

// A non-empty image body; the tests compare registrations against these bytes and never interpret
// them.
const std::array<std::uint8_t, 3> kBytes{0xC9, 0x00, 0xC9};

// Returns the refusal's message, or "accepted" when upload succeeds. Only invalid_argument is
// caught, so any other exception escapes and fails the calling test.
std::string refusal(const DriverBinding& binding, const DriverVerbs& verbs) {
  const std::size_t before = AudioRegistry::instance().size();
  try {
    uploadDriver(binding, verbs, slots<TestSlots>());
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(AudioRegistry::instance().size(), before) << "a refusal registers nothing";
    return error.what();
  }
  return "accepted";
}

// Each case passes every check that comes before the one it fails. The first case breaks two rules
// but reports the slots message, so DriverBinding.slots is checked before the music verb. The
// second case has no images at all and is refused only for the verb, so an empty image list passes
// the image check.
TEST(DriverRegistration, RefusesDeclarationsInTheOrderOfItsChecks) {
  DriverBinding withSlots;
  withSlots.slots.push_back({0xDFE9, 1, SlotDirection::ReadOnly});
  DriverVerbs stopOnly;
  stopOnly.stop = writeAt(0x1);
  DriverBinding emptyAtZero;
  // One image with no bytes at base 0; the message formats the base as 0x0.
  emptyAtZero.images.push_back({{}, 0});
  DriverBinding emptyAt8400;
  emptyAt8400.images.push_back({kBytes, 0x6000});
  // The first image is non-empty, so the refusal names the base of the second image, 0x8400.
  emptyAt8400.images.push_back({{}, 0x8400});

  const struct {
    const char* name;
    DriverBinding binding;
    DriverVerbs verbs;
    std::string message;
  } cases[] = {
      {"slots before the missing verb", withSlots, stopOnly,
       "declare a hosted driver's slots through the slots(...) argument, not DriverBinding.slots"},
      {"a stop verb without music", DriverBinding{}, stopOnly,
       "a hosted driver must declare its Music play verb (DriverVerbs{.play = {.music = ...}})"},
      {"empty image at 0", emptyAtZero, musicOnly(),
       "a hosted driver's byte image is empty (base 0x0) — the image's bytes did not load"},
      {"empty second image", emptyAt8400, musicOnly(),
       "a hosted driver's byte image is empty (base 0x8400) — the image's bytes did not load"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal(c.binding, c.verbs), c.message) << c.name;
  }
}

// Digits are upper case with no zero padding, across the whole 32-bit range from 0 to 0xFFFFFFFF.
TEST(DriverRegistration, FormatHexAddressWritesUpperCaseDigitsWithoutLeadingZeros) {
  EXPECT_EQ(formatHexAddress(0), "0x0");
  EXPECT_EQ(formatHexAddress(0x8400), "0x8400");
  EXPECT_EQ(formatHexAddress(0xDFE9), "0xDFE9");
  EXPECT_EQ(formatHexAddress(0xFFFFFFFF), "0xFFFFFFFF");
}

TEST(DriverRegistration, UploadKeepsCopiesOfImagesVerbsAndSlotsInOrder) {
  DriverBinding binding;
  // A local copy of the image bytes; it is changed after the upload to show that the registration
  // does not share its storage.
  std::array<std::uint8_t, 3> bytes = kBytes;
  binding.images.push_back({bytes, 0x6480});
  binding.tickEntry = 0x7FF0;
  binding.stackTop = 0xCFFF;
  Gesture init;
  init.kind = Gesture::kCall;
  init.entry = 0x6000;
  init.registers.push_back({vm::kRegA, 5});
  binding.init = init;
  DriverVerbs verbs = musicOnly();
  verbs.stop = init;

  // The slots are declared out of address order: 0xDFE0, then 0xDFE9, then 0xC000. The checks
  // below find them in argument order, with widths 1, 1 and 2 taken from the member types.
  const AudioId id = uploadDriver(binding, verbs,
                                  slots(slot(&TestSlots::effect, 0xDFE0, SlotDirection::WriteOnly),
                                        slot(&TestSlots::status, 0xDFE9, SlotDirection::ReadOnly),
                                        slot(&TestSlots::wide, 0xC000, SlotDirection::ReadWrite)));
  bytes[0] = 0;  // the registration keeps its own copy

  const DriverRegistration& registration = *AudioRegistry::at(id).driver;
  ASSERT_EQ(registration.images.size(), 1U);
  EXPECT_EQ(registration.images[0].base, 0x6480U);
  ASSERT_EQ(registration.images[0].bytes, std::vector<std::uint8_t>(kBytes.begin(), kBytes.end()));
  EXPECT_EQ(registration.stackTop, 0xCFFFU);
  ASSERT_TRUE(registration.init.has_value());
  EXPECT_EQ(registration.init->registers.size(), 1U);
  ASSERT_TRUE(registration.verbs.play.music.has_value());
  EXPECT_EQ(registration.verbs.play.music->target, 0xDFE8U);
  EXPECT_TRUE(registration.verbs.stop.has_value());
  // Only music and stop were given, so every other play verb stays unset.
  EXPECT_FALSE(registration.verbs.play.class1.has_value());
  ASSERT_EQ(registration.slots.size(), 3U);
  EXPECT_EQ(registration.slots[0], (SlotDecl{0xDFE0, 1, SlotDirection::WriteOnly}));
  EXPECT_EQ(registration.slots[1], (SlotDecl{0xDFE9, 1, SlotDirection::ReadOnly}));
  EXPECT_EQ(registration.slots[2], (SlotDecl{0xC000, 2, SlotDirection::ReadWrite}));
  // One accessor is expected per declared slot.
  EXPECT_EQ(registration.accessors.size(), 3U);

  // A deep copy of the registration is independent of the original.
  DriverRegistration copy;
  // Copy assignment into a default-constructed registration; changing the copy's bytes must leave
  // the original's first byte as it was.
  copy = registration;
  copy.images[0].bytes[0] = 0x00;
  EXPECT_EQ(registration.images[0].bytes[0], 0xC9);
}

// The manifest mixes a named disk reference with an inline image. Each part keeps its order in
// images. The reference has a name and a storage kind but no bytes, and the inline image has bytes
// but no name and no storage.
TEST(DriverRegistration, AcceptsAnEmptySlotListAndNamedImages) {
  DriverManifest manifest;
  manifest.parts.emplace_back(
      DriverImageRef{0x6480, "assets/audio/default/sound_driver.bin", ImageStorage::Disk});
  manifest.parts.emplace_back(DriverImage{kBytes, 0x6000});
  const AudioId id = registerDriver(manifest, musicOnly(), slots<TestSlots>());
  const DriverRegistration& registration = *AudioRegistry::at(id).driver;
  EXPECT_TRUE(registration.slots.empty());
  EXPECT_TRUE(registration.accessors.empty());
  ASSERT_EQ(registration.images.size(), 2U);
  EXPECT_EQ(registration.images[0].name, "assets/audio/default/sound_driver.bin");
  EXPECT_EQ(registration.images[0].storage, ImageStorage::Disk);
  EXPECT_TRUE(registration.images[0].bytes.empty());
  EXPECT_TRUE(registration.images[1].name.empty());
  EXPECT_FALSE(registration.images[1].storage.has_value());

  // Registering the same manifest twice gives a second, distinct id, so registration does not
  // merge duplicates.
  const AudioId again = registerDriver(manifest, musicOnly(), slots<TestSlots>());
  EXPECT_NE(again, id);
}

// read reports false and leaves the out value untouched while the member is empty. write keeps
// only the low byte for a one-byte member, so 0x1FF is stored as 0xFF. A signed -1 reads back as
// 0xFF rather than being sign-extended to 64 bits.
TEST(DriverRegistration, SlotAccessorsReadEngagedMembersAndWriteTruncatedValues) {
  const SlotBinding<TestSlots> status = slot(&TestSlots::status, 0xDFE9, SlotDirection::ReadOnly);
  const SlotBinding<TestSlots> wide = slot(&TestSlots::wide, 0xC000, SlotDirection::ReadWrite);
  const SlotBinding<TestSlots> signedByte =
      slot(&TestSlots::signedByte, 0xC002, SlotDirection::ReadWrite);
  EXPECT_EQ(status.width, 1U);
  EXPECT_EQ(wide.width, 2U);

  TestSlots record;
  std::uint64_t out = 77;
  EXPECT_FALSE(status.accessors.read(&record, out));
  EXPECT_EQ(out, 77U) << "an unengaged member leaves the out value alone";

  status.accessors.write(&record, 0x1FF);
  ASSERT_TRUE(record.status.has_value());
  EXPECT_EQ(*record.status, 0xFF);
  EXPECT_TRUE(status.accessors.read(&record, out));
  EXPECT_EQ(out, 0xFFU);

  record.signedByte = -1;
  EXPECT_TRUE(signedByte.accessors.read(&record, out));
  EXPECT_EQ(out, 0xFFU) << "values are zero-extended";
}

}  // namespace
}  // namespace travune
