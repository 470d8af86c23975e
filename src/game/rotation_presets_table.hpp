#pragma once

#include <array>

#include "game/game_state.hpp"
#include "game/rotation_records.hpp"
#include "game/shade_ramp.hpp"

namespace vastrel {

// The built-in palette rotations, one ramp per level 0-9, colours as
// 0xRRGGBB (alpha 0xFF, flag 0): settings rotation 1 "hotter" at index 0,
// 2 "colder" at 1, 3 "rainbow" at 2.
inline constexpr std::array<RotationRamps, 3> rotationPresetTables{{
    // "hotter"
    {{
        render::opaqueShadeRamp(0x3C2814, 0x8C6A34, 0xD2B478, 0xFCF0D2, 0),
        render::opaqueShadeRamp(0x482610, 0xA06428, 0xDEB068, 0xFDECC8, 0),
        render::opaqueShadeRamp(0x54240E, 0xB26022, 0xE8AA5C, 0xFEE8C0, 0),
        render::opaqueShadeRamp(0x60200C, 0xC25A1E, 0xF0A250, 0xFFE4B8, 0),
        render::opaqueShadeRamp(0x6C1C0C, 0xD0521C, 0xF69646, 0xFFDEB0, 0),
        render::opaqueShadeRamp(0x78180C, 0xDC481A, 0xFA8A3E, 0xFFD8A8, 0),
        render::opaqueShadeRamp(0x84140E, 0xE63E1A, 0xFC7C3A, 0xFFD0A0, 0),
        render::opaqueShadeRamp(0x901010, 0xEE341C, 0xFE6E38, 0xFFC898, 0),
        render::opaqueShadeRamp(0x9C0C12, 0xF42A20, 0xFF6038, 0xFFBE92, 0),
        render::opaqueShadeRamp(0xA80814, 0xFA2024, 0xFF523A, 0xFFB48C, 0),
    }},
    // "colder"
    {{
        render::opaqueShadeRamp(0x18283C, 0x466E8C, 0x8CB4D2, 0xDCECFA, 0),
        render::opaqueShadeRamp(0x142846, 0x3C6C96, 0x82B0D8, 0xD6E8FA, 0),
        render::opaqueShadeRamp(0x102850, 0x3468A0, 0x78ACDE, 0xD0E4FA, 0),
        render::opaqueShadeRamp(0x0E265A, 0x2E64AA, 0x6EA6E4, 0xCAE0FA, 0),
        render::opaqueShadeRamp(0x0C2464, 0x285EB4, 0x64A0EA, 0xC4DCFA, 0),
        render::opaqueShadeRamp(0x0A206E, 0x2458BE, 0x5A98F0, 0xBED8FA, 0),
        render::opaqueShadeRamp(0x081C78, 0x2050C8, 0x5290F4, 0xB8D4FA, 0),
        render::opaqueShadeRamp(0x081882, 0x1C48D2, 0x4A86F8, 0xB2D0FA, 0),
        render::opaqueShadeRamp(0x06148C, 0x1840DC, 0x427CFA, 0xACCCFA, 0),
        render::opaqueShadeRamp(0x061096, 0x1438E6, 0x3A72FC, 0xA6C8FA, 0),
    }},
    // "rainbow"
    {{
        render::opaqueShadeRamp(0x781010, 0xD22828, 0xFA8078, 0xFFD2CD, 0),
        render::opaqueShadeRamp(0x642C08, 0xC86414, 0xFAAA5A, 0xFFDEB4, 0),
        render::opaqueShadeRamp(0x464008, 0x968A14, 0xDCCC50, 0xFCF4AA, 0),
        render::opaqueShadeRamp(0x30480A, 0x689618, 0xB4DC5A, 0xE6FAB4, 0),
        render::opaqueShadeRamp(0x10481E, 0x289646, 0x78DC96, 0xC8FAD7, 0),
        render::opaqueShadeRamp(0x0A4648, 0x188C92, 0x6ED7DC, 0xC8F5F8, 0),
        render::opaqueShadeRamp(0x0C3260, 0x1E6EBE, 0x78B4F0, 0xCDE4FC, 0),
        render::opaqueShadeRamp(0x181C6E, 0x3C46C8, 0x8C96F5, 0xD2D6FC, 0),
        render::opaqueShadeRamp(0x46146E, 0x8C32C8, 0xC88CF5, 0xECD2FC, 0),
        render::opaqueShadeRamp(0x6E1046, 0xC8288C, 0xFA82C8, 0xFFD2EB, 0),
    }},
}};

// The states in which a chosen rotation colours the screen: play, top-out,
// game over, the type-B ending and the launch scenes.
inline constexpr std::array<GameState, 25> liveRotationStates{
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x0A, 0x0B, 0x0C, 0x0D, 0x22, 0x23, 0x26,
    0x27, 0x28, 0x29, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34,
};

}  // namespace vastrel
