/*
 * Tells the player a fatal reason. The text is built once, with trailing newlines dropped and the
 * log path appended when a log file exists. It is then written and flushed to the stream and, when
 * a shower is set, shown in a box.
 */
#include "app/fatal_error.hpp"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_messagebox.h>
#include <spdlog/spdlog.h>

#include <utility>

namespace vastrel {

namespace {

constexpr const char* kBoxTitle = "Vastrel";

}  // namespace

FatalErrorReport::FatalErrorReport(std::ostream& stream, MessageBoxShower showBox,
                                   std::optional<std::filesystem::path> logFile)
    : stream_(stream), showBox_(std::move(showBox)), logFile_(std::move(logFile)) {}

void FatalErrorReport::operator()(std::string_view reason) const {
  const std::string told = text(reason);
  // The stream is flushed before the box opens, so it already holds the reason while the box waits
  // to be closed.
  stream_ << told << '\n' << std::flush;
  if (showBox_) {
    showBox_(kBoxTitle, told);
  }
}

std::string FatalErrorReport::text(std::string_view reason) const {
  std::string told(reason);
  // A report may end its last line itself; the log's line follows one gap.
  while (!told.empty() && told.back() == '\n') {
    told.pop_back();
  }
  if (logFile_) {
    told += "\n\nDetails are in the log: " + logFile_->string();
  }
  return told;
}

MessageBoxShower messageBoxShower(const char* noMessageBox) {
  const std::string_view value = noMessageBox != nullptr ? noMessageBox : "";
  // A null value reads as empty, so an unset variable or "0" keeps the message box, and anything
  // else drops it.
  if (!value.empty() && value != "0") {
    return {};
  }
  return showSdlMessageBox;
}

void showSdlMessageBox(const std::string& title, const std::string& text) {
  if (!SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr)) {
    spdlog::info("The message box could not be shown: {}", SDL_GetError());
  }
}

}  // namespace vastrel
