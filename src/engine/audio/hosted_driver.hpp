#pragma once

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/audio/audio_registry.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/driver_registration.hpp"

namespace travune {

// The owner's handle on a driver hosted on an audio system, typed by the
// driver's slot record `S` (a struct of optional members, one per slot). It
// turns engaged members into slot writes and published values back into a
// record. It must not outlive its audio system, and is used on the owner's
// thread only.
template <class S>
class HostedDriver {
 public:
  HostedDriver(AudioSystem& audio, AudioId id, const DriverRegistration& registration)
      : audio_(&audio),
        id_(id),
        slots_(registration.slots),
        accessors_(registration.accessors),
        hasInit_(registration.init.has_value()),
        hasStop_(registration.verbs.stop.has_value()) {}

  AudioId id() const { return id_; }

  // Posts a slot write for every engaged member, in slot order. Throws
  // std::logic_error, posting nothing, when a read-only slot is engaged.
  void slots(const S& values) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (accessors_[i].read(&values, value) && slots_[i].direction == SlotDirection::ReadOnly) {
        throw std::logic_error("HostedDriver::slots: a Read-only slot cannot be written");
      }
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (accessors_[i].read(&values, value)) {
        audio_->writeDriverSlot(id_, static_cast<std::uint32_t>(i), value);
      }
    }
  }

  // The published values of every slot that is read back (all but the
  // write-only ones), as far as the published list reaches.
  S readBack() const {
    S values{};
    const std::vector<std::uint64_t> published = audio_->readDriverSlots(id_);
    for (std::size_t i = 0; i < slots_.size() && i < published.size(); ++i) {
      if (slots_[i].direction != SlotDirection::WriteOnly) {
        accessors_[i].write(&values, published[i]);
      }
    }
    return values;
  }

  // Performs the init gesture again.
  void restart() {
    if (!hasInit_) {
      throw std::logic_error(
          "HostedDriver::restart: this driver declares no init gesture to perform again");
    }
    audio_->restartDriver(id_);
  }

  void stop() {
    if (!hasStop_) {
      throw std::logic_error("HostedDriver::stop: this driver declares no stop verb");
    }
    audio_->stopDriver(id_);
  }

  // The Music play verb with `argument`.
  void playMusic(std::uint64_t argument) { audio_->playDriverVerb(id_, 0, argument); }

 private:
  AudioSystem* audio_;
  AudioId id_;
  std::vector<SlotDecl> slots_;
  std::vector<SlotAccessors> accessors_;
  bool hasInit_;
  bool hasStop_;
};

template <class S>
HostedDriver<S> AudioSystem::host(AudioId id) {
  if (id >= AudioRegistry::instance().size() || !AudioRegistry::at(id).driver) {
    throw std::invalid_argument(
        "AudioSystem::host: this AudioId is not a hosted-driver registration (uploadDriver / "
        "registerDriver)");
  }
  const DriverRegistration& registration = *AudioRegistry::at(id).driver;
  HostedDriver<S> handle(*this, id, registration);
  hostResident(id, registration.slots.size());
  return handle;
}

}  // namespace travune
