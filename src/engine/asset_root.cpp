#include "engine/asset_root.hpp"

#include <utility>

namespace travune {

namespace {

std::filesystem::path& rootPath() {
  static std::filesystem::path root;
  return root;
}

}  // namespace

const std::filesystem::path& assetRoot() {
  return rootPath();
}

void setAssetRoot(std::filesystem::path root) {
  rootPath() = std::move(root);
}

}  // namespace travune
