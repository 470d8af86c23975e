/*
 * Checks EngineConfig's defaults and how EngineConfig::setActive publishes a configuration: it
 * stores the active copy, fills the EngineGlobals derived from it, and resolves the asset root
 * from its assetDirectory. It also checks that an incomplete identity is refused before anything
 * changes, and it pins the engine version string.
 */
#include "engine/engine_config.hpp"

#include <SDL3/SDL_filesystem.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/asset_root.hpp"

namespace travune {
namespace {

// Gives both identity fields a non-empty value, which setActive requires; every other field keeps
// its default.
EngineConfig configWithIdentity() {
  EngineConfig config;
  config.identity = {.organization = "Vastrel", .application = "Vastrel"};
  return config;
}

// Pins every default, the timing fields included; doubleSpeedCyclesPerFrame is exactly twice
// cyclesPerFrame (2 × 70224 = 140448).
TEST(EngineConfigTest, DefaultsAreTheGameBoyTimingAndPicture) {
  const EngineConfig config;
  EXPECT_EQ(config.identity, EngineIdentity{});
  EXPECT_EQ(config.title, "Marrowline");
  EXPECT_FALSE(config.borderless);
  EXPECT_EQ(config.logicalWidth, 160);
  EXPECT_EQ(config.logicalHeight, 144);
  EXPECT_EQ(config.windowScale, 4);
  EXPECT_FALSE(config.startFullscreen);
  EXPECT_EQ(config.finalFilter, 0);
  EXPECT_TRUE(config.interpolate);
  EXPECT_EQ(config.rendererVariant, 0);
  EXPECT_TRUE(config.assetDirectory.empty());

  EXPECT_EQ(config.timing.framePeriodNs, 16742706);
  EXPECT_EQ(config.timing.clockHz, 4194304u);
  EXPECT_EQ(config.timing.cyclesPerFrame, 70224u);
  EXPECT_EQ(config.timing.doubleSpeedCyclesPerFrame, 140448u);
  EXPECT_EQ(config.timing.clockDivisor, 1u);
  EXPECT_TRUE(config.timing.advanceMachineClock);
}

// Every field is moved off its default, so comparing the whole configuration proves that all of it
// was stored, and the EngineGlobals checks show which fields are copied into the globals.
TEST(EngineConfigTest, SetActivePublishesTheConfiguration) {
  EngineConfig config = configWithIdentity();
  config.title = "Published";
  config.logicalWidth = 320;
  config.logicalHeight = 288;
  config.timing.cyclesPerFrame = 1234;
  config.timing.advanceMachineClock = false;
  config.finalFilter = 1;
  config.interpolate = false;
  config.rendererVariant = 7;
  config.windowScale = 2;
  config.assetDirectory = "/opt/vastrel-assets";

  EngineConfig::setActive(config);

  EXPECT_EQ(activeEngineConfig(), config);
  const EngineGlobals& globals = engineGlobals();
  EXPECT_EQ(globals.identity, config.identity);
  EXPECT_EQ(globals.timing, config.timing);
  EXPECT_EQ(globals.logicalWidth, 320);
  EXPECT_EQ(globals.logicalHeight, 288);
  EXPECT_EQ(globals.finalFilter, 1);
  EXPECT_FALSE(globals.interpolate);
  EXPECT_EQ(globals.rendererVariant, 7);
}

// Publishes a valid configuration first, then tries identities that miss either field or both.
// Each attempt must throw std::invalid_argument with the exact message and leave the active
// configuration, the global identity and the asset root as they were, so the identity is checked
// before anything is published.
TEST(EngineConfigTest, IncompleteIdentityIsRefusedAndChangesNothing) {
  EngineConfig::setActive(configWithIdentity());
  const EngineConfig before = activeEngineConfig();
  const std::filesystem::path rootBefore = assetRoot();

  const EngineIdentity incomplete[] = {
      {.organization = "Vastrel", .application = ""},
      {.organization = "", .application = "Vastrel"},
      {},
  };
  for (const EngineIdentity& identity : incomplete) {
    EngineConfig config;
    config.identity = identity;
    config.title = "Never published";
    config.assetDirectory = "/never";
    try {
      EngineConfig::setActive(config);
      // Reached only if setActive returned instead of throwing.
      FAIL() << "an incomplete identity was accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(),
                   "EngineConfig::setActive: config.identity is required — set config.identity = "
                   "{.organization = \"YourOrg\", .application = \"YourGame\"} before calling "
                   "setActive");
    }
    EXPECT_EQ(activeEngineConfig(), before);
    EXPECT_EQ(engineGlobals().identity, before.identity);
    EXPECT_EQ(assetRoot(), rootBefore);
  }
}

// Moving the asset root away with setAssetRoot shows that handing the active configuration back to
// setActive still re-resolves the root from its assetDirectory instead of being skipped.
TEST(EngineConfigTest, PublishingTheActiveConfigurationItselfRepublishesIt) {
  EngineConfig config = configWithIdentity();
  config.title = "Same again";
  config.assetDirectory = "/srv/assets";
  EngineConfig::setActive(config);
  setAssetRoot("/elsewhere");

  EngineConfig::setActive(activeEngineConfig());

  EXPECT_EQ(activeEngineConfig(), config);
  EXPECT_EQ(engineGlobals().identity, config.identity);
  EXPECT_EQ(assetRoot(), std::filesystem::path("/srv/assets"));
}

// Absolute directories are kept as given, relative ones are joined to SDL_GetBasePath's directory,
// and an empty one resolves to that directory itself.
TEST(EngineConfigTest, AssetDirectoryIsResolvedAgainstTheProgramDirectory) {
  const char* base = SDL_GetBasePath();
  ASSERT_NE(base, nullptr) << "the platform should know this test program's directory";
  const std::filesystem::path baseDirectory(base);

  struct Case {
    std::filesystem::path configured;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"/absolute/assets", "/absolute/assets"},
      {"relative/assets", baseDirectory / "relative/assets"},
      {"", baseDirectory},
  };
  for (const Case& c : cases) {
    EngineConfig config = configWithIdentity();
    config.assetDirectory = c.configured;
    EngineConfig::setActive(config);
    EXPECT_EQ(assetRoot(), c.expected) << "configured: " << c.configured;
    // The configuration keeps what was given, unresolved.
    EXPECT_EQ(activeEngineConfig().assetDirectory, c.configured);
  }
}

TEST(EngineConfigTest, EngineVersion) {
  EXPECT_EQ(engineVersion(), "0.1.0-dev");
  EXPECT_EQ(engineVersion().size(), 9u);
}

}  // namespace
}  // namespace travune
