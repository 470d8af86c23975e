// A palette rotation made on the rotation editor, stored under a name and
// chosen on the rotation screen, all by scripted input through the installed
// screens, is what a game plays: at levels 3 and 13 the rotation colour set
// (palette id 81) receives the level-3 ramp and the game's frame is built in
// that set only; the same again with the records as the save store gives
// them back after a restart.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "engine/render/frame.hpp"
#include "game/board_map.hpp"
#include "game/builtin_shade_ramps_table.hpp"
#include "game/controls_table.hpp"
#include "game/palette_model.hpp"
#include "game/rotation_choice.hpp"
#include "game/rotation_editor_model.hpp"
#include "game/rotation_presets_table.hpp"
#include "game/screens/palette_settings_screen.hpp"
#include "game/screens/rotation_editor_keys.hpp"
#include "game/screens/rotation_screen.hpp"
#include "game/views/frame_composition.hpp"
#include "game/views/game_textures.hpp"
#include "settings_screens_bench.hpp"
#include "support/recording_texture_uploads.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
using render::ShadeRamp;

// A palette of the player's own in custom slot 2, kept with its flag set.
constexpr std::uint8_t kCustomPaletteSlot = 2;
constexpr ShadeRamp kCustomPalette =
    render::opaqueShadeRamp(0x2A0B3C, 0x6D2E8F, 0xC07AD1, 0xF6E3FA, 1);
// The built-in palette the settings choose, which the rotation replaces.
constexpr std::uint8_t kSettingsPalette = 23;
// The slot the made rotation is stored in, and its name.
constexpr std::uint8_t kStoredSlot = 5;
const RotationName kStoredName{'w', 'a', 'r', 'm', ' ', ' ', ' '};

// A rotation choice as a comparable pair: mode, slot.
using Preset = std::pair<int, int>;
Preset presetOf(RotationEditorState const& editor) {
  return {editor.preset.mode, editor.preset.slot};
}

ShadeRamp withoutFlag(ShadeRamp ramp) {
  ramp.flag = 0;
  return ramp;
}

// The rotation the script below makes: built-in palette 21 for level 0, the
// custom palette for level 3, built-in palette 3 for level 8, every other
// level as it was (grey). A picked palette always comes with flag 0.
RotationRamps madeRotation() {
  RotationRamps ramps = kGreyRotation;
  ramps[0] = withoutFlag(builtinShadeRamps[21]);
  ramps[3] = withoutFlag(kCustomPalette);
  ramps[8] = withoutFlag(builtinShadeRamps[3]);
  return ramps;
}

// What a game is shown with, as the application does it: the harness's
// palette step hands every new ramp to the rotation colour set of the game
// textures, and frames are composed by the render handler's composer.
class GameScreen {
 public:
  // The harness plays the working rotation of the record, as the
  // application's step does with the record itself.
  void attach(test::GameHarness& game, CustomRotations const& rotations) {
    game.beforeTick = [&game, &rotations] { game.customRotation = rotations.working; };
    game.afterFrameSteps = [this, &game](GameContext&) {
      if (game.liveRamp != textures.rotationRamp) {
        render::applyRotationRamp(uploads, textures, game.liveRamp);
      }
    };
  }

  travune::Frame compose(test::GameHarness& game, CustomRotations const& rotations,
                         CustomPalettes const& palettes) {
    const render::FrameSources sources{game.settings,
                                       rotations,
                                       palettes,
                                       controls,
                                       game.ctx(),
                                       textures,
                                       travune::PadFamily::standard,
                                       static_cast<std::uint16_t>(game.frame)};
    return composer.build(sources);
  }

  test::RecordingTextureUploads uploads;
  render::GameTextures textures = render::loadGameTextures(uploads);
  render::FrameComposer composer;
  Controls controls = defaultControls;
};

travune::Layer const* layerNamed(travune::Frame const& frame, std::string const& key) {
  for (travune::Layer const& layer : frame.layers) {
    if (layer.key == key) return &layer;
  }
  return nullptr;
}

bool inSet(render::ShadePaletteSet const& set, std::uint16_t palette) {
  for (travune::PaletteId id : set) {
    if (id == palette) return true;
  }
  return false;
}

