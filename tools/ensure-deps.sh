# Installs the Debian packages the build, the tests and the tool need, when
# any is missing. Sourced by ./test and ./run; does nothing when all are there.
kv_packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libimagequant-dev
  qt6-base-dev libgl-dev fonts-dejavu-core libpng-dev
  xvfb xauth xdotool x11-utils imagemagick openbox
  tiled appstream desktop-file-utils
  clang libclang-rt-dev lld
  hyperfine qt6-translations-l10n ccache
  libtinyxml2-dev nlohmann-json3-dev zlib1g-dev libzstd-dev
  openssh-server openssh-client parallel rsync
  slurmctld slurmd slurm-client munge python3-yaml
)

kv_ensure_deps() {
  local missing=() p
  for p in "${kv_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Compiler cache for the builds of ./test, ./run and fuzz/run: paths inside the
# project are hashed relative to its root, so every clone and worktree on this
# machine shares one cache. Sets cache to the CMake argument that turns it on.
kv_cache_args() {
  cache=""
  command -v ccache >/dev/null || return 0
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  cache="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
}
