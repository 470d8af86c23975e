// The frames of the settings menu as the player walks its pages: the menu
// draws into the hosted screen, and the composition lays the page arrows
// and the rotating note over it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "game/controls_record.hpp"
#include "game/palette_records.hpp"
#include "game/rotation_records.hpp"
#include "game/views/frame_composition.hpp"
#include "settings_front_end.hpp"
#include "support/frame_warnings.hpp"

namespace vastrel::systems {
namespace {

using test::validationWarnings;

namespace in = input;

// Layer 1 is read as a sprite span; std::get throws if the layer holds another content kind, and
// at throws if the frame has fewer than two layers.
std::vector<std::string> spriteKeys(travune::Frame const& frame) {
  std::vector<std::string> keys;
  for (travune::Sprite const& s :
       std::get<travune::SpriteSpan>(frame.layers.at(1).content).sprites) {
    keys.push_back(s.key);
  }
  return keys;
}

class SettingsMenuFrames : public testing::Test {
 protected:
  SettingsMenuFrames() {
    // With the page arrows and the note removed, a composer built from bare draws only the hosted
    // screen, which gives the baseline the full frame is compared against.
    bare.settingsPageArrows = nullptr;
    bare.rotatingNote = nullptr;
  }

  GameContext& ctx() { return front.ctx(); }

  render::FrameSources sources() {
    // Every build reads the front end's live settings and context, so changes made between builds
    // show in the next frame.
    return {front.settings(),
            *rotations,
            *palettes,
            controls,
            ctx(),
            textures,
            travune::PadFamily::standard,
            5};
  }

  // The sprite keys of the frame and of the hosted screen alone.
  std::vector<std::string> shownKeys() { return spriteKeys(composer.build(sources())); }
  std::vector<std::string> hostedKeys() {
    render::FrameComposer hosted(bare);
    return spriteKeys(hosted.build(sources()));
  }

  test::SettingsFrontEnd front;
  std::unique_ptr<CustomRotations> rotations = std::make_unique<CustomRotations>();
  std::unique_ptr<CustomPalettes> palettes = std::make_unique<CustomPalettes>();
  Controls controls;
  render::GameTextures textures;
  render::FrameComposer composer;
  render::SceneBuilders bare;
};

// The glyph keys of "(rotating)" at (24, 72).
std::vector<std::string> noteKeys() {
  std::vector<std::string> keys;
  // Ten glyphs eight pixels apart, from x = 24 to x = 96, one per character of "(rotating)" on row
  // y = 72.
  for (int x = 24; x <= 96; x += 8) keys.push_back("glyph-" + std::to_string(x) + "-72");
  return keys;
}

TEST_F(SettingsMenuFrames, EachPageShowsItsArrowsThenTheNoteAfterTheHostedSprites) {
  front.settings().rotation = 2;
  front.reachTitle();
  front.openFromTitle();
  front.step();
  ASSERT_EQ(ctx().state, states::kSettingsPages);

  const std::vector<std::string> down{"settings-page-down"};
  const std::vector<std::string> both{"settings-page-up", "settings-page-down"};
  const std::vector<std::string> up{"settings-page-up"};
  // Items 0-3 show only the down arrow, items 4-8 both arrows and items 9-12 only the up arrow.
  const std::vector<std::string> pageArrows[] = {down, down, down, down, both, both, both,
                                                 both, both, up,   up,   up,   up};
  for (std::uint8_t item = 0; item < 13; ++item) {
    ASSERT_EQ(ctx().settingsItem, item);
    ASSERT_EQ(ctx().state, states::kSettingsPages);
    const std::string what = "item " + std::to_string(item);
    const travune::Frame frame = composer.build(sources());
    EXPECT_EQ(validationWarnings(frame), std::vector<std::string>{}) << what;

    // The full frame is the hosted sprites, then the page arrows, then the note, which with a
    // rotation on is drawn only on items 0-3.
    std::vector<std::string> expected = hostedKeys();
    // The menu marks the screen items of the first three pages with sprites.
    EXPECT_EQ(expected.empty(), item >= 9) << what;
    expected.insert(expected.end(), pageArrows[item].begin(), pageArrows[item].end());
    if (item < 4) {
      const std::vector<std::string> note = noteKeys();
      expected.insert(expected.end(), note.begin(), note.end());
    }
    EXPECT_EQ(spriteKeys(frame), expected) << what;
    front.press(in::kMenuDown);
  }

  // No note without a rotation, and none in a question.
  front.press(in::kMenuUp);
  while (ctx().settingsItem > 1) front.press(in::kMenuUp);
  front.settings().rotation = 0;
  std::vector<std::string> expected = hostedKeys();
  expected.insert(expected.end(), down.begin(), down.end());
  EXPECT_EQ(shownKeys(), expected);

  front.settings().rotation = 1;
  front.press(in::kMenuDown);
  front.press(in::kMenuDown);
  // Down twice reaches item 3, and Confirm there opens a question; its frame adds no arrows and no
  // note, even with rotation 1.
  front.press(in::kConfirm);
  ASSERT_EQ(ctx().state, states::kSettingsQuestion);
  const travune::Frame question = composer.build(sources());
  EXPECT_EQ(validationWarnings(question), std::vector<std::string>{});
  EXPECT_EQ(spriteKeys(question), hostedKeys());
}

TEST_F(SettingsMenuFrames, OverAPausedGameTheFrameStaysValid) {
  // Rotation 4, the custom choice, still shows the note on the first page when the menu is opened
  // over a paused game.
  front.settings().rotation = 4;
  front.openFromPausedGame();
  front.step();
  ASSERT_EQ(ctx().state, states::kSettingsPages);
  const travune::Frame frame = composer.build(sources());
  EXPECT_EQ(validationWarnings(frame), std::vector<std::string>{});
  std::vector<std::string> expected = hostedKeys();
  expected.push_back("settings-page-down");
  const std::vector<std::string> note = noteKeys();
  expected.insert(expected.end(), note.begin(), note.end());
  EXPECT_EQ(spriteKeys(frame), expected);
}

}  // namespace
}  // namespace vastrel::systems
