// The renderer of PCM systems: every voice plays a decoded clip, mixed
// straight into the main ring on the production thread.

#include <algorithm>

#include "engine/audio/audio_registry.hpp"
#include "engine/audio/audio_system_impl.hpp"
#include "engine/audio/frame_math.hpp"

namespace travune {

// Mixes one frame per pass until the main ring reaches the fill target. It keeps going past the
// target while any voice is finishing, so fades run to the end in this call. A refused push ends
// the loop early.
void AudioSystem::Impl::renderPcm() {
  if (voices.empty()) {
    updateActive();
    return;
  }
  const AudioLevels& levels = AudioLevels::instance();
  for (;;) {
    const bool anyFinishing = std::any_of(voices.begin(), voices.end(),
                                          [](const auto& voice) { return voice->finishing; });
    if (mainRing.fill() >= quantities.fillTarget && !anyFinishing) {
      break;
    }
    // A clip that has ended holds its last frame and fades out.
    for (const std::unique_ptr<Voice>& voice : voices) {
      // A voice with no clip counts as length 0, so it starts finishing at once with a silent held
      // frame.
      const std::uint64_t length = voice->clip ? voice->clip->size() : 0;
      if (!voice->finishing && voice->clipPosition >= length) {
        voice->heldFrame = length != 0 ? voice->clip->back() : AudioFrame{};
        voice->beginFinishing(quantities.fadeFrames);
      }
    }

    // The sums are 32-bit so several voices can exceed the sample range before clampSample limits
    // the total.
    std::int32_t left = 0;
    std::int32_t right = 0;
    for (const std::unique_ptr<Voice>& voice : voices) {
      // Voices whose fade has run out add nothing and are erased after the loop.
      if (voice->finishing && voice->fadeRemaining == 0) continue;
      const std::uint64_t length = voice->clip ? voice->clip->size() : 0;
      AudioFrame frame =
          voice->clipPosition < length ? (*voice->clip)[voice->clipPosition] : voice->heldFrame;
      frame = frames::scaled(frame, levels.levelFor(voice->category));
      // At fadeRemaining equal to fadeLength the frame keeps its scaled level.
      if (voice->finishing && voice->fadeRemaining < voice->fadeLength) {
        frame = frames::faded(frame, voice->fadeRemaining, voice->fadeLength);
      }
      left += frame.left;
      right += frame.right;
    }
    if (!mainRing.push({frames::clampSample(left), frames::clampSample(right)})) {
      break;  // full: the frame is not kept
    }
    // Positions and fades advance only after a push succeeds, so a refused frame is mixed again on
    // the next call.
    for (const std::unique_ptr<Voice>& voice : voices) {
      const std::uint64_t length = voice->clip ? voice->clip->size() : 0;
      if (voice->clipPosition < length) ++voice->clipPosition;
      if (voice->finishing && voice->fadeRemaining > 0) --voice->fadeRemaining;
    }
  }
  std::erase_if(voices, [](const std::unique_ptr<Voice>& voice) {
    return voice->finishing && voice->fadeRemaining == 0;
  });
  updateActive();
}

}  // namespace travune
