#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vastrel {

// The required assets absent under the asset root, as relative paths in
// check order; empty when all are there.
std::vector<std::string> findMissingAssets();

// Appends `relativePath` to `missing` unless something (a file, a
// directory, anything a link leads to) exists at asset root / relativePath.
// When the file system cannot tell, for example in a folder that may not be
// searched, the asset counts as missing: the extraction's write then reports
// the problem with the folder.
void appendIfMissing(std::vector<std::string>& missing, std::string_view relativePath);

// The text that tells the player why the ROM is needed and what is missing.
std::string missingAssetsMessage(const std::vector<std::string>& missing);

}  // namespace vastrel
