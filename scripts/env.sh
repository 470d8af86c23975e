# Shared settings of the project's scripts; sourced, not run.
VASTREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SDL_CACHE="${VASTREL_SDL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vastrel/sdl3}"
BUILD_DIR="${VASTREL_BUILD_DIR:-$VASTREL_ROOT/build}"
export LD_LIBRARY_PATH="$SDL_CACHE/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

# Configures the build directory with any extra CMake arguments given, then
# builds every target: the program, its tools, the tests and the benchmarks.
configure_and_build() {
  configure_build_dir "$@"
  cmake --build "$BUILD_DIR"
}

# The same, but builds only the program and what it links, so that playing
# does not wait for the tests and benchmarks.
configure_and_build_program() {
  configure_build_dir "$@"
  cmake --build "$BUILD_DIR" --target vastrel
}

configure_build_dir() {
  cmake -S "$VASTREL_ROOT" -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_PREFIX_PATH="$SDL_CACHE" -DCMAKE_BUILD_RPATH="$SDL_CACHE/lib" "$@"
}
