/*
 * Tests loading the game's textures through a recording upload sink, and updating the two editable
 * palette sets. SetUp loads once for each test, so every test starts from the recorded calls of a
 * fresh load: four asset sheets, one glyph atlas, then 82 sets of nine palettes. expectedWindows
 * rebuilds the nine palettes a set should hold from its four ramp colours, and the tests compare
 * the recorded colours and ids with it. The update tests clear the recorder first, so that only
 * the update's calls are counted. Palette id lookups are checked for the built-in, live and
 * fallback cases.
 */
#include "game/views/game_textures.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/builtin_shade_ramps_table.hpp"
#include "support/recording_texture_uploads.hpp"

namespace vastrel::render {
namespace {

using test::RecordingTextureUploads;
using Call = RecordingTextureUploads::Call;
using Kind = RecordingTextureUploads::Kind;
using Colour = std::array<std::uint8_t, 4>;

// Colour counts of a set's nine palettes in upload order; they match the lengths of the lists in
// expectedWindows.
constexpr std::array<std::size_t, 9> kWindowCounts{2, 4, 2, 2, 4, 4, 2, 4, 2};
// The built-in sets, plus the custom and rotation sets, which are checked as sets 80 and 81.
constexpr std::size_t kSetCount = 82;

// Turns recorded colours into plain byte arrays so they compare directly with expectedWindows'
// entries.
std::vector<Colour> bytesOf(std::vector<travune::Rgba8> const& colours) {
  std::vector<Colour> bytes;
  for (travune::Rgba8 const& c : colours) bytes.push_back({c.r, c.g, c.b, c.a});
  return bytes;
}

// The nine palettes of a set, written out from the ramp's colours.
std::array<std::vector<Colour>, 9> expectedWindows(ShadeRamp const& ramp) {
  // Entries 0 to 2 use ramp colours only, and entries 3 to 8 end in clear, a fully transparent
  // slot.
  const Colour c0 = ramp.colours[0], c1 = ramp.colours[1], c2 = ramp.colours[2],
               c3 = ramp.colours[3], clear{0, 0, 0, 0};
  return {{{c0, c3},
           {c0, c1, c2, c3},
           {c2, c3},
           {c0, clear},
           {c0, c1, c2, clear},
           {c0, c3, c2, clear},
           {c2, clear},
           {c2, c2, c3, clear},
           {c1, clear}}};
}

// A ramp unlike any built-in one, with a flag.
constexpr ShadeRamp kOrangeRamp{{{{0x10, 0x08, 0x00, 0xFF},
                                  {0x80, 0x40, 0x00, 0xFF},
                                  {0xC0, 0x60, 0x10, 0xEE},
                                  {0xFF, 0xE0, 0xC0, 0xFF}}},
                                1};

// The glyphs as drawn, one glyph after the other, 8 rows each.
constexpr std::array<std::array<std::string_view, 8>, 4> kGlyphs{{
    {"........", "...#....", ".#.#.#..", "..###...", ".#.#.#..", "...#....", "........",
     "........"},
    {"........", "........", "...##...", "...##...", "........", "...##...", "...##...",
     "........"},
    {"....##..", "...##...", "..##....", "..##....", "..##....", "...##...", "....##..",
     "........"},
    {"..##....", "...##...", "....##..", "....##..", "....##..", "...##...", "..##....",
     "........"},
}};

class GameTexturesTest : public testing::Test {
 protected:
  // Loading in SetUp means calls() holds exactly the load's uploads until a test clears the
  // recorder.
  void SetUp() override { textures = loadGameTextures(uploads); }

