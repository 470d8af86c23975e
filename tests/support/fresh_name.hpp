#pragma once

#include <string>
#include <string_view>

namespace vastrel::test {

// `name` with a count no earlier call in this process has used put before
// its extension ("sounds/unbaked.asm" becomes "sounds/unbaked-3.asm"). For
// tests of what the engine remembers by name for the whole process (a
// warning given once per name, say): every run of such a test, however
// often it is repeated in one process, starts from a name never seen.
std::string freshName(std::string_view name);

}  // namespace vastrel::test
