#pragma once

// A stand-in for the hosted sound driver that plays nothing and writes down
// every command the game's sound system posts to it, for tests of the sound
// tick and of what reads the driver's status. Header-only: the test-support
// library is built without the game, and the tests that use this link it.

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/sound_system.hpp"

namespace vastrel::test {

// What the stand-in saw and what it answers; shared so a test can read and
// change it while the sound system owns the stand-in.
struct SoundDriverLog {
  // One line per posted command, in posting order: "slot 5 = 0x02",
  // "restart", "stop", "music 0xFF".
  std::vector<std::string> posts;
  // What readBack answers.
  systems::SoundDriverSlots published;

  // The posts since the last call, which starts a new frame.
  std::vector<std::string> take() { return std::exchange(posts, {}); }
};

class RecordingSoundDriver final : public systems::SoundDriverPort {
 public:
  explicit RecordingSoundDriver(std::shared_ptr<SoundDriverLog> log) : log_(std::move(log)) {}

  void writeSlot(std::uint32_t index, std::uint8_t value) override {
    log_->posts.push_back(fmt::format("slot {} = 0x{:02X}", index, value));
  }
  void restart() override { log_->posts.emplace_back("restart"); }
  void stop() override { log_->posts.emplace_back("stop"); }
  void playMusic(std::uint8_t value) override {
    log_->posts.push_back(fmt::format("music 0x{:02X}", value));
  }
  systems::SoundDriverSlots readBack() const override { return log_->published; }

 private:
  std::shared_ptr<SoundDriverLog> log_;
};

}  // namespace vastrel::test
