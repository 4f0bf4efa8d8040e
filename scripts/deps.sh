# Sourced by the build scripts: installs from Debian's archive what the build
# and the tests need and the machine lacks.

LARKSPIN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libsecret-1-dev libdbusmenu-glib-dev libx11-dev
  libbrotli-dev libsodium-dev libicu-dev nlohmann-json3-dev libgtest-dev
  file
)
LARKSPIN_TEST_PACKAGES=(
  xvfb xauth openbox wmctrl xdotool dbus dbus-x11 gnome-keyring libsecret-tools
  imagemagick minisign desktop-file-utils xdg-utils
  # The tests' tray host, notification server and reader of the menu bar, over D-Bus and AT-SPI.
  python3-dbus python3-gi gir1.2-glib-2.0 gir1.2-atspi-2.0 at-spi2-core
)
# The checked builds: scripts/sanitize (GCC's sanitizer runtimes) and
# scripts/fuzz (Debian's clang with libFuzzer).
LARKSPIN_SANITIZER_PACKAGES=(libasan8 libubsan1 libtsan2)
LARKSPIN_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

larkspin_install() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Node.js may come from elsewhere than Debian (with its own npm): only a
# missing one is installed.
larkspin_install_node() {
  command -v node >/dev/null && command -v npm >/dev/null && return 0
  larkspin_install nodejs npm
}

# larkspin_build ROOT [TARGET...]: every target unless some are named.
larkspin_build() {
  local root="$1"
  shift
  larkspin_build_in "$root" "$root/build" "" "$@"
}

# larkspin_build_in ROOT BUILD_DIR "CMAKE OPTIONS" [TARGET...]: a build folder
# of its own, such as a sanitizer build's.
larkspin_build_in() {
  local root="$1" dir="$2" options="$3"
  shift 3
  # shellcheck disable=SC2086  # the options are words
  cmake -S "$root" -B "$dir" -G Ninja $options >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build "$dir" --target "$@"
  else
    cmake --build "$dir"
  fi
}

# larkspin_ctest_counts LOG: "PASSED FAILED SKIPPED" of the CTest output in
# LOG; output without CTest's summary line counts as one failure.
larkspin_ctest_counts() {
  local total bad skip
  read -r total bad < <(sed -n 's/.* tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$1" | tail -n 1) || true
  skip=$(grep -c '(Skipped)$' "$1" || true)
  echo "$((${total:-0} - ${bad:-0} - skip)) ${bad:-1} $skip"
}
