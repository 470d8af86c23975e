#include "support/fresh_name.hpp"

#include <atomic>
#include <cstdint>

namespace vastrel::test {

std::string freshName(std::string_view name) {
  static std::atomic<std::uint64_t> count{0};
  const std::string tag = "-" + std::to_string(count.fetch_add(1) + 1);
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  // A dot that starts the last component ("dir/.hidden") is not an extension.
  const bool extension = dot != std::string_view::npos && dot != 0 &&
                         (slash == std::string_view::npos || dot > slash + 1);
  const std::size_t at = extension ? dot : name.size();
  return std::string(name.substr(0, at)) + tag + std::string(name.substr(at));
}

}  // namespace vastrel::test
