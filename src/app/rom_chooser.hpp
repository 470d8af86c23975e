#pragma once

#include <SDL3/SDL_stdinc.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace vastrel {

// Asks the player for a ROM file; nothing when none was chosen.
using RomChooser = std::function<std::optional<std::filesystem::path>()>;

enum class RomDialogOutcome : std::int32_t { chosen = 0, cancelled = 1, failed = 2 };

// How the dialog's completion, which SDL may run on a thread of its own,
// hands its answer to the waiting chooser: the fields under the mutex, then
// the done flag raised once the mutex is released.
struct RomDialogState {
  std::mutex lock;
  std::string path;
  RomDialogOutcome outcome = RomDialogOutcome::cancelled;
  std::string errorText;
  std::atomic<bool> done{false};
};

// Shows the system's open-file dialog, titled "Locate your Game Boy Nemlor
// ROM" with the filters "Game Boy ROM" (*.gb) and "All files", and waits
// for it on the calling thread, pumping SDL's events. Starts SDL's video
// subsystem for it and leaves it running. Nothing when the player cancels;
// nothing, with an error logged, when the dialog cannot be shown.
std::optional<std::filesystem::path> chooseRomFile();

// The dialog's completion callback; `userdata` is the chooser's
// RomDialogState. No list means the dialog failed (SDL's error says why);
// the first entry is the chosen file, and an empty list or an empty first
// entry (how SDL's zenity dialog answers a cancel) means cancelled. The
// filter index is ignored.
void SDLCALL onRomDialogDone(void* userdata, const char* const* filelist, int filter);

}  // namespace vastrel
