#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vastrel {

// The SHA-1 digest (FIPS 180-4) of the bytes in its usual printed form: 40
// lower-case hexadecimal digits. Used to recognise the one supported ROM,
// not for anything that needs a secure hash.
std::string sha1Hex(std::span<const std::uint8_t> bytes);

}  // namespace vastrel
