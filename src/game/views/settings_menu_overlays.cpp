/*
 * Builds the sprite overlays the settings menu shows above its pages, from the selected item and
 * the settings. Both functions derive the page with settingsItemPage, so they agree on which page
 * is shown. They return fresh lists and hold no state.
 */
#include "game/views/settings_menu_overlays.hpp"

#include "game/settings_menu_table.hpp"
#include "game/views/text_layout.hpp"
#include "game/views/view_widgets.hpp"

namespace vastrel::render {
namespace {

constexpr std::int32_t kNoteX = 24;
constexpr std::int32_t kNoteY = 72;
constexpr std::int32_t kAdvance = 8;

}  // namespace

std::vector<travune::Sprite> settingsPageArrows(std::uint8_t settingsItem,
                                                GameTextures const& textures,
                                                std::uint8_t paletteId) {
  const std::uint8_t page = systems::settingsItemPage(settingsItem);
  // Up shows past page 0 and down shows before the last page; with one page neither shows.
  return scrollArrows("settings-page", page > 0, page + 1 < systems::kSettingsPageCount, textures,
                      paletteId);
}

std::vector<travune::Sprite> rotatingNote(std::uint8_t settingsItem, Settings const& settings,
                                          GameTextures const& textures, std::uint8_t paletteId) {
  // A rotation byte of 0 counts as no rotation, and the note appears on page 0 only.
  if (systems::settingsItemPage(settingsItem) != 0 || settings.rotation == 0) return {};
  return layoutDimmedText("(rotating)", kNoteX, kNoteY, kAdvance, textures, paletteId);
}

}  // namespace vastrel::render
