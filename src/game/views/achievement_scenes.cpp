/*
 * Builds the render layers for the achievements screen and the new-achievement notice. Each scene
 * is two layers: a blank tile backdrop and a sprite layer at z 10. On the screen, that sprite
 * layer holds the group title and either the badge grid or one achievement's detail page. The
 * cursor box is attached as the content layer's regions only while the grid is showing, the cursor
 * is visible and the group has achievements. The notice places the badge and wraps the text in the
 * room left beside it.
 */
#include "game/views/achievement_scenes.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>

#include "game/achievements.hpp"
#include "game/achievements_screen.hpp"
#include "game/views/achievement_badges.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/text_layout.hpp"
#include "game/views/view_widgets.hpp"

namespace vastrel::render {
namespace {

// Each character advances 8 pixels, and wrap widths below are counted in characters of this
// advance.
constexpr std::int32_t kAdvance = 8;
constexpr std::int32_t kLineStep = 12;
constexpr std::int32_t kContentZ = 10;

constexpr std::int32_t kTitleX = 16;
constexpr std::int32_t kTitleY = 16;

constexpr std::int32_t kDetailX = 16;
constexpr std::int32_t kDetailBadgeY = 32;
constexpr std::int32_t kDetailNameY = 64;
constexpr std::int32_t kDetailTextY = 84;
constexpr std::int32_t kUnlockLineY = 128;
constexpr std::size_t kDetailWrap = 18;

constexpr std::int32_t kNoticeX = 16;
constexpr std::int32_t kNoticeY = 48;
constexpr std::int32_t kNoticeTextGap = 24;  // the text column is the badge width past this
constexpr std::int32_t kNoticeTextRight = 136;
constexpr std::int32_t kNoticeTextDrop = 20;

constexpr std::int32_t kCursorMargin = 4;

constexpr std::string_view kHiddenName = "hidden";
constexpr std::string_view kHiddenDescription = "revealed when earned";

// Copies the sprites in order onto the end of out.
void append(std::vector<travune::Sprite>& out, std::vector<travune::Sprite> const& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// Lines of a wrapped text, line k at y + 12 k.
void appendLines(std::vector<travune::Sprite>& out, std::string_view text, std::size_t width,
                 std::int32_t x, std::int32_t y, GameTextures const& textures,
                 std::uint8_t paletteId) {
  // For example, three wrapped lines from y 84 land at y 84, 96 and 108.
  std::int32_t lineY = y;
  for (std::string_view line : wrapText(text, width)) {
    append(out, layoutPlainText(line, x, lineY, kAdvance, textures, paletteId));
    lineY += kLineStep;
  }
}

// The palette's darkest colour as a region fill takes it: red in the lowest
// byte, then green, blue and alpha.
std::uint32_t darkestColour(GameTextures const& textures, std::uint8_t paletteId) {
  // Channel 0 goes in the lowest byte. For example, {1, 2, 3, 255} packs to 0xFF030201.
  const auto c0 = shadeRampFor(textures, paletteId)[0];
  return static_cast<std::uint32_t>(c0[0]) | static_cast<std::uint32_t>(c0[1]) << 8 |
         static_cast<std::uint32_t>(c0[2]) << 16 | static_cast<std::uint32_t>(c0[3]) << 24;
}

std::vector<travune::Region> cursorBox(std::uint8_t group, std::uint8_t cursor,
                                       GameTextures const& textures, std::uint8_t paletteId) {
  // The box is sized from the selected badge's own extent. For example, slot 4 at (64, 80) with a
  // 16 x 8 badge gives a box at (60, 76) measuring 24 x 16.
  const std::uint16_t id = systems::achievementInGroup(group, cursor).id;
  const BadgeExtent extent = badgeExtent(id);
  return makeBox("ach-cursor", darkestColour(textures, paletteId),
                 static_cast<float>(badgeSlotX(cursor) - kCursorMargin),
                 static_cast<float>(badgeSlotY(cursor) - kCursorMargin),
                 static_cast<float>(extent.width + 2 * kCursorMargin),
                 static_cast<float>(extent.height + 2 * kCursorMargin));
}

std::string unlockLine(AchievementRecord const& record) {
  // The date is split by decimal digits: the part above 10000 is the year, then two digits of
  // month and two of day. Month and day are printed without zero padding.
  const auto date = static_cast<std::uint32_t>(record.date);
  const auto seconds = static_cast<std::uint32_t>(record.seconds);
  const auto year = static_cast<std::uint16_t>(date / 10000);
  // At most 24 characters ("65535-99-99 1193046h 59m"), so nothing is cut.
  return fmt::format("{}-{}-{} {}h {}m", year, date / 100 % 100, date % 100, seconds / 3600,
                     seconds / 60 % 60);
}

}  // namespace

bool isAchievementsState(GameState state) {
  return state == states::kAchievementsScreen;
}

std::vector<travune::Layer> buildAchievementsScene(AchievementsScreenView const& screen,
                                                   AchievementState const& achievements,
                                                   bool cursorShown, GameTextures const& textures,
                                                   std::uint8_t paletteId) {
  // The clamped group is used for the size check, title and grid alike.
  const std::uint8_t group = systems::clampAchievementGroup(screen.group);
  LayerOptions contentOptions;
  // An empty group gets no cursor box, since there would be no achievement to look up at the
  // cursor.
  if (screen.detailOpen == 0 && cursorShown && systems::achievementGroupSize(group) != 0) {
    contentOptions.regions = cursorBox(group, screen.cursor, textures, paletteId);
  }

  std::vector<travune::Layer> layers;
  layers.reserve(2);
  layers.push_back(makeTileLayer("ach-backdrop", 0, makeBlankGrid(textures, paletteId), {}));
  const std::vector<travune::Sprite> title = layoutPlainText(
      systems::achievementGroupName(group), kTitleX, kTitleY, kAdvance, textures, paletteId);
  // The detail page follows screen.detailId, not the cursor position.
  const std::vector<travune::Sprite> body =
      screen.detailOpen != 0 ? achievementDetail(screen.detailId, achievements, textures, paletteId)
                             : badgeGrid(group, achievements, textures, paletteId);
  layers.push_back(
      makeSpriteLayer("ach-content", kContentZ, {title, body}, std::move(contentOptions)));
  return layers;
}

std::vector<travune::Layer> buildAchievementNoticeScene(std::uint16_t noticeId,
                                                        GameTextures const& textures,
                                                        std::uint8_t paletteId) {
  std::vector<travune::Layer> layers;
  layers.reserve(2);
  layers.push_back(makeTileLayer("ach-notice-backdrop", 0, makeBlankGrid(textures, paletteId), {}));
  const std::vector<travune::Sprite> notice =
      achievementNoticeContent(noticeId, kNoticeX, kNoticeY, textures, paletteId);
  layers.push_back(makeSpriteLayer("ach-notice", kContentZ, {notice}, {}));
  return layers;
}

std::vector<travune::Sprite> achievementDetail(std::uint16_t id,
                                               AchievementState const& achievements,
                                               GameTextures const& textures,
                                               std::uint8_t paletteId) {
  AchievementDefinition const& definition = systems::achievementById(id);
  const bool earned = systems::isAchievementEarned(achievements, id);
  // Only a secret achievement that is still unearned is masked; an earned secret shows its real
  // name and description.
  const bool hidden = definition.secret != 0 && !earned;
  const std::string_view name = hidden ? kHiddenName : definition.name;
  const std::string_view description = hidden ? kHiddenDescription : definition.description;

  std::vector<travune::Sprite> sprites =
      badgeSprites(id, kDetailX, kDetailBadgeY, earned, textures, paletteId);
  append(sprites, layoutPlainText(name, kDetailX, kDetailNameY, kAdvance, textures, paletteId));
  appendLines(sprites, description, kDetailWrap, kDetailX, kDetailTextY, textures, paletteId);
  if (earned) {
    // The unlock record is indexed directly by the achievement id.
    append(sprites, layoutPlainText(unlockLine(achievements.records[id]), kDetailX, kUnlockLineY,
                                    kAdvance, textures, paletteId));
  }
  return sprites;
}

std::vector<travune::Sprite> achievementNoticeContent(std::uint16_t id, std::int32_t x,
                                                      std::int32_t y, GameTextures const& textures,
                                                      std::uint8_t paletteId) {
  AchievementDefinition const& definition = systems::achievementById(id);
  std::vector<travune::Sprite> sprites = badgeSprites(id, x, y, true, textures, paletteId);
  const std::int32_t width = badgeExtent(id).width;
  // The text column follows the badge's width alone, not where the badge
  // stands: the notice always places it at x 16.
  const std::int32_t textX = width + kNoticeTextGap;
  const std::int32_t room = kNoticeTextRight - width;
  // If the badge is 136 or more wide, the room is not positive and the wrap width becomes 0.
  const std::size_t wrap = room > 0 ? static_cast<std::size_t>(room / kAdvance) : 0;
  append(sprites, layoutPlainText(definition.name, textX, y, kAdvance, textures, paletteId));
  appendLines(sprites, definition.description, wrap, textX, y + kNoticeTextDrop, textures,
              paletteId);
  return sprites;
}

}  // namespace vastrel::render
