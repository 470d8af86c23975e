#include "game/views/settings_menu_overlays.hpp"

#include <array>

#include "game/views/text_layout.hpp"
#include "game/views/view_widgets.hpp"

namespace vastrel::render {
namespace {

// The first item of each page after the first: three screens and the exit,
// four switches, the name digits alone, and the four resets.
constexpr std::array<std::uint8_t, kSettingsMenuPageCount - 1> kLaterPagesFirstItems{4, 8, 9};

constexpr std::int32_t kNoteX = 24;
constexpr std::int32_t kNoteY = 72;
constexpr std::int32_t kAdvance = 8;

}  // namespace

std::uint8_t settingsMenuPage(std::uint8_t settingsItem) {
  std::uint8_t page = 0;
  for (std::uint8_t first : kLaterPagesFirstItems) {
    if (settingsItem >= first) ++page;
  }
  return page;
}

std::vector<travune::Sprite> settingsPageArrows(std::uint8_t settingsItem,
                                                GameTextures const& textures,
                                                std::uint8_t paletteId) {
  const std::uint8_t page = settingsMenuPage(settingsItem);
  return scrollArrows("settings-page", page > 0, page + 1 < kSettingsMenuPageCount, textures,
                      paletteId);
}

std::vector<travune::Sprite> rotatingNote(std::uint8_t settingsItem, Settings const& settings,
                                          GameTextures const& textures, std::uint8_t paletteId) {
  if (settingsMenuPage(settingsItem) != 0 || settings.rotation == 0) return {};
  return layoutDimmedText("(rotating)", kNoteX, kNoteY, kAdvance, textures, paletteId);
}

}  // namespace vastrel::render
