/*
 * Opens SDL's open-file dialog for the ROM and blocks until it answers. chooseRomFile starts SDL
 * video, fills a property set with the title and filters, shows the dialog with a RomDialogState
 * from its own frame as userdata, and pumps events until onRomDialogDone raises the done flag. The
 * chooser then reads the outcome under the state's mutex.
 */
#include "app/rom_chooser.hpp"

#include <SDL3/SDL_dialog.h>
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_events.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_timer.h>
#include <spdlog/spdlog.h>

#include <array>

namespace vastrel {

namespace {

// Passed to SDL by pointer; as a namespace-scope constant it outlives every dialog.
constexpr std::array<SDL_DialogFileFilter, 2> kRomFilters{{
    {"Game Boy ROM", "gb"},
    {"All files", "*"},
}};

constexpr const char* kDialogTitle = "Locate your Game Boy Nemlor ROM";

// The property set of one dialog, destroyed when the chooser is done
// waiting for it.
class DialogProperties {
 public:
  DialogProperties() : id_(SDL_CreateProperties()) {}
  ~DialogProperties() {
    // Zero is what creation returns on failure, and then there is nothing to destroy.
    if (id_ != 0) {
      SDL_DestroyProperties(id_);
    }
  }
  DialogProperties(const DialogProperties&) = delete;
  DialogProperties& operator=(const DialogProperties&) = delete;

  SDL_PropertiesID id() const { return id_; }

 private:
  SDL_PropertiesID id_;
};

std::string sdlErrorText() {
  const char* error = SDL_GetError();
  return error != nullptr ? error : "";
}

void logDialogFailure(const std::string& reason) {
  spdlog::error("The file dialog could not be opened: {}",
                reason.empty() ? "no reason given" : reason);
}

}  // namespace

void SDLCALL onRomDialogDone(void* userdata, const char* const* filelist, int /*filter*/) {
  auto& state = *static_cast<RomDialogState*>(userdata);
  {
    // The fields are written under the lock and done is raised only after it is released; that
    // release store pairs with the chooser's acquire load.
    const std::lock_guard guard(state.lock);
    if (filelist == nullptr) {
      state.outcome = RomDialogOutcome::failed;
      state.errorText = sdlErrorText();
    } else if (filelist[0] != nullptr && filelist[0][0] != '\0') {
      state.outcome = RomDialogOutcome::chosen;
      state.path = filelist[0];
    } else {
      state.outcome = RomDialogOutcome::cancelled;
    }
  }
  // The chooser may return and drop the state as soon as it sees this.
  state.done.store(true, std::memory_order_release);
}

std::optional<std::filesystem::path> chooseRomFile() {
  if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) {
    spdlog::error("Could not start SDL video, so no file dialog can be shown: {}", sdlErrorText());
    return std::nullopt;
  }

  RomDialogState state;
  const DialogProperties properties;
  // Any failed property step ends the attempt before a dialog is shown.
  if (properties.id() == 0 ||
      !SDL_SetPointerProperty(properties.id(), SDL_PROP_FILE_DIALOG_FILTERS_POINTER,
                              const_cast<SDL_DialogFileFilter*>(kRomFilters.data())) ||
      !SDL_SetNumberProperty(properties.id(), SDL_PROP_FILE_DIALOG_NFILTERS_NUMBER,
                             static_cast<Sint64>(kRomFilters.size())) ||
      !SDL_SetStringProperty(properties.id(), SDL_PROP_FILE_DIALOG_TITLE_STRING, kDialogTitle)) {
    logDialogFailure(sdlErrorText());
    return std::nullopt;
  }

  SDL_ShowFileDialogWithProperties(SDL_FILEDIALOG_OPENFILE, onRomDialogDone, &state,
                                   properties.id());
  // SDL may deliver the answer through the event pump, so keep pumping.
  while (!state.done.load(std::memory_order_acquire)) {
    // The state lives on this frame, so the loop must not end before the callback has run; it
    // polls every 10 ms.
    SDL_PumpEvents();
    SDL_Delay(10);
  }

  // Taken again so this read follows the callback's writes under the same mutex.
  const std::lock_guard guard(state.lock);
  switch (state.outcome) {
    case RomDialogOutcome::chosen:
      return std::filesystem::path(state.path);
    case RomDialogOutcome::failed:
      logDialogFailure(state.errorText);
      return std::nullopt;
    // A cancel is not an error, so nothing is logged.
    case RomDialogOutcome::cancelled:
      break;
  }
  return std::nullopt;
}

}  // namespace vastrel
