#pragma once

#include <array>

#include "game/shade_ramp.hpp"

namespace vastrel {

// The 80 built-in palettes, four colours as 0xRRGGBB from darkest to
// lightest (every alpha 0xFF), then the flag byte. Ramp 0 has the grey
// ramp's colours.
inline constexpr std::array<render::ShadeRamp, 80> builtinShadeRamps{
    render::opaqueShadeRamp(0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF, 1),  // 0
    render::opaqueShadeRamp(0x0F380F, 0x306230, 0x8BAC0F, 0x9BBC0F, 0),  // 1
    render::opaqueShadeRamp(0x1A0D00, 0x6B3800, 0xC87A0A, 0xFFC74A, 1),  // 2
    render::opaqueShadeRamp(0x0B1026, 0x2A3A6B, 0x5C7FC4, 0xC2E0FF, 1),  // 3
    render::opaqueShadeRamp(0x2B0C0A, 0x7A281E, 0xC05B3C, 0xF2C9A8, 1),  // 4
    render::opaqueShadeRamp(0x16082B, 0x4B1D77, 0x9B53C4, 0xE8C6F7, 1),  // 5
    render::opaqueShadeRamp(0x042428, 0x116466, 0x3FB2A1, 0xE4F7DA, 1),  // 6
    render::opaqueShadeRamp(0x080A10, 0x2C3344, 0x74829B, 0xE9EFF7, 1),  // 7
    render::opaqueShadeRamp(0x2B0512, 0x7A0F2E, 0xC43A5B, 0xF7C9D4, 1),  // 8
    render::opaqueShadeRamp(0x141A0A, 0x3E4A1C, 0x7E8F3C, 0xD8E0A8, 1),  // 9
    render::opaqueShadeRamp(0x231A12, 0x5E4632, 0xA98A63, 0xF0E2C8, 1),  // 10
    render::opaqueShadeRamp(0x2A1038, 0x7A2A5C, 0xD9614A, 0xFFD9A0, 1),  // 11
    render::opaqueShadeRamp(0x061E2E, 0x175477, 0x59A8C4, 0xDFF5FF, 1),  // 12
    render::opaqueShadeRamp(0x081C10, 0x1F4D2A, 0x54964F, 0xCBE8A6, 1),  // 13
    render::opaqueShadeRamp(0x1E0A0E, 0x5A1E2C, 0x9E5A62, 0xE4CFCB, 1),  // 14
    render::opaqueShadeRamp(0x1A1F26, 0x45505E, 0x8A98A8, 0xDDE4EC, 1),  // 15
    render::opaqueShadeRamp(0x0C1204, 0x38540C, 0x86C41C, 0xE6FF8A, 1),  // 16
    render::opaqueShadeRamp(0x200F08, 0x6E3318, 0xC26B2E, 0xF8D29A, 1),  // 17
    render::opaqueShadeRamp(0x1C1634, 0x4A4280, 0x928AC8, 0xE6E0F8, 1),  // 18
    render::opaqueShadeRamp(0x07221E, 0x1D5E50, 0x5CB89C, 0xDCF8E8, 1),  // 19
    render::opaqueShadeRamp(0x1E041C, 0x6E125E, 0xC840A6, 0xFACFEE, 1),  // 20
    render::opaqueShadeRamp(0x1C1402, 0x634A0A, 0xC69E1E, 0xFCEC9E, 1),  // 21
    render::opaqueShadeRamp(0x22272C, 0x4E5760, 0x7E8994, 0xB4BEC8, 1),  // 22
    render::opaqueShadeRamp(0x100C30, 0x1C5076, 0x3EAEA0, 0xD6F6C4, 1),  // 23
    render::opaqueShadeRamp(0x000000, 0xFF0000, 0xFFFF00, 0xFFFFFF, 1),  // 24
    render::opaqueShadeRamp(0x2B0A1E, 0x7A1247, 0xB04A7A, 0xE8C4D8, 1),  // 25
    render::opaqueShadeRamp(0x042A12, 0x0E7A2E, 0x35C25C, 0xCFF0D4, 1),  // 26
    render::opaqueShadeRamp(0x3A1E0C, 0x9C4A18, 0xD89A4C, 0x7FE0D4, 0),  // 27
    render::opaqueShadeRamp(0x14001E, 0xB300A6, 0x00E5D0, 0xEAFF6B, 1),  // 28
    render::opaqueShadeRamp(0x100010, 0x6E0B52, 0xD63B6B, 0xFFB86B, 1),  // 29
    render::opaqueShadeRamp(0x6E5A78, 0xA98FC4, 0xC9E2C0, 0xFBF2E4, 0),  // 30
    render::opaqueShadeRamp(0x05050A, 0x1F2229, 0x5E6570, 0xC6CBD2, 1),  // 31
    render::opaqueShadeRamp(0x124A4E, 0x1C787C, 0x56B4AA, 0xC6F0E4, 0),  // 32
    render::opaqueShadeRamp(0x5C260C, 0x9C4814, 0xD67C34, 0xFACE96, 0),  // 33
    render::opaqueShadeRamp(0x2C246E, 0x4E42A8, 0x8278D6, 0xD6D2F6, 0),  // 34
    render::opaqueShadeRamp(0x34481C, 0x56742C, 0x8CAC54, 0xDAE8B4, 0),  // 35
    render::opaqueShadeRamp(0x561A2C, 0x8C2C48, 0xC45A78, 0xF0C4D0, 0),  // 36
    render::opaqueShadeRamp(0x103C74, 0x1E64B4, 0x5C98DE, 0xC8E2FA, 0),  // 37
    render::opaqueShadeRamp(0x602C1C, 0x984E2C, 0xCE8258, 0xF4CEB4, 0),  // 38
    render::opaqueShadeRamp(0x482860, 0x744696, 0xA87CC8, 0xE6D4F2, 0),  // 39
    render::opaqueShadeRamp(0x145038, 0x247E5A, 0x5CB68C, 0xC8F0DC, 0),  // 40
    render::opaqueShadeRamp(0x682014, 0xA83C1C, 0xE07038, 0xFCC48C, 0),  // 41
    render::opaqueShadeRamp(0x303E5C, 0x52668E, 0x869EC4, 0xD6E4F4, 0),  // 42
    render::opaqueShadeRamp(0x4E3E10, 0x80661C, 0xBA9C40, 0xEEDEA0, 0),  // 43
    render::opaqueShadeRamp(0x5E1C48, 0x923274, 0xC866AA, 0xF4C8E6, 0),  // 44
    render::opaqueShadeRamp(0x0E3454, 0x185C84, 0x4894B4, 0xC0E6F0, 0),  // 45
    render::opaqueShadeRamp(0x643C30, 0x966450, 0xC8987C, 0xF2DAC8, 0),  // 46
    render::opaqueShadeRamp(0x1A4822, 0x346A3A, 0x68A268, 0xCEEACE, 0),  // 47
    render::opaqueShadeRamp(0x3A1A5C, 0x8C288C, 0xE850A0, 0x96F6FF, 0),  // 48
    render::opaqueShadeRamp(0x4A341E, 0x607448, 0x78BA96, 0xD6F2E4, 0),  // 49
    render::opaqueShadeRamp(0x581824, 0xA63420, 0xE87030, 0xFCD6A8, 0),  // 50
    render::opaqueShadeRamp(0x103A42, 0x18646E, 0x3CB0B4, 0xBAF6F0, 0),  // 51
    render::opaqueShadeRamp(0x422668, 0x6E44A4, 0xA27AD6, 0xE2D2F6, 0),  // 52
    render::opaqueShadeRamp(0x54360E, 0x8C6216, 0xCE9E2C, 0xFAE496, 0),  // 53
    render::opaqueShadeRamp(0x682834, 0xAA4850, 0xE07C74, 0xFCD0BE, 0),  // 54
    render::opaqueShadeRamp(0x2C441A, 0x507426, 0x8CBA46, 0xE0F2AA, 0),  // 55
    render::opaqueShadeRamp(0x263652, 0x4C607C, 0x8C9EAA, 0xF6F0C4, 0),  // 56
    render::opaqueShadeRamp(0x4E1E42, 0x80366E, 0xBA6AA4, 0xEECAE6, 0),  // 57
    render::opaqueShadeRamp(0x524222, 0x846E3A, 0xBCA668, 0xF4E6BE, 0),  // 58
    render::opaqueShadeRamp(0x1E2A74, 0x344ABA, 0x6884E4, 0xC8D8FA, 0),  // 59
    render::opaqueShadeRamp(0x2A5030, 0x547C54, 0x8CAE84, 0xDEEED6, 0),  // 60
    render::opaqueShadeRamp(0x5C221E, 0x923C32, 0xC67466, 0xF0C8BC, 0),  // 61
    render::opaqueShadeRamp(0x282454, 0x603496, 0xC456C4, 0xCEECFC, 0),  // 62
    render::opaqueShadeRamp(0x604220, 0x967240, 0xCCAC7C, 0xF6E8CC, 0),  // 63
    render::opaqueShadeRamp(0x0E2C60, 0x10607A, 0x34A480, 0xC4E894, 0),  // 64
    render::opaqueShadeRamp(0x0A3A54, 0x127094, 0x42BED6, 0xFFC478, 0),  // 65
    render::opaqueShadeRamp(0x245A2A, 0x6C9E4A, 0xEE9660, 0xFFD6AA, 0),  // 66
    render::opaqueShadeRamp(0x16343A, 0x3A604C, 0x96AC58, 0xFFF296, 0),  // 67
    render::opaqueShadeRamp(0x62383E, 0x986064, 0xD8988C, 0xFAE2CA, 0),  // 68
    render::opaqueShadeRamp(0x462A4C, 0x4A686C, 0x68B298, 0xD2F4DE, 0),  // 69
    render::opaqueShadeRamp(0x4A1E5C, 0x6E4A80, 0x8CB45C, 0xD8F680, 0),  // 70
    render::opaqueShadeRamp(0x3E286E, 0x805480, 0xBE946E, 0xF0E294, 0),  // 71
    render::opaqueShadeRamp(0x182E5C, 0x48587C, 0x968084, 0xFCB082, 0),  // 72
    render::opaqueShadeRamp(0x7A103A, 0xB2305C, 0xE26E8A, 0xFCC6CE, 0),  // 73
    render::opaqueShadeRamp(0x7E3222, 0xBC6446, 0xCEA494, 0xBCE2F8, 0),  // 74
    render::opaqueShadeRamp(0x0A4864, 0x1E828A, 0x78C2B0, 0xFFD8BA, 0),  // 75
    render::opaqueShadeRamp(0x3C5E3E, 0x6E8660, 0xCC8CA8, 0xFAD2E2, 0),  // 76
    render::opaqueShadeRamp(0x14682C, 0x389646, 0x78C86E, 0xDCFABE, 0),  // 77
    render::opaqueShadeRamp(0x467A6C, 0x7AAC98, 0xB4D8C0, 0xECFCF0, 0),  // 78
    render::opaqueShadeRamp(0x2E408A, 0x5C74BE, 0x9EB0E0, 0xFCF4D2, 0),  // 79
};

}  // namespace vastrel
