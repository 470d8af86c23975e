#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vastrel::test {

// Runs `body` in a forked child process in which no file can grow past
// `limitBytes`: a write beyond it fails with EFBIG, as one on a full disk
// fails with ENOSPC, and this works whoever runs the tests (a read-only
// folder does not stop root). Returns the text the body returned, for the
// test to check in its own process (an assertion inside the child would not
// reach the test). Throws std::runtime_error when the limit cannot be set or
// the child does not finish normally. The child shares the parent's memory
// at the fork and ends with _exit, so it runs no destructors of the parent's
// objects.
std::string runWithFileSizeLimit(std::uint64_t limitBytes,
                                 std::function<std::string()> const& body);

}  // namespace vastrel::test
