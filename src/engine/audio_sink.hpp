#pragma once

#include <SDL3/SDL_audio.h>

#include <cstdint>
#include <functional>
#include <span>

namespace travune {

// One stereo frame: two signed 16-bit samples, left then right.
struct AudioFrame {
  std::int16_t left = 0;
  std::int16_t right = 0;

  friend bool operator==(const AudioFrame&, const AudioFrame&) = default;
};
static_assert(sizeof(AudioFrame) == 4, "an AudioFrame is exactly one 4-byte stereo sample pair");

// Writes up to span.size() frames at the start of the span and returns how
// many it wrote; fewer than asked (even 0) is fine and is played as silence.
// Runs on the audio device's thread: it must not block on its producer.
using AudioPull = std::function<std::uint64_t(std::span<AudioFrame>)>;

// The engine's connection to the sound card. It mixes and buffers nothing:
// whenever the device wants sound, the sink asks the pull callback.
class AudioSink {
 public:
  virtual ~AudioSink() = default;

  // Starts playback at `sampleRate` with `channels` channels, pulling from
  // `pull`. Opening an open sink closes it first. Throws on failure and is
  // then closed.
  virtual void open(std::uint32_t sampleRate, std::uint32_t channels, AudioPull pull) = 0;

  // Stops playback; once it returns the pull callback is never called again
  // and has been released. Safe when already closed.
  virtual void close() = 0;
};

// The sink on SDL's default playback device, with 256-frame device buffers
// to keep latency low.
class SdlAudioSink final : public AudioSink {
 public:
  SdlAudioSink() = default;
  ~SdlAudioSink() override;
  SdlAudioSink(const SdlAudioSink&) = delete;
  SdlAudioSink& operator=(const SdlAudioSink&) = delete;

  // Throws std::invalid_argument, leaving the sink as it was, for a channel
  // count other than 2 (the frames are stereo), and std::runtime_error
  // "SDL_OpenAudioDeviceStream failed: " + SDL's error when SDL refuses.
  void open(std::uint32_t sampleRate, std::uint32_t channels, AudioPull pull) override;
  void close() override;

  // The stream callback SDL runs on its audio thread; `userdata` is the sink.
  static void SDLCALL streamCallback(void* userdata, SDL_AudioStream* stream, int additionalAmount,
                                     int totalAmount);

  // What the callback does: asks `pull` for `additionalBytes` / 4 frames,
  // 512 at a time through a stack buffer, pads short pulls with silence and
  // puts every frame into `stream`. Allocates nothing and never waits.
  static void feed(const AudioPull& pull, SDL_AudioStream* stream, int additionalBytes);

 private:
  SDL_AudioStream* stream_ = nullptr;
  AudioPull pull_;
};

}  // namespace travune