  RecordingTextureUploads uploads;
  GameTextures textures;
};

TEST_F(GameTexturesTest, LoadingUploadsTheSheetsThenEightyTwoSetsOfNinePalettes) {
  std::vector<Call> const& calls = uploads.calls();
  // 5 is the four asset sheets plus the glyph atlas; 82 sets times 9 gives 738 palette uploads, so
  // 743 calls in all.
  ASSERT_EQ(calls.size(), 5 + kSetCount * 9);
  const std::array<std::string, 4> paths{
      "assets/gfx/default/font.png", "assets/gfx/default/copyrightandtitlescreen.png",
      "assets/gfx/default/configandgameplay.png", "assets/gfx/default/multiplayerandburan.png"};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(calls[i].kind, Kind::atlasAsset);
    EXPECT_EQ(calls[i].path, paths[i]);
  }
  ASSERT_EQ(calls[4].kind, Kind::atlas);
  // Four 8 by 8 glyphs stand side by side, so the atlas is 32 wide and 8 high.
  EXPECT_EQ(calls[4].width, 32);
  EXPECT_EQ(calls[4].height, 8);
  ASSERT_EQ(calls[4].indices.size(), 32u * 8u);
  for (std::size_t glyph = 0; glyph < kGlyphs.size(); ++glyph) {
    for (std::size_t row = 0; row < 8; ++row) {
      std::string drawn;
      for (std::size_t x = 0; x < 8; ++x) {
        // Rows run the full atlas width, so glyph g's column x on row r sits at r*32 + g*8 + x;
        // for example glyph 2, row 1, column 3 is 32 + 16 + 3 = 51.
        const std::uint8_t index = calls[4].indices[row * 32 + glyph * 8 + x];
        // Index 0 is drawn as ink and 1 as background; any other index shows as '?', so a stray
        // value fails visibly.
        drawn += index == 0 ? '#' : (index == 1 ? '.' : '?');
      }
      EXPECT_EQ(drawn, kGlyphs[glyph][row]) << "glyph " << glyph << ", row " << row;
    }
  }
  for (std::size_t set = 0; set < kSetCount; ++set) {
    for (std::size_t entry = 0; entry < 9; ++entry) {
      // Palette calls start after the five sheet calls, nine for each set.
      Call const& call = calls[5 + set * 9 + entry];
      ASSERT_EQ(call.kind, Kind::palette) << "set " << set << ", entry " << entry;
      EXPECT_EQ(call.colours.size(), kWindowCounts[entry]) << "set " << set << ", entry " << entry;
    }
  }
}

TEST_F(GameTexturesTest, EachSetIsMadeFromItsRampAndKeepsTheIdsItWasGiven) {
  // Sheet ids follow upload order, from 0 to 4.
  EXPECT_EQ(textures.fontSheet, 0);
  EXPECT_EQ(textures.titleSheet, 1);
  EXPECT_EQ(textures.gameplaySheet, 2);
  EXPECT_EQ(textures.spriteSheet, 3);
  EXPECT_EQ(textures.glyphSheet, 4);
  std::vector<Call> const& calls = uploads.calls();
  const auto checkSet = [&](std::size_t set, ShadePaletteSet const& ids, ShadeRamp const& ramp) {
    const auto windows = expectedWindows(ramp);
    for (std::size_t entry = 0; entry < 9; ++entry) {
      Call const& call = calls[5 + set * 9 + entry];
      EXPECT_EQ(bytesOf(call.colours), windows[entry]) << "set " << set << ", entry " << entry;
      // Each id kept in the set must be the id the recorder handed back for that upload.
      EXPECT_EQ(ids[entry], call.id) << "set " << set << ", entry " << entry;
    }
  };
  for (std::size_t i = 0; i < kBuiltinPaletteCount; ++i) {
    checkSet(i, textures.builtinSets[i], builtinShadeRamps[i]);
  }
  // Before any update, both editable sets are built from the grey ramp.
  checkSet(80, textures.customSet, kGreyShadeRamp);
  checkSet(81, textures.rotationSet, kGreyShadeRamp);
  EXPECT_EQ(textures.customRamp, kGreyShadeRamp);
  EXPECT_EQ(textures.rotationRamp, kGreyShadeRamp);
  // Before any update, the custom and rotation ids report built-in ramp 0's colours.
  EXPECT_EQ(shadeRampFor(textures, kCustomPaletteId), builtinShadeRamps[0].colours);
  EXPECT_EQ(shadeRampFor(textures, kRotationPaletteId), builtinShadeRamps[0].colours);
}

TEST_F(GameTexturesTest, AnUpdateRewritesTheNinePalettesInPlaceWithTheSameCounts) {
  const ShadePaletteSet customBefore = textures.customSet;
  const ShadePaletteSet rotationBefore = textures.rotationSet;
  struct Case {
    const char* name;
    // A function pointer lets both update functions run through one loop body.
    void (*apply)(TextureUploads&, GameTextures&, ShadeRamp const&);
    // Member pointers pick which set and ramp a case checks, so one loop covers both fields.
    ShadePaletteSet GameTextures::*set;
    ShadeRamp GameTextures::*ramp;
    std::uint8_t paletteId;
  };
  for (Case const& c : {Case{"custom", applyCustomRamp, &GameTextures::customSet,
                             &GameTextures::customRamp, kCustomPaletteId},
                        Case{"rotation", applyRotationRamp, &GameTextures::rotationSet,
                             &GameTextures::rotationRamp, kRotationPaletteId}}) {
    SCOPED_TRACE(c.name);
    // Clearing drops the 743 load calls, so only the update's calls are recorded.
    uploads.clear();
    c.apply(uploads, textures, kOrangeRamp);
    std::vector<Call> const& calls = uploads.calls();
    ASSERT_EQ(calls.size(), 9u);
    const auto windows = expectedWindows(kOrangeRamp);
    for (std::size_t entry = 0; entry < 9; ++entry) {
      EXPECT_EQ(calls[entry].kind, Kind::paletteUpdate);
      // In place: each update reuses the id the set already holds and creates no new palette.
      EXPECT_EQ(calls[entry].id, (textures.*c.set)[entry]);
      EXPECT_EQ(calls[entry].colours.size(), kWindowCounts[entry]);
      EXPECT_EQ(bytesOf(calls[entry].colours), windows[entry]);
    }
    EXPECT_EQ(textures.*c.ramp, kOrangeRamp);  // the flag too
    EXPECT_EQ(shadeRampFor(textures, c.paletteId), kOrangeRamp.colours);
  }
  // After both updates, the ids of both sets are unchanged.
  EXPECT_EQ(textures.customSet, customBefore);
  EXPECT_EQ(textures.rotationSet, rotationBefore);
}

TEST_F(GameTexturesTest, PaletteIdsPickTheLiveSetsOrABuiltInOneWithEverythingElseReadAs79) {
  // Changing only the first colour makes the two ramps differ, which shows that ids 80 and 81 read
  // separate sets.
  ShadeRamp rotation = kOrangeRamp;
  rotation.colours[0] = {1, 2, 3, 255};
  applyCustomRamp(uploads, textures, kOrangeRamp);
  applyRotationRamp(uploads, textures, rotation);
  struct Case {
    std::uint8_t id;
    ShadePaletteSet const* set;
    ShadeColours colours;
  };
  // Ids 0 to 79 pick their own built-in set, 80 and 81 the live sets, and 82 up to 255 fall back
  // to built-in set 79.
  const Case cases[] = {
      {0, &textures.builtinSets[0], builtinShadeRamps[0].colours},
      {42, &textures.builtinSets[42], builtinShadeRamps[42].colours},
      {79, &textures.builtinSets[79], builtinShadeRamps[79].colours},
      {80, &textures.customSet, kOrangeRamp.colours},
      {81, &textures.rotationSet, rotation.colours},
      {82, &textures.builtinSets[79], builtinShadeRamps[79].colours},
      {255, &textures.builtinSets[79], builtinShadeRamps[79].colours},
  };
  for (Case const& c : cases) {
    // Comparing addresses requires the lookup to return a reference into textures.
    EXPECT_EQ(&shadePaletteSetFor(textures, c.id), c.set) << "palette id " << int(c.id);
    EXPECT_EQ(shadeRampFor(textures, c.id), c.colours) << "palette id " << int(c.id);
  }
}

}  // namespace
}  // namespace vastrel::render
