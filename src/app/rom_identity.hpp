#pragma once

#include <string_view>

namespace vastrel {

// What recognises the ROM the extraction accepts, besides its size.
struct RomIdentity {
  std::string_view revisionName;
  // SHA-1 of the whole ROM, 40 lower-case hexadecimal digits.
  std::string_view sha1;
};

// The ROM the program accepts. Defined in an object of its own, linked into
// the program and not into the shell's library, so that a test build of the
// program can link an identity of a synthetic ROM in its place.
const RomIdentity& supportedRom();

}  // namespace vastrel
