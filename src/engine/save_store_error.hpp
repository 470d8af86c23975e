#pragma once

#include <stdexcept>

namespace travune {

// A save document that cannot be used, or no per-user data directory. The
// record loaders catch this one type, log it and keep their defaults.
class SaveStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace travune