// The rotation set holds the level-3 ramp, and every cell and sprite of the
// game's frame is drawn in it.
void expectShownInLevelThreeRamp(test::GameHarness& game, GameScreen& screen,
                                 CustomRotations const& rotations, CustomPalettes const& palettes,
                                 std::string const& when) {
  const ShadeRamp levelThree = madeRotation()[3];
  ASSERT_FALSE(game.appliedRamps.empty()) << when;
  EXPECT_EQ(game.appliedRamps.back().ramp, levelThree) << when;
  EXPECT_EQ(screen.textures.rotationRamp, levelThree) << when;
  EXPECT_EQ(render::shadeRampFor(screen.textures, kRotationPaletteId), levelThree.colours) << when;
  EXPECT_EQ(paletteIdForState(game.settings, game.ctx()), kRotationPaletteId) << when;

  const travune::Frame frame = screen.compose(game, rotations, palettes);
  travune::Layer const* background = layerNamed(frame, "background");
  travune::Layer const* sprites = layerNamed(frame, "sprites");
  ASSERT_NE(background, nullptr) << when;
  ASSERT_NE(sprites, nullptr) << when;
  auto const& cells = std::get<travune::TileGrid>(background->content).cells;
  ASSERT_FALSE(cells.empty()) << when;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    ASSERT_TRUE(inSet(screen.textures.rotationSet, cells[i].palette))
        << when << ": cell " << i << " has palette " << cells[i].palette;
  }
  auto const& shown = std::get<travune::SpriteSpan>(sprites->content).sprites;
  ASSERT_FALSE(shown.empty()) << when << ": the falling piece is shown";
  for (travune::Sprite const& sprite : shown) {
    ASSERT_TRUE(inSet(screen.textures.rotationSet, sprite.palette))
        << when << ": sprite " << sprite.key << " has palette " << sprite.palette;
  }
}

// A type-A game started at level 3, then played on through level 12 to
// level 13, where the rotation starts again from level 3's ramp.
void expectGamePlaysTheLevelThreeRamp(test::GameHarness& game, GameScreen& screen,
                                      CustomRotations const& rotations,
                                      CustomPalettes const& palettes, std::string const& when) {
  GameContext& ctx = game.ctx();
  ctx.mode = modes::kTypeA;
  ctx.levelA = 3;
  game.startGame();
  ASSERT_EQ(ctx.state, states::kPlay) << when;
  ASSERT_EQ(ctx.level, 3) << when;
  expectShownInLevelThreeRamp(game, screen, rotations, palettes, when + ", level 3");

  ctx.level = 12;
  game.step();
  EXPECT_EQ(screen.textures.rotationRamp, madeRotation()[2]) << when << ", level 12";
  ctx.level = 13;
  game.step();
  ASSERT_EQ(ctx.state, states::kPlay) << when;
  ASSERT_FALSE(game.appliedRamps.empty());
  EXPECT_EQ(game.appliedRamps.back().frame, game.frame - 1) << when << ": level 13 applies it anew";
  expectShownInLevelThreeRamp(game, screen, rotations, palettes, when + ", level 13");
}

class RotationEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    settings().paletteIndex = kSettingsPalette;
    // Made on the palette editor earlier, and in the store since.
    bench.palettes.slots[kCustomPaletteSlot - 1] = {1, kCustomPalette};
    savePalettes(bench.palettes, bench.store);

    // Installed as the program entry installs them.
    installRotationScreen(bench.game.dispatcher(), bench.settingsWiring(), rotationWiring());
    installRotationEditor(bench.game.dispatcher(), bench.settingsWiring(), rotationWiring(),
                          &bench.palettes);
    screen.attach(bench.game, *rotations);
    openPaletteSettings(ctx());
  }

  RotationWiring rotationWiring() {
    RotationWiring w;
    w.rotations = rotations.get();
    w.saveRotations = [this](CustomRotations const& r) { saveRotations(r, bench.store); };
    return w;
  }

  GameContext& ctx() { return bench.ctx(); }
  Settings& settings() { return bench.settings(); }
  RotationEditorState& editor() { return ctx().rotationEditor; }

  void press(std::uint64_t keys, int times = 1) {
    for (int i = 0; i < times; ++i) bench.press(keys);
  }

  test::SettingsScreensBench bench;
  std::unique_ptr<CustomRotations> rotations = std::make_unique<CustomRotations>();
  GameScreen screen;
};

