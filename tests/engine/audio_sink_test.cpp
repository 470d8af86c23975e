/*
 * Tests SdlAudioSink against SDL's audio subsystem. The static feed step is driven directly
 * against a pass-through stream, and its output is drained back as frames and compared with the
 * expected frames. Real open/close is exercised on the dummy device, where DeviceProbe records
 * what the device thread pulled and shares it with the test thread under a mutex. Each pull lambda
 * holds a shared_ptr to its probe, so `use_count` shows whether the sink still keeps a callback.
 */
#include "engine/audio_sink.hpp"

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace travune {
namespace {

// Input and output use the same spec, so bytes fed into a stream come back out unchanged. Each
// frame is two 16-bit samples, which makes 4 bytes.
constexpr SDL_AudioSpec kStereo48k{SDL_AUDIO_S16LE, 2, 48000};

// Hands out frames numbered from 0 (left n, right -n), as many as the
// script allows per request, and records every request.
struct CountingSource {
  // One entry per call, holding the number of frames the caller asked for.
  std::vector<std::size_t> requests;
  // Starts at 1 so that output matches `numbered(1, ...)`. It advances only for frames actually
  // written.
  std::int16_t next = 1;
  // Reports how many frames were given for a request. It may exceed the request, which tests that
  // the sink clamps the count.
  std::function<std::size_t(std::size_t)> answer = [](std::size_t asked) { return asked; };

  AudioPull pull() {
    // Writes at most `frames.size()` frames but returns `given` unclamped, so an over-claiming
    // source can be simulated.
    return [this](std::span<AudioFrame> frames) -> std::uint64_t {
      requests.push_back(frames.size());
      const std::size_t given = answer(frames.size());
      for (std::size_t i = 0; i < std::min(given, frames.size()); ++i) {
        frames[i] = {next, static_cast<std::int16_t>(-next)};
        ++next;
      }
      return given;
    };
  }
};

std::vector<AudioFrame> drain(SDL_AudioStream* stream) {
  // The stream's byte count divided by the 4-byte frame size gives the frame count. A trailing
  // partial frame is left unread.
  std::vector<AudioFrame> frames(static_cast<std::size_t>(SDL_GetAudioStreamAvailable(stream)) / 4);
  const int bytes = static_cast<int>(frames.size() * sizeof(AudioFrame));
  // An empty stream yields an empty vector without reading from it.
  if (bytes == 0) return frames;
  EXPECT_EQ(SDL_GetAudioStreamData(stream, frames.data(), bytes), bytes);
  return frames;
}

std::vector<AudioFrame> numbered(std::int16_t from, std::size_t count) {
  std::vector<AudioFrame> frames;
  for (std::size_t i = 0; i < count; ++i) {
    // Frame i carries value from+i on the left and its negation on the right, matching what
    // CountingSource writes.
    const auto n = static_cast<std::int16_t>(from + static_cast<std::int16_t>(i));
    frames.push_back({n, static_cast<std::int16_t>(-n)});
  }
  return frames;
}

std::vector<AudioFrame> silence(std::size_t count) {
  return std::vector<AudioFrame>(count);
}

// `a` is taken by value so it can be extended in place and returned, letting expected sequences be
// written as `numbered(...) + silence(...)`.
std::vector<AudioFrame> operator+(std::vector<AudioFrame> a, const std::vector<AudioFrame>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// SDL's audio subsystem on the dummy driver, whatever the environment says.
class AudioSinkTest : public testing::Test {
 protected:
  void SetUp() override {
    // The override priority wins over any driver chosen through the environment, so the tests
    // never touch a real device.
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_AUDIO)) << SDL_GetError();
    // Both ends of the stream use the same spec, so feed's output can be drained byte for byte.
    stream_ = SDL_CreateAudioStream(&kStereo48k, &kStereo48k);
    ASSERT_NE(stream_, nullptr) << SDL_GetError();
  }
  // Teardown runs in the reverse order of SetUp. The hint is reset so later tests see the driver
  // choice as it was.
  void TearDown() override {
    SDL_DestroyAudioStream(stream_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
  }

  SDL_AudioStream* stream_ = nullptr;
};

TEST_F(AudioSinkTest, FeedPullsInChunksOf512FramesAndPadsShortPullsWithSilence) {
  struct Case {
    const char* what;
    int bytes;
    std::function<std::size_t(std::size_t)> answer;
    std::vector<std::size_t> requests;
    std::vector<AudioFrame> played;
  };
  const auto all = [](std::size_t asked) { return asked; };
  // Byte counts become frames at 4 bytes each. For example, 3000 bytes is 750 frames, pulled as
  // 512 then 238. In "short first chunk", 2400 bytes is 600 frames: 500 are given, 12 are padded
  // with silence, and the remaining 88 are asked for next. Padded frames therefore count toward
  // the total. Counts of zero, negative or under one frame ask nothing and play nothing.
  const Case cases[] = {
      {"3000 bytes", 3000, all, {512, 238}, numbered(1, 750)},
      {"nothing to give", 1024, [](std::size_t) { return 0; }, {256}, silence(256)},
      {"100 of 256", 1024, [](std::size_t) { return 100; }, {256}, numbered(1, 100) + silence(156)},
      {"short first chunk",
       2400,
       [](std::size_t asked) { return asked == 512 ? 500 : asked; },
       {512, 88},
       numbered(1, 500) + silence(12) + numbered(501, 88)},
      {"claims more than asked", 400, [](std::size_t) { return 1000; }, {100}, numbered(1, 100)},
      {"a partial frame is ignored", 2050, all, {512}, numbered(1, 512)},
      {"less than a frame", 3, all, {}, {}},
      {"nothing wanted", 0, all, {}, {}},
      {"negative", -4, all, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingSource source;
    source.answer = c.answer;
    // Each case starts from an empty stream because the previous case drained it.
    SdlAudioSink::feed(source.pull(), stream_, c.bytes);
    EXPECT_EQ(source.requests, c.requests);
    EXPECT_EQ(drain(stream_), c.played);
  }
}

TEST_F(AudioSinkTest, CallbackOfAClosedSinkPullsNothing) {
  SdlAudioSink sink;
  // The sink was never opened, so the callback must leave the stream empty however much is
  // requested.
  SdlAudioSink::streamCallback(&sink, stream_, 1024, 1024);
  EXPECT_EQ(SDL_GetAudioStreamAvailable(stream_), 0);
}

// What the device thread did, shared with the test thread.
struct DeviceProbe {
  std::mutex lock;
  std::condition_variable changed;
  std::size_t frames = 0;
  std::size_t calls = 0;
  std::vector<std::size_t> requests;

  // The pull takes its own shared_ptr, so the probe stays alive for as long as the sink keeps the
  // callback.
  AudioPull pull(std::shared_ptr<DeviceProbe> self) {
    // The pull owns a reference, so its release is visible to the test.
    return [self](std::span<AudioFrame> out) -> std::uint64_t {
      const std::lock_guard guard(self->lock);
      for (AudioFrame& frame : out) {
        // Frames are numbered across all calls, with both channels carrying the same value.
        const auto n = static_cast<std::int16_t>(self->frames++);
        frame = {n, n};
      }
      ++self->calls;
      self->requests.push_back(out.size());
      // Wakes waitForFrames after every call, so the test thread can re-check the frame count.
      self->changed.notify_all();
      return out.size();
    };
  }

  bool waitForFrames(std::size_t wanted) {
    std::unique_lock guard(lock);
    // A generous bound so a broken device fails the test instead of hanging.
    return changed.wait_for(guard, std::chrono::seconds(20), [&] { return frames >= wanted; });
  }

  std::size_t frameCount() {
    const std::lock_guard guard(lock);
    return frames;
  }

  std::size_t callCount() {
    const std::lock_guard guard(lock);
    return calls;
  }
};

TEST_F(AudioSinkTest, ThroughSdlFramesArePulledUntilCloseAndNotAfter) {
  auto probe = std::make_shared<DeviceProbe>();
  const std::weak_ptr<DeviceProbe> watch = probe;
  SdlAudioSink sink;
  sink.open(48000, 2, probe->pull(probe));
  // Waiting for 2048 frames (several 512-frame chunks) shows the device thread is really pulling.
  ASSERT_TRUE(probe->waitForFrames(2048)) << "the device never asked for sound";

  sink.close();
  const std::size_t callsAtClose = probe->callCount();
  // A use count of 1 means only the test's own `probe` still holds the shared_ptr.
  EXPECT_EQ(watch.use_count(), 1) << "close must release the pull callback";
  // Gives a callback that outlived close time to run, so the unchanged count below means
  // something.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(probe->callCount(), callsAtClose) << "the callback ran after close";
  for (std::size_t request : probe->requests) {
    // Every request must be non-empty and at most the 512-frame chunk that feed pulls in.
    EXPECT_GT(request, 0u);
    EXPECT_LE(request, 512u);
  }
  sink.close();  // closing twice is harmless
}

TEST_F(AudioSinkTest, OpeningAgainReplacesTheStreamAndTheCallback) {
  auto first = std::make_shared<DeviceProbe>();
  auto second = std::make_shared<DeviceProbe>();
  const std::weak_ptr<DeviceProbe> firstWatch = first;
  SdlAudioSink sink;
  sink.open(48000, 2, first->pull(first));
  ASSERT_TRUE(first->waitForFrames(256));

  // The first sink is still open when this second open runs.
  sink.open(48000, 2, second->pull(second));
  EXPECT_EQ(firstWatch.use_count(), 1) << "the first callback must be released";
  const std::size_t firstCalls = first->callCount();
  ASSERT_TRUE(second->waitForFrames(1024));
  // The first probe's call count must stay frozen while the second probe receives 1024 frames.
  EXPECT_EQ(first->callCount(), firstCalls) << "the first stream still plays";
}

TEST_F(AudioSinkTest, OnlyStereoIsAccepted) {
  auto probe = std::make_shared<DeviceProbe>();
  SdlAudioSink sink;
  // Zero, mono and surround counts are all refused. Only 2 matches the two-sample frame.
  for (std::uint32_t channels : {0u, 1u, 4u, 6u}) {
    try {
      sink.open(48000, channels, probe->pull(probe));
      ADD_FAILURE() << channels << " channels accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()),
                "SdlAudioSink::open: the sink plays stereo frames of two 16-bit samples, so the "
                "channel count must be 2 (got " +
                    std::to_string(channels) + ")");
    }
  }
  // Each pull lambda built in the loop was dropped when its open threw.
  EXPECT_EQ(probe.use_count(), 1) << "a refused callback is not kept";

  // A refusal leaves an open sink playing as before.
  sink.open(48000, 2, probe->pull(probe));
  ASSERT_TRUE(probe->waitForFrames(256));
  // The mono open throws, and the pull already installed keeps running.
  EXPECT_THROW(sink.open(48000, 1, [](std::span<AudioFrame>) { return 0; }), std::invalid_argument);
  const std::size_t before = probe->frameCount();
  // Another 256 frames arriving shows the earlier stream survived the refusal.
  EXPECT_TRUE(probe->waitForFrames(before + 256));
}

TEST_F(AudioSinkTest, AFailedOpenThrowsSdlsErrorAndLeavesTheSinkClosed) {
  auto probe = std::make_shared<DeviceProbe>();
  SdlAudioSink sink;
  try {
    sink.open(0, 2, probe->pull(probe));
    FAIL() << "a rate of 0 was accepted";
  } catch (const std::runtime_error& error) {
    // `rfind` at position 0 checks that the message starts with SDL's prefix, whatever SDL's own
    // error text is.
    EXPECT_EQ(std::string(error.what()).rfind("SDL_OpenAudioDeviceStream failed: ", 0), 0u)
        << error.what();
  }
  EXPECT_EQ(probe.use_count(), 1) << "a failed open must release the callback";
  EXPECT_EQ(probe->callCount(), 0u);
}

}  // namespace
}  // namespace travune
