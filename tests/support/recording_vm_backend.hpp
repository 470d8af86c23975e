#pragma once

// A machine backend that runs nothing and writes down every call it gets, for
// tests of the code above the backend interface (the machine facade, routine
// calls, resident drivers, runners). Header-only: the test-support library
// is built without the engine, and the tests that use this link the engine.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio_sink.hpp"
#include "engine/vm/vm.hpp"

namespace vastrel::test {

// One writeRegionEntry call with its bytes.
struct RegionWrite {
  std::uint32_t address = 0;
  std::uint32_t index = 0;
  std::vector<std::uint8_t> bytes;
};

// What the fake records, readable after the machine that owns the fake is
// gone: the test keeps the log, the fake only appends to it. A test whose
// machine runs on a thread of its own reads it through the locked copies.
struct BackendLog {
  // One line per call: the operation's name and its arguments, for example
  // "setAudioOutput(44100, sink)" or "advanceClock(70224)".
  std::vector<std::string> calls;
  std::vector<RegionWrite> regionWrites;
  // The last sink handed to setAudioOutput (empty when none was).
  std::function<void(std::int16_t, std::int16_t)> audioSink;
  bool destroyed = false;
  // Guards every field while a machine runs on another thread.
  mutable std::mutex lock;

  std::vector<std::string> callsCopy() const {
    const std::lock_guard guard(lock);
    return calls;
  }
  std::vector<RegionWrite> regionWritesCopy() const {
    const std::lock_guard guard(lock);
    return regionWrites;
  }
};

// Answers the fake gives; each defaults to the plain answer.
struct BackendAnswers {
  bool keepsSaveData = true;
  // When set, becomeAudioUnit succeeds instead of refusing.
  bool isAudioUnit = false;
  std::uint64_t runForResult = 0;
  std::uint64_t callResidentResult = 0;
  std::uint64_t readValueResult = 0;
  std::uint64_t readRegisterResult = 0;
  std::uint8_t registerWidth = 1;
  bool classifyPlace = true;
  // Bytes readRegionEntry fills the destination with (repeated).
  std::uint8_t fillByte = 0;
  // The machine's clock; none by default.
  std::optional<travune::vm::BackendTiming> timing;
  // runFor reports the cycles it was asked for instead of runForResult.
  bool runForRequested = false;
  // Frames handed to the audio sink by every runFor and advanceClock, so a
  // machine on a runner is held back by the rings it fills.
  std::uint32_t framesPerRun = 0;
  travune::AudioFrame frame{};
  // When set, answer readRegionEntry and sampleAt (they may run on the
  // machine's runner thread).
  std::function<void(std::uint32_t address, std::span<std::uint8_t> destination)> readRegion;
  std::function<std::uint16_t(std::uint8_t channel)> sampleAt;
  // readRegionEntry and writeRegionEntry refuse with std::out_of_range.
  bool refuseRegions = false;
};

class RecordingVmBackend final : public travune::vm::VmBackend {
 public:
  RecordingVmBackend(std::shared_ptr<BackendLog> log, BackendAnswers answers = {})
      : log_(std::move(log)), answers_(answers) {}
  ~RecordingVmBackend() override {
    const std::lock_guard guard(log_->lock);
    log_->destroyed = true;
  }

  // A factory that builds a fake writing into `log`.
  static travune::BackendFactory factory(std::shared_ptr<BackendLog> log,
                                         BackendAnswers answers = {}) {
    return [log, answers](travune::VMPlatform platform) {
      {
        const std::lock_guard guard(log->lock);
        log->calls.push_back("factory(" + std::to_string(static_cast<std::uint32_t>(platform)) +
                             ")");
      }
      return std::make_unique<RecordingVmBackend>(log, answers);
    };
  }

