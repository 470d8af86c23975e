/*
 * Tests the baked-bytes registry and the fallback warning. Embedded assets are checked to be empty
 * in this build. Registered routines are looked up by exact name, returning the registered static
 * bytes and an optional load origin, with re-registration replacing both. warnEmbedFallback logs
 * at most once per item name per process. A death test starts a fresh process to check the
 * routines registered at start-up.
 */
#include "engine/baked_registry.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/fresh_name.hpp"
#include "support/sdl_log_capture.hpp"

namespace travune {
namespace {

TEST(EmbeddedAssetTest, ThisBuildBakesNoAssets) {
  for (const char* name :
       {"assets/gfx/default/font.png", "assets/audio/default/sound_driver.bin", "", "anything"}) {
    // In this build every name, including the empty name, yields a null, zero-length span.
    const auto bytes = embeddedAsset(name);
    EXPECT_EQ(bytes.data(), nullptr) << name;
    EXPECT_EQ(bytes.size(), 0u) << name;
  }
}

TEST(BakedRoutineTest, LookupsAnswerWhatWasRegistered) {
  static constexpr std::array<std::uint8_t, 3> kCode = {0x3E, 0x01, 0xC9};
  registerBakedRoutine("test/registry/plain.asm", kCode.data(), kCode.size());
  // Only the first 2 bytes are registered, together with an origin. The plain entry above has no
  // origin.
  registerBakedRoutine("test/registry/placed.asm", kCode.data(), 2, 0xC000u);

  const auto plain = bakedRoutineBytes("test/registry/plain.asm");
  // Comparing pointers rather than contents proves the span refers to kCode itself.
  EXPECT_EQ(plain.data(), kCode.data()) << "the registry hands out the static bytes, not a copy";
  EXPECT_EQ(plain.size(), 3u);
  EXPECT_FALSE(bakedRoutineOrigin("test/registry/plain.asm").has_value());

  EXPECT_EQ(bakedRoutineBytes("test/registry/placed.asm").size(), 2u);
  EXPECT_EQ(bakedRoutineOrigin("test/registry/placed.asm"), 0xC000u);

  // Exact, case-sensitive whole-name matches only.
  for (const char* other : {"./test/registry/plain.asm", "TEST/registry/plain.asm",
                            "test/registry/plain", "test/registry/unregistered.asm", ""}) {
    EXPECT_TRUE(bakedRoutineBytes(other).empty()) << other;
    EXPECT_FALSE(bakedRoutineOrigin(other).has_value()) << other;
  }
}

TEST(BakedRoutineTest, RegisteringANameAgainReplacesBytesAndOrigin) {
  static constexpr std::array<std::uint8_t, 2> kFirst = {0x00, 0xC9};
  static constexpr std::array<std::uint8_t, 4> kSecond = {0xAF, 0x3C, 0x3C, 0xC9};
  registerBakedRoutine("test/registry/twice.asm", kFirst.data(), kFirst.size(), 0x4000u);
  // The second registration gives no origin, so the origin from the first registration must not
  // survive.
  registerBakedRoutine("test/registry/twice.asm", kSecond.data(), kSecond.size());

  const auto bytes = bakedRoutineBytes("test/registry/twice.asm");
  EXPECT_EQ(bytes.data(), kSecond.data());
  EXPECT_EQ(bytes.size(), kSecond.size());
  EXPECT_FALSE(bakedRoutineOrigin("test/registry/twice.asm").has_value());
}

TEST(WarnEmbedFallbackTest, WarnsOncePerItemNameWhateverTheKind) {
  // "Once" is per process: names of this run's own.
  const std::string sheet = vastrel::test::freshName("test/warn/sheet.png");
  const std::string other = vastrel::test::freshName("test/warn/other.asm");
  vastrel::test::SdlLogCapture log;
  warnEmbedFallback("asset", sheet);
  warnEmbedFallback("asset", sheet);
  // A different kind with the same name counts as the same item, so no second entry is logged.
  warnEmbedFallback("routine", sheet);

  const auto entries = log.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].category, SDL_LOG_CATEGORY_APPLICATION);
  EXPECT_EQ(entries[0].priority, SDL_LOG_PRIORITY_WARN);
  EXPECT_EQ(entries[0].message,
            "travune: asset '" + sheet +
                "' is declared Embed but the build baked nothing for it — reading it from disk "
                "instead. The bytes are meant to ship inside the binary; this read will fail "
                "wherever the file is absent. Either the target was not run through the build "
                "scan, or it is a static library whose generated registry the linker discarded.");

  // A new name warns again, and its message names the kind it was given.
  warnEmbedFallback("routine", other);
  const auto more = log.entries();
  ASSERT_EQ(more.size(), 2u);
  EXPECT_EQ(more[1].message.rfind("travune: routine '" + other + "' is declared Embed", 0), 0u);
}

TEST(WarnEmbedFallbackTest, ThreadsWarningAtOnceLogEachItemOnce) {
  const std::string stem = vastrel::test::freshName("test/warn/threaded");
  vastrel::test::SdlLogCapture log;
  constexpr int kThreads = 8;
  constexpr int kItems = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // All 8 threads warn for the same 50 names at once, so exactly 50 entries must appear
    // regardless of interleaving.
    threads.emplace_back([&stem] {
      for (int i = 0; i < kItems; ++i) {
        warnEmbedFallback("asset", stem + "/" + std::to_string(i));
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(log.entries().size(), static_cast<std::size_t>(kItems));
}

}  // namespace
}  // namespace travune

namespace travune {
namespace {

// The machine layer registers its baked routines from static initialisers
// in an object nothing names; the engine's libraries are linked whole so
// they are never dropped. A freshly started program must see them.
TEST(BakedRoutineTest, AFreshProgramFindsTheRoutinesRegisteredAtStartUp) {
  // The "threadsafe" death-test style re-runs the test binary for the child, so the check sees
  // registration as a newly started program would.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto check = [] {
    struct Expected {
      const char* name;
      std::size_t size;
    };
    for (const Expected& e :
         {Expected{"src/vm/audio_boot.asm", 26}, Expected{"src/vm/random.asm", 18},
          Expected{"src/vm/garbage.asm", 27}}) {
      // Distinct exit codes tell a wrong size (1) apart from an unexpected origin (2).
      if (bakedRoutineBytes(e.name).size() != e.size) std::exit(1);
      if (bakedRoutineOrigin(e.name).has_value()) std::exit(2);
    }
    std::exit(0);
  };
  EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace travune
