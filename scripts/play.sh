#!/usr/bin/env bash
# Installs what is missing, builds the program alone (not the tests or the
# benchmarks) and starts the game.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$VASTREL_ROOT/scripts/setup.sh"
configure_and_build_program
exec "$BUILD_DIR/src/vastrel"
