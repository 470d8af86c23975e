#pragma once

// Header-only: it implements the engine's AudioSink interface, and the
// test-support library is built without the engine.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio_sink.hpp"

namespace vastrel::test {

// What a CapturingAudioSink saw; shared so a test can read it after the sink
// (owned by the audio system) is gone.
struct CapturedAudio {
  std::mutex lock;
  std::vector<travune::AudioFrame> frames;  // every frame the pull returned, in order
  std::uint32_t rate = 0;
  std::uint32_t channels = 0;
  int opens = 0;
  int closes = 0;
  std::atomic<std::uint64_t> pullsWhileClosed{0};
  // Every pull the sink made, whatever it returned.
  std::atomic<std::uint64_t> pulls{0};

  std::vector<travune::AudioFrame> snapshot() {
    const std::lock_guard guard(lock);
    return frames;
  }
  std::size_t size() {
    const std::lock_guard guard(lock);
    return frames.size();
  }

  // A sink paced by the test: one pull of at most `count` frames, recorded
  // like the sink's own, on the test's thread. Returns the frames the pull
  // gave; 0 while the sink is closed.
  std::size_t pump(std::size_t count) {
    std::vector<travune::AudioFrame> buffer(count);
    const std::lock_guard guard(lock);
    if (!testPull) return 0;
    const std::uint64_t got = testPull(buffer);
    pulls.fetch_add(1);
    frames.insert(frames.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    return static_cast<std::size_t>(got);
  }

  // The open sink's pull while the test paces it; guarded by `lock`.
  travune::AudioPull testPull;
};

// How fast a CapturingAudioSink takes frames.
enum class SinkPace {
  // As fast as the producer supplies them.
  asFastAsSupplied,
  // No faster than the open rate, as a sound card does.
  realTime,
  // Only when the test pumps them (CapturedAudio::pump): the producer can
  // get no further ahead of the test than its own buffers allow.
  byTest,
};

// An audio sink without a sound card: while open, a thread of its own plays
// the device's part, pulling 256 frames at a time at the sink's pace, and
// records what it got; or, paced by the test, the test pulls instead.
class CapturingAudioSink final : public travune::AudioSink {
 public:
  explicit CapturingAudioSink(std::shared_ptr<CapturedAudio> captured,
                              SinkPace pace = SinkPace::asFastAsSupplied)
      : captured_(std::move(captured)), pace_(pace) {}
  ~CapturingAudioSink() override { close(); }

  void open(std::uint32_t sampleRate, std::uint32_t channels, travune::AudioPull pull) override {
    close();
    {
      const std::lock_guard guard(captured_->lock);
      captured_->rate = sampleRate;
      captured_->channels = channels;
      ++captured_->opens;
    }
    rate_ = sampleRate;
    if (pace_ == SinkPace::byTest) {
      const std::lock_guard guard(captured_->lock);
      captured_->testPull = std::move(pull);
      byTestOpen_ = true;
      return;
    }
    pull_ = std::move(pull);
    open_.store(true);
    stop_.store(false);
    pump_ = std::thread([this] { pump(); });
  }

  void close() override {
    if (byTestOpen_) {
      byTestOpen_ = false;
      const std::lock_guard guard(captured_->lock);
      captured_->testPull = nullptr;
      ++captured_->closes;
      return;
    }
    if (!pump_.joinable()) return;
    stop_.store(true);
    pump_.join();
    open_.store(false);
    pull_ = nullptr;
    const std::lock_guard guard(captured_->lock);
    ++captured_->closes;
  }

 private:
  void pump() {
    std::array<travune::AudioFrame, 256> buffer{};
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t pulled = 0;
    while (!stop_.load()) {
      if (pace_ == SinkPace::realTime && rate_ != 0) {
        // No faster than the device would take the frames.
        std::this_thread::sleep_until(start +
                                      std::chrono::microseconds(pulled * 1'000'000 / rate_));
        pulled += buffer.size();
      }
      if (!open_.load()) captured_->pullsWhileClosed.fetch_add(1);
      const std::uint64_t got = pull_(buffer);
      captured_->pulls.fetch_add(1);
      if (got == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(250));
        continue;
      }
      const std::lock_guard guard(captured_->lock);
      captured_->frames.insert(captured_->frames.end(), buffer.begin(),
                               buffer.begin() + static_cast<std::ptrdiff_t>(got));
    }
  }

  std::shared_ptr<CapturedAudio> captured_;
  SinkPace pace_ = SinkPace::asFastAsSupplied;
  bool byTestOpen_ = false;
  std::uint32_t rate_ = 0;
  travune::AudioPull pull_;
  std::atomic<bool> open_{false};
  std::atomic<bool> stop_{false};
  std::thread pump_;
};

}  // namespace vastrel::test
