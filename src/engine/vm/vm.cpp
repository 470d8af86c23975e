/*
 * Builds a Vm and forwards its operations: the constructor makes an Impl with platform and timing,
 * gives it the factory's backend, checks the key against that backend, then applies the video and
 * audio start options. Most other members read an Impl field or pass straight to the backend.
 * audio instead keeps rate and sink in the Impl, so switching on again reuses them.
 */
#include "engine/vm/vm.hpp"

#include <stdexcept>
#include <string>

#include "engine/vm/vm_impl.hpp"

namespace travune {

namespace {

// A key names one thing, never a directory or a path.
void checkName(std::string_view name, std::string_view subject) {
  const std::string quoted = "\"" + std::string(name) + "\"";
  // An empty name is not checked here; the constructor skips an empty key before calling this.
  if (name == "." || name == "..") {
    throw std::invalid_argument(std::string(subject) + " is " + quoted +
                                ", which names a directory rather than a thing in one");
  }
  // Each of '/', ':' and '\' counts as a separator, so "a:b" is refused as well as "a/b".
  if (name.find_first_of("/:\\") != std::string_view::npos) {
    throw std::invalid_argument(std::string(subject) + " " + quoted +
                                " contains a path separator — it is one name, not a path");
  }
}

}  // namespace

Vm::Vm(VMPlatform platform, BackendFactory factory, VmOptions options, EngineTiming timing) {
  if (!factory) {
    throw std::runtime_error("VMPlatform (" + std::to_string(static_cast<std::int32_t>(platform)) +
                             "): no backend built in v1 (only GameBoy / GameBoyColor / Snes)");
  }
  // Held in a local unique_ptr, so a throw from the factory or the null check frees the state
  // before impl_ is set.
  auto impl = std::make_unique<Impl>(platform, timing);
  impl->backend = factory(platform);
  if (!impl->backend) {
    throw std::runtime_error("Vm: the backend factory built no backend for VMPlatform (" +
                             std::to_string(static_cast<std::int32_t>(platform)) + ").");
  }
  impl_ = std::move(impl);
  // From here a throw leaves through the member's destructor: the state and
  // its backend go with it.
  if (!options.key.empty()) {
    checkName(options.key, "the machine's key");
    // keepsSaveData is asked of the backend, so this check can only run once the backend exists.
    if (!impl_->backend->keepsSaveData()) {
      throw std::logic_error(
          "Vm: this machine's core keeps nothing when the power goes off, so a key here would "
          "stand for nothing");
    }
    // The key is stored only after both checks pass, so a refused key never reaches the state.
    impl_->key = std::move(options.key);
  }
  if (options.video) impl_->backend->setVideoEnabled(true);
  // Empty options keep whatever rate and sink the Impl already holds.
  if (options.audio) audio(true, AudioOptions{});
}

Vm::Vm(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Vm::Vm(Vm&& other) noexcept = default;

Vm::~Vm() = default;

// Default options give no key, video or audio; if becomeAudioUnit throws, the local machine is
// destroyed with its backend.
Vm Vm::forAudioUnit(VMPlatform platform, BackendFactory factory, EngineTiming timing) {
  Vm machine(platform, std::move(factory), VmOptions{}, timing);
  machine.impl_->backend->becomeAudioUnit();
  return machine;
}

VMPlatform Vm::platform() const {
  return impl_->platform;
}

const EngineTiming& Vm::engineTiming() const {
  return impl_->timing;
}

std::string_view Vm::key() const {
  return impl_->key;
}

vm::VmBackend& Vm::backend() {
  return *impl_->backend;
}

void Vm::advanceClock(std::uint64_t cycles) {
  impl_->backend->advanceClock(cycles);
}

std::uint64_t Vm::runFor(std::uint64_t cycles) {
  return impl_->backend->runFor(cycles);
}

std::uint16_t Vm::sampleAt(std::uint8_t channel) {
  return impl_->backend->sampleAt(channel);
}

void Vm::audio(bool enabled, AudioOptions options) {
  // The zero check comes before any assignment, so a refused rate changes neither the remembered
  // rate nor the sink.
  if (options.rate && *options.rate == 0) throw std::invalid_argument("audio: the rate is zero");
  if (options.rate) impl_->audioRate = *options.rate;
  // An empty std::function tests false, so an absent sink keeps the remembered one.
  if (options.sink) impl_->sampleSink = std::move(options.sink);
  if (enabled) {
    impl_->backend->setAudioOutput(impl_->audioRate, impl_->sampleSink);
    impl_->audioOn = true;
  } else if (impl_->audioOn) {
    impl_->backend->setAudioOutput(impl_->audioRate, {});
    impl_->audioOn = false;
  }
}

}  // namespace travune
