/*
 * Holds one process-wide PCM decoder behind a mutex. setPcmDecoder replaces it, and pcmDecoder
 * returns a copy, so callers run the decoder outside the lock.
 */
#include "engine/audio/pcm_decoder.hpp"

#include <mutex>
#include <utility>

namespace travune {

namespace {

struct DecoderHook {
  std::mutex lock;
  PcmDecoder decoder;
};

DecoderHook& hook() {
  // A function-local static, created on first use by either call.
  static DecoderHook state;
  return state;
}

}  // namespace

void setPcmDecoder(PcmDecoder decoder) {
  DecoderHook& state = hook();
  const std::lock_guard guard(state.lock);
  state.decoder = std::move(decoder);
}

PcmDecoder pcmDecoder() {
  DecoderHook& state = hook();
  const std::lock_guard guard(state.lock);
  return state.decoder;
}

}  // namespace travune
