/*
 * Turns text into tile codes by taking the longest match from the character table at each
 * position, and writes tile codes into the 32 x 32 tile map, either as text or as whole screen
 * images. It also places the menu cursor sprites, blinks the cursor on the delay timer and commits
 * changed settings through the wiring callbacks. drawText relies on encodeText and does nothing
 * when it fails; the other functions stand alone.
 */
#include "game/text_tiles.hpp"

#include <algorithm>

#include "game/effect_sounds.hpp"
#include "game/text_tokens_table.hpp"

namespace vastrel::systems {
namespace {

constexpr std::uint8_t kCursorTile = 88;
constexpr std::uint8_t kCursorX = 112;
constexpr std::uint8_t kSecondCursorX = 160;
constexpr std::uint8_t kBlinkFrames = 16;

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeText(std::string_view text) {
  std::vector<std::uint8_t> tiles;
  std::size_t at = 0;
  while (at < text.size()) {
    TextToken const* best = nullptr;
    // Every token is tried at each position; the strict > keeps the earlier of two equally long
    // matches. At ".” both "." and ".”" match, and ".”" is four bytes long, so it wins and gives
    // tile 157 instead of 36 followed by 155.
    for (auto const& token : textTokenTable) {
      if (text.substr(at).starts_with(token.text) &&
          (best == nullptr || token.text.size() > best->text.size())) {
        best = &token;
      }
    }
    // A single position with no match rejects the whole text, so an upper-case letter anywhere
    // yields nothing at all.
    if (best == nullptr) return std::nullopt;
    tiles.push_back(best->tile);
    at += best->text.size();
  }
  return tiles;
}

void drawText(TileMap& map, std::uint8_t row, std::uint8_t column, std::string_view text) {
  if (row >= kTileMapRows || column >= kScreenColumns) return;
  auto tiles = encodeText(text);
  if (!tiles) return;
  // Clips at the screen's right edge: 8 tiles at column 15 give min(8, 5) = 5 tiles, written to
  // columns 15-19. An empty text encodes to an empty vector and writes 0 tiles.
  std::size_t count = std::min(tiles->size(), kScreenColumns - column);
  std::copy_n(tiles->begin(), count,
              map.begin() + static_cast<std::ptrdiff_t>(tileIndex(row, column)));
}

void copyScreenImage(TileMap& map, ScreenImage const& image) {
  for (std::size_t row = 0; row < kScreenRows; ++row) {
    auto from = image.begin() + static_cast<std::ptrdiff_t>(row * kScreenColumns);
    std::copy_n(from, kScreenColumns, map.begin() + static_cast<std::ptrdiff_t>(tileIndex(row, 0)));
  }
}

void copyScreenRows(TileMap& map, ScreenRows const& rows) {
  for (std::size_t row = 0; row < kScreenRows; ++row) {
    std::copy(rows[row].begin(), rows[row].end(),
              map.begin() + static_cast<std::ptrdiff_t>(tileIndex(row, 0)));
  }
}

void selectTileSet(GameContext& ctx, std::uint8_t kind) {
  ctx.tileSet = kind;
}

void setCursorOamEntries(std::array<OamEntry, kOamEntryCount>& entries, std::size_t entry,
                         std::uint8_t row, bool visible, bool secondArrow) {
  // Converts the tile row to the sprite's y: row 3 gives 3 x 8 + 16 = 40.
  auto y = static_cast<std::uint8_t>(row * 8 + 16);
  if (entry < entries.size()) {
    entries[entry] = visible ? OamEntry{y, kCursorX, kCursorTile, 0, 0, 1, 0} : OamEntry{};
  }
  if (entry + 1 < entries.size()) {
    entries[entry + 1] =
        secondArrow ? OamEntry{y, kSecondCursorX, kCursorTile, 0, 0, 0, 0} : OamEntry{};
  }
}

void toggleCursorBlink(GameContext& ctx) {
  if (ctx.delayTimer != 0) return;
  // The blink flips only on a frame when the timer reads zero, and restarting it at 16 spaces the
  // flips.
  ctx.cursorBlink = ctx.cursorBlink != 0 ? 0 : 1;
  ctx.delayTimer = kBlinkFrames;
}

bool applySettingsIfChanged(GameContext& ctx, SettingsWiring const& wiring,
                            Settings const& settings) {
  // The new record is stored first, then the move sound is requested and the display and save
  // callbacks run; a callback that is empty is skipped.
  if (wiring.settings == nullptr || *wiring.settings == settings) return false;
  *wiring.settings = settings;
  ctx.effectRequest = effect_sounds::kMove;
  if (wiring.applyDisplay) wiring.applyDisplay(settings);
  if (wiring.saveSettings) wiring.saveSettings(settings);
  return true;
}

}  // namespace vastrel::systems
