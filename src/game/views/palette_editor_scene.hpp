#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/palette_records.hpp"
#include "game/screen_state.hpp"
#include "game/settings_record.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// The palette editor (0x5C): two layers, the backdrop ("editor-backdrop")
// and one more. While Select previews the palette, the brick-walled
// backdrop and "editor-preview" (the title row over the text colours and
// pieces), all in the live custom set (80). Otherwise, in the settings'
// built-in palette (also while the custom palette is in use, so the editor
// stays readable whatever colours are being made), the blank backdrop and
// either the open question ("editor-question") or the editor itself.
std::vector<travune::Layer> buildPaletteEditorScene(PaletteEditorState const& state,
                                                    Settings const& settings,
                                                    CustomPalettes const& palettes, bool blinkOn,
                                                    GameTextures const& textures);

// The editor itself ("editor-content", z 10): the arrow up to the palette
// settings, the title row, the preset slot with its arrows and the three
// preset actions (dimmed where they would do nothing), the four shade rows,
// the blinking row cursor or, while a value is edited, its arrows and the
// hint line. Its regions are the working palette's four colours as 16 x 16
// squares ("editor-shade-0" to "-3") right of the shade rows, exact
// whatever palette the rest is drawn in.
travune::Layer buildPaletteEditorContent(PaletteEditorState const& state,
                                         CustomPalettes const& palettes, bool blinkOn,
                                         GameTextures const& textures, std::uint8_t paletteId);

// "custom palette" at (24, 16), and "*" after it while the working palette
// is unsaved.
std::vector<travune::Sprite> editorTitleRow(CustomPalettes const& palettes,
                                            GameTextures const& textures, std::uint8_t paletteId);

// Shade 0..3 on y = 72 + 16 shade: its number, then its red, green and blue
// values as three digits each, the one being edited selected.
std::vector<travune::Sprite> editorShadeRow(std::uint8_t shade, PaletteEditorState const& state,
                                            CustomPalettes const& palettes,
                                            GameTextures const& textures, std::uint8_t paletteId);

}  // namespace vastrel::render
