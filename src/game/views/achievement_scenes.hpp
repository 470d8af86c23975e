#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/achievement_records.hpp"
#include "game/game_state.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// The two added screens of the achievements: the screen itself (state 0x57),
// a group's badges with a blinking cursor box or one achievement's detail
// page, and the notice of a newly earned achievement (state 0x58). Each
// frame is built afresh from the game context, which only the game core
// changes.

// What the achievements screen shows, as the game core keeps it.
struct AchievementsScreenView {
  std::uint8_t group = 0;  // above 8 shows group 8
  std::uint8_t cursor = 0;
  std::uint8_t detailOpen = 0;
  std::uint16_t detailId = 0;
};

bool isAchievementsState(GameState state);

// "ach-backdrop" (blank tiles, z 0) and "ach-content" (z 10): the group's
// title, then its badges or the detail page. While the grid shows and
// `cursorShown` holds, the content layer's regions are the cursor box that
// frames the selected badge with 4 pixels to spare, in the palette's
// darkest colour.
std::vector<travune::Layer> buildAchievementsScene(AchievementsScreenView const& screen,
                                                   AchievementState const& achievements,
                                                   bool cursorShown, GameTextures const& textures,
                                                   std::uint8_t paletteId);

// "ach-notice-backdrop" (blank tiles, z 0) and "ach-notice" (z 10), the
// notice's content at (16, 48).
std::vector<travune::Layer> buildAchievementNoticeScene(std::uint16_t noticeId,
                                                        GameTextures const& textures,
                                                        std::uint8_t paletteId);

// One achievement's page: its badge at (16, 32), pale until earned; its
// name at (16, 64); its description wrapped at 18 characters from y 84, a
// line every 12 pixels; once earned, the unlock line "year-month-day
// hours-h minutes-m" at (16, 128). A secret achievement not yet earned is
// "hidden", "revealed when earned".
std::vector<travune::Sprite> achievementDetail(std::uint16_t id,
                                               AchievementState const& achievements,
                                               GameTextures const& textures,
                                               std::uint8_t paletteId);

// A notice: the badge in earned colours at (x, y); the name on one line and
// the description wrapped to the screen's right edge, both from x W + 24
// where W is the badge's width, the description from y + 20.
std::vector<travune::Sprite> achievementNoticeContent(std::uint16_t id, std::int32_t x,
                                                      std::int32_t y, GameTextures const& textures,
                                                      std::uint8_t paletteId);

}  // namespace vastrel::render
