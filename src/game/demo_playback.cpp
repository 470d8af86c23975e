/*
 * Runs the title-screen demos. prepareDemo alternates A-type and B-type games set up from fixed
 * constants, and the hooks from demoHooks drive them frame by frame. replayDemoInput replaces the
 * player's held and pressed bits with recorded input, and restoreDemoHeldBits later puts the held
 * bits back through demoSavedHeld, so the two work as a pair around each frame's rules. The input
 * tables are run-length: each entry gives a held word and a number of further frames it lasts.
 * recordDemoInput counts runs the same way when demoInputMode is 0xFF.
 */
#include "game/demo_playback.hpp"

#include <span>
#include <utility>

#include "game/demo_tables.hpp"
#include "game/dispatcher.hpp"
#include "game/game_state.hpp"
#include "game/menu_images_table.hpp"
#include "game/sprite_objects.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

// These are demo kinds; a demoKind of 0 means no demo is running.
constexpr std::uint8_t kDemoB = 1;
constexpr std::uint8_t kDemoA = 2;
// This demoInputMode value switches from replaying to recording.
constexpr std::uint8_t kRecording = 0xFF;
constexpr std::uint8_t kDemoLevel = 9;
constexpr std::uint8_t kDemoHeightB = 2;

bool replaying(GameContext const& ctx) {
  return ctx.demoKind != 0 && ctx.demoInputMode != kRecording;
}

std::span<DemoInputEntry const> demoInput(std::uint8_t kind) {
  // Any kind other than B, including A, reads table A.
  if (kind == kDemoB) return demoInputTableB;
  return demoInputTableA;
}

void endDemoIfDone(GameContext& ctx, std::function<bool()> const& clearKind) {
  if (ctx.demoKind == 0) return;
  auto const end = ctx.demoKind == kDemoB ? kDemoPieceEndB : kDemoPieceEndA;
  // The demo keeps running while Start is not newly pressed and the piece index is still short of
  // this kind's end.
  if ((ctx.pressed & input::kStart) == 0 && ctx.demoPieceIndex < end) return;
  if (clearKind && clearKind()) {
    // lastDemoKind keeps the finished kind, so prepareDemo can still alternate after demoKind is
    // cleared.
    ctx.lastDemoKind = ctx.demoKind;
    ctx.demoKind = 0;
  }
  ctx.state = states::kTitleSetup;
}

}  // namespace

void prepareDemo(GameContext& ctx) {
  ctx.levelA = kDemoLevel;
  ctx.twoPlayerSelected = 0;
  ctx.demoPieceIndex = kDemoPieceFirstA;
  ctx.mode = modes::kTypeA;
  ctx.demoBits = 0;
  ctx.demoRunFrames = 0;
  ctx.demoEntryIndex = 0;

  // The previous kind comes from demoKind if it was not cleared, otherwise from lastDemoKind. A
  // previous A leads to B; B or none leads to A.
  auto const previous = ctx.demoKind != 0 ? ctx.demoKind : ctx.lastDemoKind;
  if (previous == kDemoA) {
    ctx.levelB = kDemoLevel;
    ctx.heightB = kDemoHeightB;
    ctx.demoPieceIndex = kDemoPieceFirstB;
    ctx.mode = modes::kTypeB;
    ctx.demoKind = kDemoB;
  } else {
    ctx.demoKind = kDemoA;
  }

  ctx.state = states::kGameStart;
  selectTileSet(ctx, 1);
  copyScreenRows(ctx.tileMaps[0], gameTypeImage);
  clearSpriteEntries(ctx);
  ctx.shownMap = 0;
}

DemoHooks demoHooks(std::function<bool()> clearKindOnEnd) {
  return DemoHooks{
      [clearKind = std::move(clearKindOnEnd)](GameContext& ctx) { endDemoIfDone(ctx, clearKind); },
      replayDemoInput,
      recordDemoInput,
      restoreDemoHeldBits,
  };
}

void replayDemoInput(GameContext& ctx) {
  if (!replaying(ctx)) return;
  auto const table = demoInput(ctx.demoKind);
  if (ctx.demoRunFrames != 0) {
    ctx.pressed = 0;
    --ctx.demoRunFrames;
  } else if (ctx.demoEntryIndex < table.size()) {
    auto const& entry = table[ctx.demoEntryIndex];
    // Pressed holds only the bits newly on compared with the previous entry's word. For example, a
    // previous word of 0x01 and an entry of 0x05 give pressed 0x04.
    ctx.pressed = entry.word & ~ctx.demoBits;
    ctx.demoBits = entry.word;
    // The entry lasts this frame plus `frames` more, so a `frames` of 3 gives 4 frames in all.
    ctx.demoRunFrames = entry.frames;
    ++ctx.demoEntryIndex;
  } else {
    // Past the end of the table nothing new is pressed, while held stays at the last entry's word.
    ctx.pressed = 0;
  }
  // This is saved before the overwrite so that restoreDemoHeldBits can hand the player's keys back
  // after the rules.
  ctx.demoSavedHeld = ctx.held;
  ctx.held = ctx.demoBits;
}

void recordDemoInput(GameContext& ctx) {
  if (ctx.demoKind == 0 || ctx.demoInputMode != kRecording) return;
  // An unchanged held word lengthens the current run. A change advances the entry index and starts
  // a new run at 0.
  if (ctx.held == ctx.demoBits) {
    ++ctx.demoRunFrames;
  } else {
    ++ctx.demoEntryIndex;
    ctx.demoBits = ctx.held;
    ctx.demoRunFrames = 0;
  }
}

void restoreDemoHeldBits(GameContext& ctx) {
  if (!replaying(ctx)) return;
  ctx.held = ctx.demoSavedHeld;
}

}  // namespace vastrel::systems
