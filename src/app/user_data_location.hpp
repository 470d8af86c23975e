#pragma once

#include <filesystem>

#include "engine/engine_config.hpp"

namespace vastrel {

// The per-user data directory of the identity, where the saves belong. When
// the platform has none, the error is logged with the fallback message and
// the program's own directory is answered instead.
std::filesystem::path userDataDirectoryOrProgramDirectory(const travune::EngineIdentity& identity);

// Makes the per-user data directory of the active identity the asset root.
// When the platform has none, the error is logged with the fallback message
// and the asset root stays as it was (the program's own directory once the
// configuration is published).
void useUserDataDirectoryAsAssetRoot();

// The directory the program was started from; empty when the platform
// cannot say, which then means the working directory.
std::filesystem::path programDirectory();

}  // namespace vastrel
