/*
 * Computes what the frame lays over the hosted screen: the falling piece's ghost, the heart-mode
 * marker and the rise-speed selector. findDrop measures how far the piece can fall on the board,
 * which wraps every 32 rows. landingCells turns that drop into the landing cells, or into none
 * when the ghost must not show. buildGhostRegions keeps only the piece's sprite entries that land
 * on those cells, traces each one and shifts the outline down by the drop. The heart and the
 * selector digits are 8 x 8 gameplay-sheet sprites from menuSprite, placed at fixed positions and
 * depths and chosen by game state.
 */
#include "game/views/gameplay_overlays.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "game/board_map.hpp"
#include "game/game_state.hpp"
#include "game/play_rules_table.hpp"
#include "game/tile_map.hpp"
#include "game/views/hosted_screen_scene.hpp"
#include "game/views/tile_refs.hpp"

namespace vastrel::render {
namespace {

constexpr std::uint8_t kBoardWrapRows = 32;
constexpr std::uint8_t kCellPixels = 8;
constexpr std::uint8_t kOamOffsetX = 8;
constexpr std::uint8_t kOamOffsetY = 16;
constexpr std::uint8_t kPlaceOnLayer = 1;
constexpr std::uint8_t kEnclosingOutline = 0;

constexpr std::int32_t kHeartX = 66;
constexpr std::int32_t kHeartY = 8;
constexpr std::int32_t kHeartZ = 200;

// A value digit's tile code is the digit less 112, as a byte: the gameplay
// sheet's digits.
constexpr std::uint8_t kValueDigitOffset = 112;
// A rise index picks column index % 3 and row index / 3, so index 4 sits at x 120, y 64.
constexpr std::int32_t kRiseColumnX[] = {104, 120, 136};
constexpr std::int32_t kRiseRowY[] = {48, 64};
constexpr std::int32_t kTensShift = -3;
constexpr std::int32_t kOnesShift = 4;
// Six speeds of up to two digits, plus a cursor of up to two digits: 6 x 2 + 2 = 14 sprites.
constexpr std::size_t kRiseSelectorRoom = 14;

std::uint8_t wrappedRow(std::uint8_t row, std::uint8_t down) {
  // The sum is taken in int before the modulo, so row 30 moved down 5 gives 35 % 32 = 3.
  return static_cast<std::uint8_t>((row + down) % kBoardWrapRows);
}

bool sameCell(systems::BoardCell const& a, systems::BoardCell const& b) {
  return a.row == b.row && a.column == b.column;
}

// The piece's cells and how far it can fall, found once for each caller.
struct Drop {
  systems::PieceCells cells;
  std::uint8_t distance = 0;
};

Drop findDrop(systems::GameContext const& ctx) {
  Drop drop{systems::pieceCells(ctx), 0};
  // A piece that already collides cannot fall at all, so its distance stays 0.
  if (systems::pieceCollides(ctx)) return drop;
  // Tries each drop of 1..32 rows. The first drop where any cell meets a non-blank board tile
  // gives a distance one less: clear at 1..3 and blocked at 4 gives 3. If nothing blocks, the
  // piece can fall a whole wrap of 32.
  for (std::uint8_t i = 1; i <= kBoardWrapRows; ++i) {
    const bool blocked =
        std::any_of(drop.cells.begin(), drop.cells.end(), [&](systems::BoardCell const& cell) {
          return ctx.boardMap[tileIndex(wrappedRow(cell.row, i), cell.column)] != kBlankTile;
        });
    if (blocked) {
      drop.distance = static_cast<std::uint8_t>(i - 1);
      return drop;
    }
  }
  drop.distance = kBoardWrapRows;
  return drop;
}

// The landing cells when the ghost shows; none otherwise.
systems::PieceCells landingCells(systems::GameContext const& ctx, Drop const& drop) {
  systems::PieceCells none;
  // Only a piece in play, on the game screen, that the player sees.
  if (ctx.state != states::kPlay || ctx.shownMap != 0 || ctx.spriteObjects[0].hidden != 0) {
    return none;
  }
  // A picture that is not a piece has no cells to land.
  if (drop.cells.count == 0) return none;
  systems::PieceCells landed = drop.cells;
  for (systems::BoardCell& cell : landed.cells) cell.row = wrappedRow(cell.row, drop.distance);
  // Any landing cell that coincides with a current cell hides the ghost. A distance of 0 or 32
  // returns every cell to its own place, and a vertical four-cell line with one free row below
  // also overlaps itself.
  for (systems::BoardCell const& moved : landed) {
    for (systems::BoardCell const& current : drop.cells) {
      if (sameCell(moved, current)) return none;
    }
  }
  return landed;
}

bool showsHeart(GameState state) {
  switch (state) {
    case states::kLevelMenuSetupA:
    case states::kLevelMenuA:
    case states::kLevelMenuSetupB:
    case states::kLevelMenuB:
    case states::kHeightMenuB:
    case states::kNameEntry:
    case states::kLevelMenuSetupC:
    case states::kLevelMenuC:
    case states::kRiseSpeedMenuC:
      return true;
    default:
      return false;
  }
}

travune::Sprite menuSprite(std::string key, std::int32_t x, std::int32_t y, std::int32_t z,
                           std::uint8_t code, GameTextures const& textures,
                           std::uint8_t paletteId) {
  const TileRef tile = objTileRef(code, kGameplayTileSet, 0, textures, paletteId);
  travune::Sprite sprite;
  sprite.key = std::move(key);
  sprite.x = x;
  sprite.y = y;
  sprite.z = z;
  sprite.width = kCellPixels;
  sprite.height = kCellPixels;
  sprite.sheet = tile.sheet;
  sprite.tile = tile.tile;
  sprite.palette = tile.palette;
  return sprite;
}

}  // namespace

// Each public ghost query recomputes the drop from the context; buildGhostRegions computes it once
// and shares it with landingCells.
std::uint8_t dropDistance(systems::GameContext const& ctx) {
  return findDrop(ctx).distance;
}

bool ghostVisible(systems::GameContext const& ctx) {
  return landingCells(ctx, findDrop(ctx)).count != 0;
}

systems::PieceCells ghostCells(systems::GameContext const& ctx) {
  return landingCells(ctx, findDrop(ctx));
}

std::vector<travune::Region> buildGhostRegions(systems::GameContext const& ctx,
                                               GameTextures const& textures,
                                               std::uint16_t keyNumber, std::uint8_t paletteId,
                                               SilhouetteTracer const& tracer) {
  std::vector<travune::Region> regions;
  const Drop drop = findDrop(ctx);
  const systems::PieceCells ghost = landingCells(ctx, drop);
  if (ghost.count == 0) return regions;

  // The outline is shifted, not retraced: a drop of 5 rows moves it 8 x 5 = 40 pixels down.
  const float offset = static_cast<float>(kCellPixels * drop.distance);
  // Entry 0 of the ramp is its darkest colour; the fill is at full strength, and the region's
  // amount does the mixing.
  const auto darkest = shadeRampFor(textures, paletteId)[0];
  travune::Effect fill;
  fill.kind = travune::EffectKind::colorFill;
  fill.color = {darkest[0], darkest[1], darkest[2], darkest[3]};
  fill.strength = 1.0f;

  for (std::size_t i = 0; i < systems::kOamEntryCount; ++i) {
    OamOrigin const& origin = ctx.oamOrigins[i];
    // Only used entries that come from sprite object 0, the object whose hidden flag gates the
    // ghost, can belong to the piece.
    if (origin.used == 0 || origin.object != 0) continue;
    OamEntry const& entry = ctx.oamEntries[i];
    // Offsets are removed in byte arithmetic before dividing by 8. A y of 40 gives (40 - 16) / 8 =
    // row 3, which is then moved down by the drop; an x of 48 gives column 5.
    const systems::BoardCell landed{
        wrappedRow(static_cast<std::uint8_t>(static_cast<std::uint8_t>(entry.y - kOamOffsetY) /
                                             kCellPixels),
                   drop.distance),
        static_cast<std::uint8_t>(static_cast<std::uint8_t>(entry.x - kOamOffsetX) / kCellPixels),
        0};
    // Entries whose landing cell is not a ghost cell are skipped.
    if (std::none_of(ghost.begin(), ghost.end(),
                     [&](systems::BoardCell const& cell) { return sameCell(cell, landed); })) {
      continue;
    }
    // The entry's sprite as the hosted screen draws it, wherever it stands.
    const std::optional<travune::Sprite> sprite = oamEntrySprite(
        ctx.oamEntries, ctx.oamOrigins, i, ctx.tileSet, keyNumber, textures, paletteId, true);
    if (!sprite) continue;
    travune::RegionShape shape =
        tracer(*sprite, kGhostOutlinePoints, kPlaceOnLayer, kEnclosingOutline);
    // An empty outline adds no region.
    if (shape.points.empty()) continue;
    shape.transform = travune::translationMat3(0.0f, offset);
    travune::Region region;
    // Naming by OAM entry index keeps the names unique within one frame.
    region.name = fmt::format("ghost-{}", i);
    region.shape = std::move(shape);
    region.effects.push_back(fill);
    region.amount = kGhostAmount;
    regions.push_back(std::move(region));
  }
  return regions;
}

std::optional<travune::Sprite> heartModeMarker(GameState state, std::uint8_t heartMode,
                                               GameTextures const& textures,
                                               std::uint8_t paletteId) {
  if (heartMode == 0 || !showsHeart(state)) return std::nullopt;
  return menuSprite("heart-mode", kHeartX, kHeartY, kHeartZ, kHeartTile, textures, paletteId);
}

bool showsRiseSelector(GameState state, std::uint8_t gameMode) {
  switch (state) {
    case states::kLevelMenuSetupC:
    case states::kLevelMenuC:
    case states::kRiseSpeedMenuC:
      return true;
    case states::kNameEntry:
      return gameMode == modes::kTypeC;
    default:
      return false;
  }
}

travune::Sprite riseSelectorSprite(std::string key, std::int32_t x, std::int32_t y,
                                   std::uint8_t digit, bool cursor, GameTextures const& textures,
                                   std::uint8_t paletteId) {
  // Value form subtracts 112 as a byte, so digit 7 becomes code 151, the same as 7 + 144; cursor
  // form uses the digit itself as the code.
  const std::uint8_t code = cursor ? digit : static_cast<std::uint8_t>(digit - kValueDigitOffset);
  return menuSprite(std::move(key), x, y, cursor ? kRiseCursorZ : kRiseValueZ, code, textures,
                    paletteId);
}

void riseSelectorEntry(std::vector<travune::Sprite>& out, std::uint8_t index, bool cursor,
                       GameTextures const& textures, std::uint8_t paletteId) {
  if (index >= riseSpeedTable.size()) return;
  const std::uint8_t speed = riseSpeedTable[index];
  const std::int32_t x = kRiseColumnX[index % 3];
  const std::int32_t y = kRiseRowY[index / 3];
  const std::string stem = fmt::format("{}{}", cursor ? "rise-cursor-" : "rise-value-", index);
  // A two-digit speed splits around the slot's x: speed 12 at index 1 puts its tens 1 at x 117 and
  // its ones 2 at x 124.
  if (speed >= 10) {
    out.push_back(riseSelectorSprite(stem + "-tens", x + kTensShift, y,
                                     static_cast<std::uint8_t>(speed / 10), cursor, textures,
                                     paletteId));
    out.push_back(riseSelectorSprite(stem + "-ones", x + kOnesShift, y,
                                     static_cast<std::uint8_t>(speed % 10), cursor, textures,
                                     paletteId));
  } else {
    out.push_back(riseSelectorSprite(stem + "-ones", x, y, speed, cursor, textures, paletteId));
  }
}

std::vector<travune::Sprite> buildRiseSelector(RiseSelectorState selector,
                                               GameTextures const& textures,
                                               std::uint8_t paletteId) {
  std::vector<travune::Sprite> sprites;
  sprites.reserve(kRiseSelectorRoom);
  for (std::uint8_t i = 0; i < riseSpeedTable.size(); ++i) {
    riseSelectorEntry(sprites, i, false, textures, paletteId);
  }
  // The cursor copy comes after the values and sits one depth above them, so it covers the value
  // digits at the same slot.
  if (selector.cursorShown != 0 && selector.speedIndex < riseSpeedTable.size()) {
    riseSelectorEntry(sprites, selector.speedIndex, true, textures, paletteId);
  }
  return sprites;
}

}  // namespace vastrel::render
