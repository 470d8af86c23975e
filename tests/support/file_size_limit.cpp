/*
 * Runs a callback in a forked child under an RLIMIT_FSIZE cap and sends its returned string back
 * through a pipe. The child reports failure only through its exit status, which the parent maps to
 * exceptions after draining the pipe and reaping the child.
 */
#include "support/file_size_limit.hpp"

#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace vastrel::test {

namespace {

// Exit statuses of the child besides 0.
constexpr int kLimitRefused = 2;
constexpr int kBodyThrew = 3;
constexpr int kReportLost = 4;

// A pipe write may take fewer bytes than asked, so this loops; an interrupted write is retried,
// and any other failure or zero-byte write gives false.
bool writeAll(int descriptor, std::string const& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(descriptor, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

[[noreturn]] void runChild(int report, std::uint64_t limitBytes,
                           std::function<std::string()> const& body) {
  ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
  const rlimit limit{limitBytes, limitBytes};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(kLimitRefused);
  std::string text;
  // A throwing body exits with its own status, so the parent can tell it from a lost report.
  try {
    text = body();
  } catch (...) {
    ::_exit(kBodyThrew);
  }
  ::_exit(writeAll(report, text) ? 0 : kReportLost);
}

}  // namespace

std::string runWithFileSizeLimit(std::uint64_t limitBytes,
                                 std::function<std::string()> const& body) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("runWithFileSizeLimit: pipe failed");
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    throw std::runtime_error("runWithFileSizeLimit: fork failed");
  }
  if (child == 0) {
    ::close(pipeEnds[0]);
    runChild(pipeEnds[1], limitBytes, body);
  }
  ::close(pipeEnds[1]);
  std::string text;
  char chunk[4096];
  // End of file comes only when every write end is closed, which is why the parent closed its own
  // copy first.
  for (;;) {
    const ssize_t got = ::read(pipeEnds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("runWithFileSizeLimit: waitpid failed");
  }
  if (WIFSIGNALED(status)) {
    throw std::runtime_error("runWithFileSizeLimit: the child was killed by signal " +
                             std::to_string(WTERMSIG(status)));
  }
  // Statuses 2 and 3 have their own messages; 4 and any unknown status both read as a lost report.
  switch (WEXITSTATUS(status)) {
    case 0:
      return text;
    case kLimitRefused:
      throw std::runtime_error("runWithFileSizeLimit: the file-size limit could not be set");
    case kBodyThrew:
      throw std::runtime_error("runWithFileSizeLimit: the body threw in the child");
    default:
      throw std::runtime_error("runWithFileSizeLimit: the child's report was lost");
  }
}

}  // namespace vastrel::test