  void reset() override { note("reset()"); }
  void becomeAudioUnit() override {
    note("becomeAudioUnit()");
    if (!answers_.isAudioUnit) throw std::logic_error("this core's audio is not a unit of its own");
  }
  std::uint16_t sampleAt(std::uint8_t channel) override {
    note("sampleAt(" + std::to_string(channel) + ")");
    if (answers_.sampleAt) return answers_.sampleAt(channel);
    return static_cast<std::uint16_t>(1000 + channel);
  }
  void advanceClock(std::uint64_t cycles) override {
    note("advanceClock(" + std::to_string(cycles) + ")");
    play();
  }
  std::optional<travune::vm::BackendTiming> timing() const override { return answers_.timing; }
  std::uint16_t placeRoutine(std::span<const std::uint8_t> bytes,
                             std::optional<std::uint32_t> address) override {
    note("placeRoutine(" + std::to_string(bytes.size()) + ", " + optional(address) + ")");
    return static_cast<std::uint16_t>(address.value_or(0x0160));
  }
  std::span<const std::uint8_t> hostCartridge(std::span<const std::uint8_t> image) override {
    note("hostCartridge(" + std::to_string(image.size()) + ")");
    return image;
  }
  void bootHostedRom() override { note("bootHostedRom()"); }
  travune::vm::AssembledRoutine assembleRoutine(std::string_view source) override {
    note("assembleRoutine(" + std::string(source) + ")");
    return {};
  }
  std::uint8_t registerWidth(std::uint16_t id) const override {
    note("registerWidth(" + std::to_string(id) + ")");
    return answers_.registerWidth;
  }
  bool classifyPlace(const travune::vm::Place& place) const override {
    note("classifyPlace(" + place_(place) + ")");
    return answers_.classifyPlace;
  }
  void readRegionEntry(const travune::vm::Place& place, std::uint32_t index,
                       std::span<std::uint8_t> destination) override {
    note("readRegionEntry(" + place_(place) + ", " + std::to_string(index) + ", " +
         std::to_string(destination.size()) + ")");
    if (answers_.refuseRegions) throw std::out_of_range("readRegionEntry: refused by the fake");
    if (answers_.readRegion) {
      answers_.readRegion(place.address + index * place.entrySize, destination);
      return;
    }
    for (auto& byte : destination) byte = answers_.fillByte;
  }
  void writeRegionEntry(const travune::vm::Place& place, std::uint32_t index,
                        std::span<const std::uint8_t> source) override {
    note("writeRegionEntry(" + place_(place) + ", " + std::to_string(index) + ", " +
         std::to_string(source.size()) + ")");
    if (answers_.refuseRegions) throw std::out_of_range("writeRegionEntry: refused by the fake");
    const std::lock_guard guard(log_->lock);
    log_->regionWrites.push_back(
        {place.address, index, std::vector<std::uint8_t>(source.begin(), source.end())});
  }
  void beginCall(std::uint32_t entry) override { note("beginCall(" + std::to_string(entry) + ")"); }
  void setCallRegister(std::uint16_t id, std::uint64_t value, std::uint32_t width) override {
    note("setCallRegister(" + std::to_string(id) + ", " + std::to_string(value) + ", " +
         std::to_string(width) + ")");
  }
  void writeValue(std::uint32_t address, std::uint64_t value, std::uint32_t width) override {
    note("writeValue(" + std::to_string(address) + ", " + std::to_string(value) + ", " +
         std::to_string(width) + ")");
  }
  std::uint64_t runCall() override {
    note("runCall()");
    return 0;
  }
  std::uint64_t readRegister(std::uint16_t id) override {
    note("readRegister(" + std::to_string(id) + ")");
    return answers_.readRegisterResult;
  }
  std::uint64_t readValue(std::uint32_t address, std::uint32_t width) override {
    note("readValue(" + std::to_string(address) + ", " + std::to_string(width) + ")");
    return answers_.readValueResult;
  }
  void setAudioOutput(std::uint32_t sampleRate, AudioSampleSink sink) override {
    note("setAudioOutput(" + std::to_string(sampleRate) + ", " + (sink ? "sink" : "no sink") + ")");
    sink_ = sink;
    const std::lock_guard guard(log_->lock);
    log_->audioSink = std::move(sink);
  }
  void startAt(std::uint16_t entry) override { note("startAt(" + std::to_string(entry) + ")"); }
  std::uint64_t runFor(std::uint64_t cycles) override {
    note("runFor(" + std::to_string(cycles) + ")");
    play();
    return answers_.runForRequested ? cycles : answers_.runForResult;
  }
  bool hasButtons() const override { return true; }
  void setButtons(std::uint8_t mask) override { note("setButtons(" + std::to_string(mask) + ")"); }
  void configureResidentImage(std::span<const travune::vm::ResidentImagePart> parts,
                              std::uint16_t mapper, std::uint32_t stackTop) override {
    note("configureResidentImage(" + std::to_string(parts.size()) + ", " + std::to_string(mapper) +
         ", " + std::to_string(stackTop) + ")");
  }
  std::uint64_t callResident(std::uint16_t entry,
                             std::span<const travune::vm::RegisterValue> values,
                             std::uint64_t cycleBudget) override {
    std::string text = "callResident(" + std::to_string(entry) + ", [";
    for (const auto& value : values) {
      text += std::to_string(value.id) + "=" + std::to_string(value.value) + " ";
    }
    note(text + "], " + std::to_string(cycleBudget) + ")");
    return answers_.callResidentResult;
  }
  void callInContext(std::uint32_t entry, std::span<const travune::vm::RegisterValue>, bool,
                     std::uint64_t, const std::function<void()>& completion) override {
    note("callInContext(" + std::to_string(entry) + ")");
    if (completion) completion();
  }
  void setEscapeSink(EscapeSink sink) override {
    note(std::string("setEscapeSink(") + (sink ? "sink" : "no sink") + ")");
  }
  void addEscape(std::uint32_t address, bool) override {
    note("addEscape(" + std::to_string(address) + ")");
  }
  void removeEscape(std::uint32_t address) override {
    note("removeEscape(" + std::to_string(address) + ")");
  }
  void setRegister(std::uint16_t id, std::uint64_t value) override {
    note("setRegister(" + std::to_string(id) + ", " + std::to_string(value) + ")");
  }
  void setWatchSink(WatchSink sink) override {
    note(std::string("setWatchSink(") + (sink ? "sink" : "no sink") + ")");
  }
  void addWatch(const travune::vm::Place& place, bool, bool) override {
    note("addWatch(" + place_(place) + ")");
  }
  void removeWatch(const travune::vm::Place& place, bool, bool) override {
    note("removeWatch(" + place_(place) + ")");
  }
  void setFrameSink(FrameSink sink) override {
    note(std::string("setFrameSink(") + (sink ? "sink" : "no sink") + ")");
  }
  void setVideoEnabled(bool on) override {
    note(std::string("setVideoEnabled(") + (on ? "true" : "false") + ")");
  }
  bool keepsSaveData() const override {
    note("keepsSaveData()");
    return answers_.keepsSaveData;
  }
  std::uint64_t saveDataSize() const override { return 0; }
  std::vector<std::uint8_t> readSaveData() override { return {}; }
  void writeSaveData(std::span<const std::uint8_t>) override { note("writeSaveData()"); }
  std::string_view saveExtension() const override { return "sav"; }
  bool saveDataChanged() override { return false; }
  bool hasSaveStates() const override { return false; }
  std::vector<std::uint8_t> saveState() override { return {}; }
  bool loadState(std::span<const std::uint8_t>) override { return false; }

 private:
  void note(std::string call) const {
    const std::lock_guard guard(log_->lock);
    log_->calls.push_back(std::move(call));
  }
  void play() {
    if (!sink_) return;
    for (std::uint32_t i = 0; i < answers_.framesPerRun; ++i) {
      sink_(answers_.frame.left, answers_.frame.right);
    }
  }
  static std::string optional(std::optional<std::uint32_t> value) {
    return value ? std::to_string(*value) : "none";
  }
  static std::string place_(const travune::vm::Place& place) {
    return "{" + std::to_string(place.address) + ", " + std::to_string(place.entrySize) + ", " +
           std::to_string(place.entryCount) + "}";
  }

  std::shared_ptr<BackendLog> log_;
  BackendAnswers answers_;
  AudioSampleSink sink_;
};

}  // namespace vastrel::test
