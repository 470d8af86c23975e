#pragma once

// Where the SNES sound path puts things: the places of a Snes machine, the
// sound-RAM map, the built-in driver's work area and the S-DSP's registers.

#include <cstdint>

namespace travune::snes {

// Place address bases: a 65816 bus address is (bank << 16) | address.
inline constexpr std::uint32_t kSoundRamPlace = 0x4000000;
inline constexpr std::uint32_t kDspRegisterPlace = 0x6000000;

// Sound RAM.
inline constexpr std::uint16_t kSilentBlock = 0x02F0;
inline constexpr std::uint16_t kSampleDirectory = 0x0300;
inline constexpr std::uint16_t kStreamAreas = 0x0700;
inline constexpr std::uint16_t kStreamAreaBytes = 4095;
inline constexpr std::uint16_t kResidentStart = 0x86F8;
inline constexpr std::uint16_t kInitialTop = 0xFFC0;
inline constexpr std::uint16_t kEchoEnd = 0xFF00;
inline constexpr std::uint32_t kEchoBytesPerEdl = 2048;
inline constexpr std::uint16_t kBlockBytes = 9;
inline constexpr std::uint16_t kHeadBlocks = 176;
inline constexpr std::uint16_t kHeadBytes = kHeadBlocks * kBlockBytes;  // 1584
inline constexpr std::uint16_t kRingBlocks = 279;
inline constexpr std::uint16_t kRingLead = 277;
inline constexpr std::uint16_t kResidentLimit = 4095;
inline constexpr int kChannels = 8;

// The stream area of a channel.
constexpr std::uint16_t streamArea(std::uint8_t channel) {
  return static_cast<std::uint16_t>(kStreamAreas + kStreamAreaBytes * channel);
}

// The built-in driver's work area in bank 0x7E.
inline constexpr std::uint32_t kChannelRecords = 0x7E0020;  // 8 bytes per channel
inline constexpr std::uint32_t kChannelStatus = 0x7E0026;   // byte 6 of a record
inline constexpr std::uint32_t kMusicRequest = 0x7E0060;
inline constexpr std::uint32_t kStopRequest = 0x7E0061;
inline constexpr std::uint32_t kEndFlags = 0x7E0063;
inline constexpr std::uint32_t kTickCounter = 0x7E0064;
inline constexpr std::uint32_t kRepeatPeriods = 0x7E0070;  // 2 bytes per channel
inline constexpr std::uint32_t kRepeatCountdowns = 0x7E0080;

// Commands of a channel record.
inline constexpr std::uint8_t kRecordPlay = 1;
inline constexpr std::uint8_t kRecordStop = 2;
inline constexpr std::uint8_t kRecordUpdate = 3;

// S-DSP registers.
namespace dsp {
inline constexpr std::uint8_t kEchoVolumeLeft = 0x2C;
inline constexpr std::uint8_t kEchoVolumeRight = 0x3C;
inline constexpr std::uint8_t kFlags = 0x6C;
inline constexpr std::uint8_t kEchoFeedback = 0x0D;
inline constexpr std::uint8_t kEchoEnable = 0x4D;
inline constexpr std::uint8_t kEchoStart = 0x6D;
inline constexpr std::uint8_t kEchoDelay = 0x7D;
// Coefficient i of the echo filter is register 0x0F + 16 * i.
inline constexpr std::uint8_t kFirFirst = 0x0F;
}  // namespace dsp

}  // namespace travune::snes
