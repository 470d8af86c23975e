#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace vastrel {

// The environment variable that leaves the message box out of a fatal end:
// set to anything but an empty text or "0", the reason goes only to the log
// and to standard error. Test runs and other runs with nobody to close a
// box set it.
inline constexpr const char* kNoMessageBoxVariable = "VASTREL_NO_MESSAGE_BOX";

// Shows a text in a message box; returns once the box has been closed.
using MessageBoxShower = std::function<void(const std::string& title, const std::string& text)>;

// How the program tells the player why it cannot go on, where a player who
// started it from a terminal or a desktop launcher will see it: the reason,
// then where the log is, on a stream (the program's standard error) and,
// when a shower is given, in a message box titled "Vastrel". The reason is
// already in the log; this says it where the player looks.
class FatalErrorReport {
 public:
  // `logFile` is the log's path, or nothing when the program logs to the
  // console. The stream must outlive the report.
  FatalErrorReport(std::ostream& stream, MessageBoxShower showBox,
                   std::optional<std::filesystem::path> logFile);

  void operator()(std::string_view reason) const;

  // The text told: the reason, then "Details are in the log: " and the
  // log's path when there is a log file.
  std::string text(std::string_view reason) const;

 private:
  std::ostream& stream_;
  MessageBoxShower showBox_;
  std::optional<std::filesystem::path> logFile_;
};

// The shower a fatal end uses, given the value of VASTREL_NO_MESSAGE_BOX
// (null when it is not set): none when the value asks for no box, else
// showSdlMessageBox.
MessageBoxShower messageBoxShower(const char* noMessageBox);

// SDL's simple error message box. Where no video driver can show one,
// nothing is shown and the reason is logged at info level.
void showSdlMessageBox(const std::string& title, const std::string& text);

}  // namespace vastrel
