#pragma once

#include <filesystem>

namespace vastrel::test {

// The folder of public test data shared beside the project; tests that need
// it skip with a message when it is absent.
std::filesystem::path testDataDirectory();

// The project's own source tree, for tests that read its files.
std::filesystem::path sourceDirectory();

}  // namespace vastrel::test
