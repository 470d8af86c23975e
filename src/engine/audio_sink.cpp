/*
 * Plays engine audio through SDL3's default playback device. open builds a signed 16-bit
 * little-endian stereo device stream whose callback runs on SDL's audio thread and receives the
 * sink as userdata. streamCallback hands the stored pull function to feed, which turns the
 * requested byte count into frames and fills the stream chunk by chunk. close destroys the stream
 * before it drops the pull function, and the destructor calls close.
 */
#include "engine/audio_sink.hpp"

#include <SDL3/SDL_hints.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/sdl_error.hpp"

namespace travune {

namespace {

constexpr std::size_t kChunkFrames = 512;

}  // namespace

SdlAudioSink::~SdlAudioSink() {
  close();
}

void SdlAudioSink::open(std::uint32_t sampleRate, std::uint32_t channels, AudioPull pull) {
  // The callback hands SDL whole 4-byte stereo frames; any other layout
  // would be played as noise.
  if (channels != 2) {
    throw std::invalid_argument(
        "SdlAudioSink::open: the sink plays stereo frames of two 16-bit samples, so the channel "
        "count must be 2 (got " +
        std::to_string(channels) + ")");
  }

  // Closing first stops the previous stream's callback before pull_ is replaced, so no callback
  // can run while pull_ changes.
  close();
  pull_ = std::move(pull);

  // The hint must be set before the device is opened to affect its buffer size.
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES, "256");
  const SDL_AudioSpec spec{SDL_AUDIO_S16LE, static_cast<int>(channels),
                           static_cast<int>(std::min<std::uint32_t>(sampleRate, INT32_MAX))};
  SDL_AudioStream* stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec,
                                                      &SdlAudioSink::streamCallback, this);
  if (stream == nullptr) {
    // On failure the new pull is dropped too, which leaves the sink closed before the error is
    // thrown.
    pull_ = nullptr;
    throwSdlError("SDL_OpenAudioDeviceStream failed");
  }
  stream_ = stream;
  SDL_ResumeAudioStreamDevice(stream_);
}

void SdlAudioSink::close() {
  // Destroying the stream first guarantees SDL has stopped calling back
  // before the callback goes away.
  if (stream_ != nullptr) {
    SDL_DestroyAudioStream(stream_);
    stream_ = nullptr;
  }
  pull_ = nullptr;
}

void SdlAudioSink::streamCallback(void* userdata, SDL_AudioStream* stream, int additionalAmount,
                                  int /*totalAmount*/) {
  const auto* sink = static_cast<const SdlAudioSink*>(userdata);
  if (additionalAmount > 0 && sink->pull_) {
    feed(sink->pull_, stream, additionalAmount);
  }
}

void SdlAudioSink::feed(const AudioPull& pull, SDL_AudioStream* stream, int additionalBytes) {
  std::array<AudioFrame, kChunkFrames> buffer{};
  // Four bytes make one frame, and a partial frame is dropped: 2050 bytes give 512 frames.
  std::size_t frames = additionalBytes > 0 ? static_cast<std::size_t>(additionalBytes) / 4 : 0;
  while (frames > 0) {
    const std::size_t count = std::min(frames, kChunkFrames);
    const std::span<AudioFrame> chunk(buffer.data(), count);
    // A pull that reports more frames than it was given is capped at the chunk size, so the fill
    // below never starts past the end.
    const auto got = static_cast<std::size_t>(std::min<std::uint64_t>(pull(chunk), count));
    std::fill(chunk.begin() + static_cast<std::ptrdiff_t>(got), chunk.end(), AudioFrame{});
    SDL_PutAudioStreamData(stream, buffer.data(), static_cast<int>(count * sizeof(AudioFrame)));
    frames -= count;
  }
}

}  // namespace travune
