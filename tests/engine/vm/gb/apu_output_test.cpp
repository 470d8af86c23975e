/*
 * Checks the audio unit from register writes to stereo samples: writes set up the channels,
 * advance steps them by CPU cycles, and once a nonzero sample rate is set each output frame goes
 * to the sample callback as a left and right int16. Capture records those frames, while Chunks and
 * advanceInChunks split a run into pseudo-random advance calls. runScript replays a fixed schedule
 * of writes and frame sequencer clocks, so runs chunked differently can be compared sample for
 * sample. The tests measure pitch by zero crossings, panning, volume, silence, exact sample
 * counts, saved state and aliasing.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "engine/vm/gb/apu.hpp"

namespace travune::vm::gb {
namespace {

constexpr std::uint32_t kCyclesPerSecond = 4'194'304;
// About 59.7 frames per emulated second.
constexpr std::uint32_t kFrameCycles = 70'224;

// The callback holds this, so a Capture must stay in place while attached. Tests reset it with
// capture = {}, which empties both vectors in place and keeps the hook valid. The defaulted ==
// compares both sides sample for sample.
struct Capture {
  std::vector<std::int16_t> left, right;
  void attach(Apu& apu) {
    apu.setSampleCallback([this](std::int16_t l, std::int16_t r) {
      left.push_back(l);
      right.push_back(r);
    });
  }
  bool operator==(const Capture&) const = default;
};

// Deterministic chunk lengths in [1, max].
class Chunks {
 public:
  Chunks(std::uint32_t seed, std::uint32_t max) : state_(seed), max_(max) {}
  std::uint32_t next() {
    // A 32-bit linear congruential step that wraps by unsigned overflow. The low 8 bits are
    // dropped because an LCG's low bits repeat with short periods; max_ must be nonzero.
    state_ = state_ * 1664525u + 1013904223u;
    return 1 + (state_ >> 8) % max_;
  }

 private:
  std::uint32_t state_;
  std::uint32_t max_;
};

// Each step takes the smaller of what is left and the next chunk, so the steps add up to exactly
// cycles.
void advanceInChunks(Apu& apu, std::uint64_t cycles, Chunks& chunks) {
  while (cycles > 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(cycles, chunks.next()));
    apu.advance(n);
    cycles -= n;
  }
}

// Two squares: channel 1 at 131072 / (2048 - 1750) ≈ 439.8 Hz to the right
// only, channel 2 at 131072 / (2048 - 1899) ≈ 879.7 Hz to the left only.
void playTwoSquares(Apu& apu) {
  apu.write(0xFF24, 0x77);
  // NR51 bit 0 sends channel 1 to the right and bit 5 sends channel 2 to the left.
  apu.write(0xFF25, 0x21);
  apu.write(0xFF11, 0x80);
  apu.write(0xFF12, 0xF0);
  // 1750 is 0x6D6: NR13 takes 0xD6, and NR14 gets 0x86, the top three bits plus the trigger bit
  // 0x80.
  apu.write(0xFF13, 1750 & 0xFF);
  apu.write(0xFF14, 0x80 | (1750 >> 8));
  apu.write(0xFF16, 0x80);
  apu.write(0xFF17, 0xF0);
  apu.write(0xFF18, 1899 & 0xFF);
  apu.write(0xFF19, 0x80 | (1899 >> 8));
}

// A square crosses zero twice a period, so the frequency is crossings / 2 divided by the seconds
// from `from` to the end; zero counts as positive. from must be below the sample count.
double crossingFrequency(const std::vector<std::int16_t>& samples, std::size_t from,
                         std::uint32_t rate) {
  int crossings = 0;
  for (std::size_t i = from + 1; i < samples.size(); ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  }
  return crossings / 2.0 / (static_cast<double>(samples.size() - from) / rate);
}

TEST(ApuOutputTest, SquareWavesComeOutAtTheirFrequencyPannedAsNr51Says) {
  Apu apu;
  Capture capture;
  capture.attach(apu);
  apu.setSampleRate(48000);
  playTwoSquares(apu);
  // One second at 48 kHz is exactly 48000 samples. The first 4800, 0.1 s, are skipped while the
  // output settles.
  apu.advance(kCyclesPerSecond);
  ASSERT_EQ(capture.right.size(), 48000u);
  EXPECT_NEAR(crossingFrequency(capture.right, 4800, 48000), 131072.0 / 298, 2.0);
  EXPECT_NEAR(crossingFrequency(capture.left, 4800, 48000), 131072.0 / 149, 2.0);
  int peak = 0;
  for (auto s : capture.right) peak = std::max(peak, std::abs(int{s}));
  EXPECT_GT(peak, 2000);

  // Channel 1 moved to the left only: the right goes quiet.
  apu.write(0xFF25, 0x30);
  capture = {};
  apu.advance(kCyclesPerSecond / 2);
  for (std::size_t i = 4800; i < capture.right.size(); ++i) ASSERT_EQ(capture.right[i], 0) << i;
}

TEST(ApuOutputTest, MasterVolumeScalesEachSide) {
  struct Case {
    std::uint8_t nr50;
    double leftOverRight;
  };
  // NR50 bits 4 to 6 set the left volume and bits 0 to 2 the right, each scaling amplitude by
  // volume + 1: 0x70 gives 8 to 1 and 0x31 gives 4 to 2. The ratio is taken between RMS levels.
  const Case cases[] = {{0x70, 8.0}, {0x07, 1.0 / 8}, {0x33, 1.0}, {0x31, 2.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.nr50));
    Apu apu;
    Capture capture;
    capture.attach(apu);
    apu.setSampleRate(48000);
    apu.write(0xFF24, c.nr50);
    apu.write(0xFF25, 0x22);
    apu.write(0xFF16, 0x80);
    apu.write(0xFF17, 0xF0);
    apu.write(0xFF18, 1750 & 0xFF);
    apu.write(0xFF19, 0x80 | (1750 >> 8));
    apu.advance(kCyclesPerSecond / 2);
    double left = 0, right = 0;
    for (std::size_t i = 4800; i < capture.left.size(); ++i) {
      left += static_cast<double>(capture.left[i]) * capture.left[i];
      right += static_cast<double>(capture.right[i]) * capture.right[i];
    }
    EXPECT_NEAR(std::sqrt(left / right), c.leftOverRight, 0.01 * c.leftOverRight);
  }
}

TEST(ApuOutputTest, PowerOffFallsSilent) {
  Apu apu;
  Capture capture;
  capture.attach(apu);
  apu.setSampleRate(48000);
  playTwoSquares(apu);
  // The wave and noise channels start too, so power off must silence all four.
  apu.write(0xFF1A, 0x80);
  apu.write(0xFF1E, 0x80);
  apu.write(0xFF21, 0xF0);
  apu.write(0xFF23, 0x80);
  apu.advance(kCyclesPerSecond / 4);
  apu.write(0xFF26, 0x00);
  capture = {};
  apu.advance(kCyclesPerSecond / 2);
  ASSERT_EQ(capture.left.size(), 24000u);
  // The high-pass lets the step out of the DC level fade within 100 ms.
  for (std::size_t i = 4800; i < capture.left.size(); ++i) {
    ASSERT_EQ(capture.left[i], 0) << i;
    ASSERT_EQ(capture.right[i], 0) << i;
  }
}

// Rate 0, which is also where a new Apu starts, computes no samples; 48000 gives exactly 48000 in
// a second, and one million is refused.
TEST(ApuOutputTest, NoOutputIsComputedWithoutARate) {
  Apu apu;
  int calls = 0;
  apu.setSampleCallback([&](std::int16_t, std::int16_t) { ++calls; });
  playTwoSquares(apu);
  apu.advance(kCyclesPerSecond);
  EXPECT_EQ(calls, 0);
  apu.setSampleRate(48000);
  apu.advance(kCyclesPerSecond);
  EXPECT_EQ(calls, 48000);
  apu.setSampleRate(0);
  apu.advance(kCyclesPerSecond);
  EXPECT_EQ(calls, 48000);
  EXPECT_THROW(apu.setSampleRate(1'000'000), std::invalid_argument);
}

TEST(ApuOutputTest, ExactlyRateFramesPerEmulatedSecondHoweverTheRunIsChunked) {
  struct Case {
    std::uint32_t rate;
    std::uint32_t maxChunk;
  };
  const Case cases[] = {{48000, 70224}, {44100, 70224}, {44100, 1},   {48000, 7},
                        {32000, 456},   {22050, 70224}, {8000, 3000}, {384000, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, chunks up to " << c.maxChunk);
    Apu apu;
    std::uint64_t frames = 0;
    apu.setSampleCallback([&](std::int16_t, std::int16_t) { ++frames; });
    apu.setSampleRate(c.rate);
    playTwoSquares(apu);
    // The seed gives each case its own chunk sequence. Chunks of 1 run only one second, which is
    // 4194304 advance calls.
    Chunks chunks(c.rate + c.maxChunk, c.maxChunk);
    const int seconds = c.maxChunk == 1 ? 1 : 3;
    for (int s = 1; s <= seconds; ++s) {
      advanceInChunks(apu, kCyclesPerSecond, chunks);
      ASSERT_EQ(frames, std::uint64_t{c.rate} * s) << "after " << s << " s";
    }
  }
}

// A frame is 70224 * 48000 / 4194304 ≈ 803.65 samples, so each frame emits 803 or 804 and the
// total never drifts more than one sample from exact.
TEST(ApuOutputTest, VideoFramesAverageTheirFractionalShareOfFrames) {
  Apu apu;
  std::uint64_t frames = 0;
  apu.setSampleCallback([&](std::int16_t, std::int16_t) { ++frames; });
  apu.setSampleRate(48000);
  std::uint64_t previous = 0;
  for (std::uint64_t k = 1; k <= 600; ++k) {
    apu.advance(kFrameCycles);
    const double exact = static_cast<double>(k * kFrameCycles) * 48000 / kCyclesPerSecond;
    ASSERT_LE(std::fabs(static_cast<double>(frames) - exact), 1.0) << "frame " << k;
    ASSERT_TRUE(frames - previous == 803 || frames - previous == 804);
    previous = frames;
  }
}

// A sequence of register writes and frame sequencer clocks at fixed cycles,
// with all four channels playing, run in the given chunks.
void runScript(Apu& apu, std::uint64_t from, std::uint64_t to, Chunks& chunks) {
  struct Write {
    std::uint64_t at;
    std::uint16_t address;
    std::uint8_t value;
  };
  // The list is built once and shared by every run. It must stay sorted by cycle, so the 16 wave
  // RAM writes, i * 37 + 11 cut to a byte, go in front at cycle 0. Writes at cycles such as 450001
  // and 900007 fall inside chunks.
  static const std::vector<Write> writes = [] {
    std::vector<Write> w = {
        {0, 0xFF24, 0x77},       {0, 0xFF25, 0xFF},       {0, 0xFF10, 0x24},
        {0, 0xFF11, 0x90},       {0, 0xFF12, 0xF3},       {0, 0xFF13, 0x20},
        {0, 0xFF14, 0xC6},       {0, 0xFF16, 0x40},       {0, 0xFF17, 0xA1},
        {0, 0xFF18, 0x90},       {0, 0xFF19, 0x87},       {0, 0xFF1A, 0x80},
        {0, 0xFF1C, 0x20},       {0, 0xFF1D, 0x40},       {0, 0xFF1E, 0x85},
        {0, 0xFF21, 0xF2},       {0, 0xFF22, 0x21},       {0, 0xFF23, 0x80},
        {300'000, 0xFF25, 0x5A}, {450'001, 0xFF24, 0x35}, {600'003, 0xFF14, 0x86},
        {700'000, 0xFF22, 0x09}, {700'000, 0xFF23, 0x80}, {800'000, 0xFF19, 0x84},
        {900'007, 0xFF1A, 0x00}, {900'100, 0xFF1A, 0x80}, {900'101, 0xFF1E, 0x83},
    };
    for (int i = 0; i < 16; ++i) {
      w.insert(w.begin(),
               {0, static_cast<std::uint16_t>(0xFF30 + i), static_cast<std::uint8_t>(i * 37 + 11)});
    }
    return w;
  }();
  // now is the cycle reached; runTo only moves forward, so events at the same cycle have no
  // advance between them.
  std::uint64_t now = from;
  const auto runTo = [&](std::uint64_t t) {
    if (t > now) advanceInChunks(apu, t - now, chunks);
    now = std::max(now, t);
  };
  // Writes before from belong to an earlier run and are passed over.
  std::size_t w = 0;
  while (w < writes.size() && writes[w].at < from) ++w;
  // Clocks come every 8192 cycles, 512 a second, at multiples strictly after from: from 500000
  // gives 62 * 8192 = 507904 first.
  for (std::uint64_t tick = (from / 8192 + 1) * 8192; now < to;) {
    const std::uint64_t nextWrite = w < writes.size() ? writes[w].at : to;
    const std::uint64_t next = std::min({nextWrite, tick, to});
    runTo(next);
    if (next == to) break;
    // When a write and a clock share a cycle, the write goes first.
    if (next == nextWrite) {
      apu.write(writes[w].address, writes[w].value);
      ++w;
    } else {
      apu.frameSequencerClock();
      tick += 8192;
    }
  }
}

Capture scriptedRun(std::uint32_t seed, std::uint32_t maxChunk, std::uint64_t cycles) {
  Apu apu;
  Capture capture;
  capture.attach(apu);
  apu.setSampleRate(48000);
  Chunks chunks(seed, maxChunk);
  runScript(apu, 0, cycles, chunks);
  return capture;
}

// Chunks of up to 1 << 30 make each advance cover a whole gap between events. 1100000 cycles is
// about 12588 samples, and every chunking must give the same ones.
TEST(ApuOutputTest, OutputDoesNotDependOnHowTheRunIsChunked) {
  const std::uint64_t cycles = 1'100'000;
  const Capture whole = scriptedRun(1, 1u << 30, cycles);
  ASSERT_GT(whole.left.size(), 12000u);
  EXPECT_EQ(scriptedRun(2, 70224, cycles), whole);
  EXPECT_EQ(scriptedRun(3, 13, cycles), whole);
  EXPECT_EQ(scriptedRun(4, 1, cycles), whole);
}

// One Apu has a rate and the other has none. Equal save bytes show that producing output leaves
// the channels' stepping, and save's bytes, unchanged.
TEST(ApuOutputTest, ChannelsStepAlikeWithAndWithoutOutput) {
  Apu heard;
  heard.setSampleRate(48000);
  Apu silent;
  Chunks heardChunks(5, 9000);
  Chunks silentChunks(6, 3000);
  runScript(heard, 0, 1'100'000, heardChunks);
  runScript(silent, 0, 1'100'000, silentChunks);
  StateWriter a;
  heard.save(a);
  StateWriter b;
  silent.save(b);
  EXPECT_EQ(a.data(), b.data());
}

// save and the fixed-size output block together hold the Apu at cycle 500000. A fresh Apu at the
// same rate, loaded with both, must then produce the original's samples even with different
// chunks, and its output block must match the original's afterwards.
TEST(ApuOutputTest, SaveAndLoadGiveIdenticalSamplesAfterwards) {
  Apu apu;
  Capture first;
  first.attach(apu);
  apu.setSampleRate(44100);
  Chunks chunks(9, 5000);
  runScript(apu, 0, 500'000, chunks);

  StateWriter state;
  apu.save(state);
  std::array<std::uint8_t, Apu::kOutputStateSize> output{};
  apu.saveOutputState(output);
  first = {};
  runScript(apu, 500'000, 1'000'000, chunks);

  Apu restored;
  Capture second;
  second.attach(restored);
  restored.setSampleRate(44100);
  StateReader reader(state.data());
  restored.load(reader);
  restored.loadOutputState(output);
  Chunks otherChunks(10, 777);
  runScript(restored, 500'000, 1'000'000, otherChunks);
  ASSERT_GT(first.left.size(), 5000u);
  EXPECT_EQ(second, first);

  std::array<std::uint8_t, Apu::kOutputStateSize> again{};
  restored.saveOutputState(again);
  apu.saveOutputState(output);
  EXPECT_EQ(again, output);
}

// A block saved at 32000 Hz and one with bytes 16 to 199 overwritten both make the output restart:
// 0.1 s still gives about 4800 samples, with the left side at channel 2's pitch.
TEST(ApuOutputTest, AnOutputBlockThatDoesNotFitRestartsTheOutput) {
  Apu apu;
  Capture capture;
  capture.attach(apu);
  apu.setSampleRate(48000);
  playTwoSquares(apu);
  apu.advance(100'000);

  std::array<std::uint8_t, Apu::kOutputStateSize> valid{};
  apu.saveOutputState(valid);
  Apu other;
  other.setSampleRate(32000);
  std::array<std::uint8_t, Apu::kOutputStateSize> foreign{};
  other.saveOutputState(foreign);

  std::array<std::uint8_t, Apu::kOutputStateSize> damaged = valid;
  for (std::size_t i = 16; i < 200; ++i) damaged[i] = 0xFF;  // NaNs and huge counts
  for (const auto* block : {&foreign, &damaged}) {
    apu.loadOutputState(*block);
    capture = {};
    apu.advance(kCyclesPerSecond / 10);
    EXPECT_NEAR(static_cast<double>(capture.left.size()), 4800.0, 1.0);
    EXPECT_NEAR(crossingFrequency(capture.left, 480, 48000), 131072.0 / 149, 5.0);
  }

  // Without a sample rate the saved block is all zero, overwriting every 0xAB.
  Apu silent;
  std::array<std::uint8_t, Apu::kOutputStateSize> none{};
  none.fill(0xAB);
  silent.saveOutputState(none);
  EXPECT_EQ(none, decltype(none){});
}

// Power spectrum of a Blackman-Harris windowed block (radix-2 FFT).
std::vector<double> powerSpectrum(const std::vector<std::int16_t>& samples, std::size_t from,
                                  std::size_t n) {
  // n must be a power of two, and from + n must lie within samples. The four-term window keeps
  // leakage from the strong harmonics off the bins between them.
  std::vector<std::complex<double>> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = 2 * std::numbers::pi * i / (n - 1);
    const double w =
        0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    x[i] = samples[from + i] * w;
  }
  // Bit-reversal reordering followed by in-place radix-2 butterflies whose block length doubles
  // from 2 to n.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const auto step = std::polar(1.0, -2 * std::numbers::pi / len);
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
        const auto u = x[i + k];
        const auto v = x[i + k + len / 2] * w;
        x[i + k] = u + v;
        x[i + k + len / 2] = u - v;
      }
    }
  }
  // Real input gives a mirrored spectrum, so only bins below n / 2 are kept, as squared
  // magnitudes.
  std::vector<double> power(n / 2);
  for (std::size_t i = 0; i < n / 2; ++i) power[i] = std::norm(x[i]);
  return power;
}

TEST(ApuOutputTest, HighSquareWavesDoNotAliasIntoTheAudibleBand) {
  // A 2,730.7 Hz square (f = 2000) has strong harmonics far above 24 kHz; a
  // resampler that point-samples folds them back as inharmonic tones.
  Apu apu;
  Capture capture;
  capture.attach(apu);
  apu.setSampleRate(48000);
  apu.write(0xFF25, 0x22);
  apu.write(0xFF16, 0x80);
  apu.write(0xFF17, 0xF0);
  apu.write(0xFF18, 2000 & 0xFF);
  apu.write(0xFF19, 0x80 | (2000 >> 8));
  apu.advance(2 * kCyclesPerSecond);
  // Two seconds give 96000 samples, enough for 65536 starting at 4800. Bins are 48000 / 65536 ≈
  // 0.73 Hz wide.
  const std::size_t n = 65536;
  const auto power = powerSpectrum(capture.left, 4800, n);
  const double binHz = 48000.0 / n;
  const double f0 = 131072.0 / 48;
  double harmonic = 0;
  double other = 0;
  // Bins within 8 of a multiple of f0 count as harmonic, including those near 0 Hz. Everything
  // else under 16 kHz counts as other and must sit more than 70 dB below.
  for (std::size_t i = 1; i * binHz < 16000; ++i) {
    const double f = i * binHz;
    const double nearest = std::round(f / f0) * f0;
    if (std::fabs(f - nearest) <= 8 * binHz) {
      harmonic += power[i];
    } else {
      other += power[i];
    }
  }
  const double ratioDb = 10 * std::log10(other / harmonic);
  EXPECT_LT(ratioDb, -70.0);
  RecordProperty("alias_db", std::to_string(ratioDb));
}

}  // namespace
}  // namespace travune::vm::gb
