# Sourced by ./play and ./test: installs the Debian packages the build needs when any is missing.
WF_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  libbullet-dev librecast-dev libsdl2-dev libopenal-dev libimgui-dev
  nlohmann-json3-dev libsqlite3-dev sqlite3 libstb-dev libtinygltf-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core libgl1-mesa-dri xvfb xauth glslang-tools
)

wf_missing_packages() {
  local missing=()
  for p in "${WF_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]:-}"
}

wf_ensure_deps() {
  local missing
  missing=$(wf_missing_packages)
  [ -z "$missing" ] && return 0
  echo "Installing missing packages: $missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "error: these packages are missing and I am neither root nor able to use sudo:" >&2
      echo "  $missing" >&2
      echo "install them with: apt-get install $missing" >&2
      return 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  # shellcheck disable=SC2086
  if ! { $sudo apt-get update -qq && $sudo apt-get install -y -qq $missing; }; then
    echo "error: could not install: $missing" >&2
    echo "install them with: apt-get install $missing" >&2
    return 1
  fi
}
