/*
 * Keeps the asset root in one function-local static created on first use, and has the getter and
 * the setter lock the same mutex, so a read never sees a half-written path.
 */
#include "engine/asset_root.hpp"

#include <mutex>
#include <utility>

namespace travune {

namespace {

struct SharedRoot {
  std::mutex lock;
  std::filesystem::path root;
};

SharedRoot& sharedRoot() {
  static SharedRoot shared;
  return shared;
}

}  // namespace

std::filesystem::path assetRoot() {
  SharedRoot& shared = sharedRoot();
  const std::lock_guard<std::mutex> hold(shared.lock);
  return shared.root;
}

void setAssetRoot(std::filesystem::path root) {
  SharedRoot& shared = sharedRoot();
  const std::lock_guard<std::mutex> hold(shared.lock);
  shared.root = std::move(root);
}

}  // namespace travune
