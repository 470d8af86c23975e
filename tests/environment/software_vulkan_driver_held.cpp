// Linked into every test program. The Vulkan loader unloads the software
// driver whenever the last device goes, and a test that makes its own
// platform lets it go many times. What the driver keeps for the life of the
// process then lies in no library the leak checker of the address-sanitizer
// build could name, while its suppressions go by library name; so that
// build holds the driver loaded from the start. Where there is no software
// driver nothing is held.

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

namespace {

class SoftwareVulkanDriverHeld : public testing::Environment {
 public:
  void SetUp() override { handle_ = dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_LOCAL); }

 private:
  void* handle_ = nullptr;  // never closed: the point is to keep it
};

const testing::Environment* const kDriverHeld =
    testing::AddGlobalTestEnvironment(new SoftwareVulkanDriverHeld);

}  // namespace
#endif