TEST_F(RotationEndToEnd, ARotationMadeStoredAndChosenIsWhatTheGamePlaysAlsoAfterARestart) {
  // Palette settings, up to the rotation screen, up to "edit rotation".
  press(in::kMenuUp);
  ASSERT_EQ(ctx().state, states::kRotationScreen);
  press(in::kMenuUp);
  ASSERT_EQ(ctx().rotationScreen.row, kEditRotationRow);
  press(in::kConfirm);
  ASSERT_EQ(ctx().state, states::kRotationEditor);
  ASSERT_EQ(presetOf(editor()), (Preset{4, 1})) << "no slot holds the working rotation";

  // Down to the level grid at level 0: two steps of ten and one of one
  // palette, from built-in 0 (the grey ramp) to built-in 21.
  press(in::kMenuDown, 4);
  ASSERT_EQ(editor().row, rotation_editor_row::kLevels);
  ASSERT_EQ(editor().level, 0);
  press(in::kConfirm);
  ASSERT_EQ(editor().picking, 1);
  press(in::kMenuUp, 2);
  press(in::kMenuRight);
  press(in::kConfirm);
  ASSERT_EQ(editor().picking, 0);

  // Level 3: eight steps of ten, the last going past built-in 79 to the
  // first used custom palette.
  press(in::kMenuDown, 3);
  ASSERT_EQ(editor().level, 3);
  press(in::kConfirm);
  press(in::kMenuUp, 8);
  EXPECT_EQ(unpackPaletteChoice(editor().choice), PaletteChoice::custom(kCustomPaletteSlot));
  press(in::kStart);

  // Level 8: right held for 33 frames steps on the press, 23 frames later
  // and 9 after that.
  press(in::kMenuRight);
  ASSERT_EQ(editor().level, 8);
  press(in::kConfirm);
  bench.game.hold(in::kMenuRight, 33);
  bench.step();
  press(in::kConfirm);
  ASSERT_EQ(rotations->working, madeRotation());

  // Up to the preset row, right to slot 5, down to "save preset": the name
  // starts as the slot's number and becomes "warm".
  press(in::kMenuUp, 7);
  ASSERT_EQ(editor().row, rotation_editor_row::kPreset);
  press(in::kMenuRight, 4);
  ASSERT_EQ(presetOf(editor()), (Preset{4, kStoredSlot}));
  press(in::kMenuDown, 2);
  press(in::kConfirm);
  ASSERT_EQ(editor().naming, 1);
  ASSERT_EQ(editor().name[0], '5');
  press(in::kMenuDown, 11);  // '5' back through the wheel to 'w'
  press(in::kConfirm);       // 'a'
  press(in::kConfirm);
  press(in::kMenuUp, 17);  // 'r'
  press(in::kConfirm);
  press(in::kMenuUp, 12);  // 'm'
  press(in::kStart);
  ASSERT_EQ(editor().naming, 0);
  RotationSlot const& stored = rotations->slots[kStoredSlot - 1];
  EXPECT_EQ(stored.used, 1);
  EXPECT_EQ(stored.name, kStoredName);
  EXPECT_EQ(stored.ramps, madeRotation());

  // The working rotation moves on: "hotter" is loaded over it, at once, as
  // slot 5 keeps what was made.
  press(in::kMenuUp, 2);
  press(in::kMenuLeft, 7);
  ASSERT_EQ(presetOf(editor()), (Preset{1, 0}));
  press(in::kMenuDown);
  press(in::kConfirm);
  ASSERT_EQ(rotations->working, rotationPresetTables[0]);

  // Back on the rotation screen, the choice steps from off through the
  // three built-in rotations to the stored one, which becomes the working
  // rotation; then back to the palette settings.
  press(in::kBack);
  ASSERT_EQ(ctx().state, states::kRotationScreen);
  ASSERT_EQ(ctx().rotationScreen.row, kEditRotationRow);
  press(in::kMenuDown);
  ASSERT_EQ(settings().rotation, 0);
  press(in::kMenuRight, 4);
  EXPECT_EQ(settings().rotation, 4);
  EXPECT_EQ(rotations->working, madeRotation());
  press(in::kBack);
  ASSERT_EQ(ctx().state, states::kPaletteSettings);

  expectGamePlaysTheLevelThreeRamp(bench.game, screen, *rotations, bench.palettes, "as played");

  // A restart: fresh records loaded from the store, a fresh game.
  test::GameHarness restarted;
  auto reloaded = std::make_unique<CustomRotations>();
  CustomPalettes reloadedPalettes;
  ASSERT_TRUE(loadSettings(bench.store, restarted.settings));
  ASSERT_TRUE(loadRotations(bench.store, *reloaded));
  ASSERT_TRUE(loadPalettes(bench.store, reloadedPalettes));
  EXPECT_EQ(restarted.settings.rotation, 4);
  EXPECT_EQ(restarted.settings.paletteIndex, kSettingsPalette);
  EXPECT_EQ(reloaded->slots[kStoredSlot - 1].used, 1);
  EXPECT_EQ(reloaded->slots[kStoredSlot - 1].name, kStoredName);
  EXPECT_EQ(reloaded->slots[kStoredSlot - 1].ramps, madeRotation());
  EXPECT_EQ(reloaded->working, madeRotation());
  const std::optional<RotationChoice> chosen =
      currentRotationChoice(restarted.settings, reloaded.get());
  ASSERT_TRUE(chosen.has_value()) << "the rotation screen names the stored slot";
  EXPECT_EQ((Preset{chosen->mode, chosen->slot}), (Preset{4, kStoredSlot}));

  GameScreen restartedScreen;
  restartedScreen.attach(restarted, *reloaded);
  expectGamePlaysTheLevelThreeRamp(restarted, restartedScreen, *reloaded, reloadedPalettes,
                                   "after a restart");
}

}  // namespace
}  // namespace vastrel::systems
