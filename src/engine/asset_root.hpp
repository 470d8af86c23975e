#pragma once

#include <filesystem>

namespace travune {

// The directory against which every asset, routine source and driver image
// is read. Empty until first set, which makes asset paths relative to the
// working directory. Set on the main thread (EngineConfig::setActive), read
// from any thread: the audio production thread looks up driver images. So a
// read returns a copy, taken under a lock.
std::filesystem::path assetRoot();

// Replaces the asset root as given: no check, normalisation or resolution.
void setAssetRoot(std::filesystem::path root);

}  // namespace travune
