#pragma once

// Header-only: it implements the engine's AudioSink interface, and the
// test-support library is built without the engine.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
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

  std::vector<travune::AudioFrame> snapshot() {
    const std::lock_guard guard(lock);
    return frames;
  }
  std::size_t size() {
    const std::lock_guard guard(lock);
    return frames.size();
  }
};

// An audio sink without a sound card: while open, a thread of its own plays
// the device's part, pulling 256 frames at a time as fast as the producer
// supplies them (or, when paced, no faster than the open rate, as a device
// does), and records what it got.
class CapturingAudioSink final : public travune::AudioSink {
 public:
  explicit CapturingAudioSink(std::shared_ptr<CapturedAudio> captured, bool paced = false)
      : captured_(std::move(captured)), paced_(paced) {}
  ~CapturingAudioSink() override { close(); }

  void open(std::uint32_t sampleRate, std::uint32_t channels, travune::AudioPull pull) override {
    close();
    {
      const std::lock_guard guard(captured_->lock);
      captured_->rate = sampleRate;
      captured_->channels = channels;
      ++captured_->opens;
    }
    pull_ = std::move(pull);
    rate_ = sampleRate;
    open_.store(true);
    stop_.store(false);
    pump_ = std::thread([this] { pump(); });
  }

  void close() override {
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
      if (paced_ && rate_ != 0) {
        // No faster than the device would take the frames.
        std::this_thread::sleep_until(start +
                                      std::chrono::microseconds(pulled * 1'000'000 / rate_));
        pulled += buffer.size();
      }
      if (!open_.load()) captured_->pullsWhileClosed.fetch_add(1);
      const std::uint64_t got = pull_(buffer);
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
  bool paced_ = false;
  std::uint32_t rate_ = 0;
  travune::AudioPull pull_;
  std::atomic<bool> open_{false};
  std::atomic<bool> stop_{false};
  std::thread pump_;
};

}  // namespace vastrel::test
