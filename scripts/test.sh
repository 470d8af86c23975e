#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Tests that need a display run under Xvfb on Mesa's software Vulkan driver;
# audio tests use SDL's dummy driver. A missing display, GPU device or virtual
# pad fails the tests that need it here, instead of skipping them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$VASTREL_ROOT/scripts/setup.sh"
configure_and_build
export SDL_AUDIO_DRIVER=dummy
export VASTREL_REQUIRE_DISPLAY=1
rm -rf "$BUILD_DIR/test-reports"
status=0
# -noreset: Xvfb otherwise resets when its last client leaves and refuses
# whoever connects during the reset.
xvfb-run -a -s "-noreset -screen 0 1920x1080x24" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600 || status=$?
bash "$VASTREL_ROOT/scripts/test_counts.sh" "$BUILD_DIR/test-reports"
exit "$status"
