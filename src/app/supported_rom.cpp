/*
 * Answers the accepted ROM's identity from a function-local constant, so the returned reference
 * stays valid.
 */
#include "app/rom_identity.hpp"

namespace vastrel {

const RomIdentity& supportedRom() {
  static constexpr RomIdentity kSupported{"Nemlor (World) (Rev 1)",
                                          "74591cc9501af93873f9a5d3eb12da12c0723bbc"};
  return kSupported;
}

}  // namespace vastrel
