/*
 * Converts the floating-point settings of chip cues and echo into the integer register and record
 * values of the SNES sound chip. Each function is pure. roundedWithin and unit hold NaN and
 * out-of-range inputs to fixed bounds before any cast to a narrow type.
 */
#include "engine/audio/chip_arithmetic.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/snes_sound_map.hpp"

namespace travune::chip {

namespace {

// lroundf kept inside [low, high]; NaN counts as `low`.
long roundedWithin(float value, long low, long high) {
  if (std::isnan(value)) return low;
  // Clamping before lroundf keeps infinities and huge values away from it, since their result
  // would not fit a long.
  const float limited =
      std::clamp(value, static_cast<float>(low) - 1.0f, static_cast<float>(high) + 1.0f);
  return std::clamp(std::lroundf(limited), low, high);
}

float unit(float value) {
  return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

std::uint16_t pitchValue(float pitch) {
  // Pitch 1.0 gives 0x1000; zero or negative gives 1, and 4.0 or more gives 0x3FFF.
  return static_cast<std::uint16_t>(roundedWithin(pitch * 4096.0f, 1, 0x3FFF));
}

Volumes volumes(float volume, float pan) {
  const auto v = static_cast<std::uint8_t>(std::lroundf(127.0f * unit(volume)));
  Volumes result{v, v};
  // Only the far channel is scaled: volume 0.5 gives 64 on each side, and pan 0.5 then halves left
  // to 32. A NaN pan fails every test and stays centered.
  if (pan < -1.0f) {
    result.right = 0;
  } else if (pan > 1.0f) {
    result.left = 0;
  } else if (pan > 0.0f) {
    result.left = static_cast<std::uint8_t>(std::lroundf(static_cast<float>(v) * (1.0f - pan)));
  } else if (pan < 0.0f) {
    result.right = static_cast<std::uint8_t>(std::lroundf(static_cast<float>(v) * (1.0f + pan)));
  }
  return result;
}

std::uint16_t repeatPeriod(const EngineTiming& timing, float tempo) {
  const double framesPerSecond =
      static_cast<double>(timing.clockHz) /
      (static_cast<double>(timing.clockDivisor) * static_cast<double>(timing.cyclesPerFrame));
  // A tempo that is zero, negative or NaN, or a frame rate that is not finite, gives 1.
  if (!(tempo > 0.0f) || !std::isfinite(framesPerSecond)) return 1;
  // At 60 frames a second and 120 beats a minute the period is 60 * 0.5 = 30 ticks.
  const double period = framesPerSecond * (60.0 / static_cast<double>(tempo));
  if (!(period < 65535.5)) return 65535;
  return static_cast<std::uint16_t>(std::clamp<long>(std::lround(period), 1, 65535));
}

std::uint8_t startStatus(std::uint8_t mode, bool resident) {
  switch (mode) {
    case ChipCue::kOnce:
      return resident ? 1 : 0;
    case ChipCue::kRepeat:
      return resident ? 2 : 3;
    default:
      return 0;
  }
}

EchoParameters echoParameters(const EchoSetting& setting) {
  EchoParameters parameters;
  if (const auto* delayed = std::get_if<EchoDelay>(&setting)) {
    // A 50 ms delay gives 3.125, so EDL 3, held within 1 to 15.
    parameters.edl = static_cast<std::uint8_t>(roundedWithin(delayed->delay / 0.016f, 1, 15));
    parameters.feedback = static_cast<std::uint8_t>(std::lroundf(127.0f * unit(delayed->feedback)));
    parameters.volume = static_cast<std::uint8_t>(std::lroundf(127.0f * unit(delayed->volume)));
    parameters.fir = {127, 0, 0, 0, 0, 0, 0, 0};
  } else {
    const ShortEcho& short_ = std::get<ShortEcho>(setting);
    // A short echo has a fixed EDL of 2 and feedback capped at 100.
    parameters.edl = 2;
    parameters.feedback = static_cast<std::uint8_t>(std::lroundf(100.0f * unit(short_.feedback)));
    parameters.volume = static_cast<std::uint8_t>(std::lroundf(127.0f * unit(short_.volume)));
    parameters.fir = {58, 32, 16, 8, 4, 2, 1, 0};
  }
  parameters.esa =
      static_cast<std::uint16_t>(snes::kEchoEnd - snes::kEchoBytesPerEdl * parameters.edl);
  return parameters;
}

std::uint64_t channelRecord(std::uint8_t command, std::uint8_t sample, std::uint16_t pitch,
                            Volumes volumes, std::uint8_t status) {
  return std::uint64_t{command} | std::uint64_t{sample} << 8 | std::uint64_t{pitch} << 16 |
         std::uint64_t{volumes.left} << 32 | std::uint64_t{volumes.right} << 40 |
         std::uint64_t{status} << 48;
}

}  // namespace travune::chip
