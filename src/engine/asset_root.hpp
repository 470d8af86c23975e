#pragma once

#include <filesystem>

namespace travune {

// The directory against which every asset, routine source and driver image
// is read. Empty until first set, which makes asset paths relative to the
// working directory. Set on the main thread during start-up only; read
// freely afterwards.
const std::filesystem::path& assetRoot();

// Replaces the asset root as given: no check, normalisation or resolution.
void setAssetRoot(std::filesystem::path root);

}  // namespace travune
