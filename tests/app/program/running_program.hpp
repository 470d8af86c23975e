#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace vastrel::test {

// The built program started as a child process, with the test's
// environment changed by `overrides` (a value of nullopt removes the
// variable) and no arguments, its standard error written to `errorFile`.
// Killed and reaped on destruction if it is still running.
class RunningProgram {
 public:
  using Environment = std::map<std::string, std::optional<std::string>>;

  RunningProgram(const std::filesystem::path& program, const Environment& overrides,
                 std::filesystem::path errorFile)
      : errorFile_(std::move(errorFile)) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      const std::size_t equals = text.find('=');
      if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : overrides) {
      if (value) {
        variables[name] = *value;
      } else {
        variables.erase(name);
      }
    }
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables) texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : texts) envp.push_back(text.data());
    envp.push_back(nullptr);

    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int error = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
      throw std::runtime_error("RunningProgram: cannot start " + path + ": " +
                               std::strerror(error));
    }
  }

  ~RunningProgram() {
    if (!status_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }

  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t pid() const { return pid_; }

  // Whether the program catches the signal yet: SDL turns SIGTERM into a
  // quit request once its event subsystem is up, and until then the signal
  // would kill the program outright.
  bool catches(int signal) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigCgt:", 0) == 0) {
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1) & 1u) != 0;
      }
    }
    return false;
  }

  // What the program wrote to its standard error so far.
  std::string errorOutput() const {
    std::ifstream in(errorFile_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Waits until `done` holds or the program has ended, checking every few
  // milliseconds; whether it holds. The limit is a bound that only a hang
  // reaches, not a time the test expects to take.
  template <typename Predicate>
  bool waitFor(Predicate done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      if (poll()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void signal(int number) const { ::kill(pid_, number); }

  // The exit status once the program has exited by itself within the limit;
  // nothing when it is still running or was ended by a signal.
  std::optional<int> exitStatus(std::chrono::milliseconds limit) {
    waitFor([] { return false; }, limit);
    if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }

  // How the program ended, in words, with its standard error, for failure
  // messages.
  std::string describe() const { return ending() + "; standard error:\n" + errorOutput(); }

  // How the program ended, in words.
  std::string ending() const {
    if (!status_) return "still running";
    if (WIFEXITED(*status_)) return "exited with status " + std::to_string(WEXITSTATUS(*status_));
    if (WIFSIGNALED(*status_)) return "killed by signal " + std::to_string(WTERMSIG(*status_));
    return "ended in an unknown way";
  }

 private:
  // True once the program has ended (its status then kept).
  bool poll() {
    if (status_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      return true;
    }
    return false;
  }

  std::filesystem::path errorFile_;
  pid_t pid_ = 0;
  std::optional<int> status_;
};

}  // namespace vastrel::test
