#!/usr/bin/env bash
# Prepares a Debian 12 machine for building and testing Vastrel. Run as root.
# Idempotent: installs only missing packages and builds SDL 3 once into a cache
# outside the clone. The machine's own apt configuration is never changed.
set -euo pipefail

SDL_CACHE="${VASTREL_SDL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vastrel/sdl3}"

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates xz-utils dpkg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libspdlog-dev libfmt-dev liblodepng-dev
  glslc libvulkan-dev mesa-vulkan-drivers
  xvfb xauth
  # SDL 3's build dependencies for X11, ALSA, PulseAudio, D-Bus and udev.
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxfixes-dev libxi-dev
  libxss-dev libxtst-dev libxkbcommon-dev libxinerama-dev
  libasound2-dev libpulse-dev libdbus-1-dev libudev-dev
  libgl-dev libegl-dev libdrm-dev libgbm-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ -f "$SDL_CACHE/.complete" ]]; then
  exit 0
fi

echo "setup: building SDL 3 into $SDL_CACHE (once)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# SDL 3 is packaged in the next Debian release only. Fetch its source package
# through a temporary source list that reuses the mirror this machine already
# trusts, without touching the machine's apt configuration.
mirror="$(awk '/^URIs:/ { for (i = 2; i <= NF; ++i) if ($i !~ /security/) { print $i; exit } }' \
  /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)"
if [[ -z "$mirror" && -f /etc/apt/sources.list ]]; then
  mirror="$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; ++i) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
    /etc/apt/sources.list)"
fi
if [[ -z "$mirror" ]]; then
  echo "setup: no Debian mirror found in the machine's apt configuration" >&2
  exit 1
fi

mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/src"
cat >"$work/trixie-src.sources" <<SOURCES
Types: deb-src
URIs: $mirror
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_opts=(
  -o "Dir::Etc::sourcelist=$work/trixie-src.sources"
  -o "Dir::Etc::sourceparts=-"
  -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache::Archives=$work/archives"
  -o "APT::Get::List-Cleanup=0"
)
apt-get "${apt_opts[@]}" update -qq
(cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only libsdl3)

orig="$(ls "$work"/src/libsdl3_*.orig.tar.* | head -n 1)"
mkdir -p "$work/sdl"
tar -xf "$orig" -C "$work/sdl" --strip-components=1

cmake -S "$work/sdl" -B "$work/build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$SDL_CACHE" \
  -DSDL_TESTS=OFF -DSDL_WAYLAND=OFF -DSDL_STATIC=OFF -DSDL_SHARED=ON
cmake --build "$work/build"
rm -rf "$SDL_CACHE"
cmake --install "$work/build"
# Keep the source beside the install: its headers and sources are SDL's documentation.
mkdir -p "$SDL_CACHE/share/sdl3-source"
cp -a "$work/sdl/." "$SDL_CACHE/share/sdl3-source/"
touch "$SDL_CACHE/.complete"
echo "setup: SDL 3 is ready in $SDL_CACHE"
