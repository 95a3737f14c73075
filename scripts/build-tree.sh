# The build trees the scripts share, configured in one place; sourced, not run:
#
#   configure_tree plain      build/           RelWithDebInfo: scripts/test, scripts/play
#   configure_tree release    build-release/   the flags the package ships: scripts/test --release,
#                                              scripts/check-package, bench/run
#   configure_tree sanitize   build-sanitize/  clang with AddressSanitizer, UndefinedBehaviorSanitizer
#                                              and libFuzzer's coverage: scripts/test --sanitize and
#                                              scripts/fuzz, one tree for both
#
# Sets `build` to the tree's folder (`build_folder`, when set, puts the tree there instead). Extra
# arguments go to cmake (-DCORVREEL_TESTS=OFF ...).
# Installs what building needs (scripts/deps) once per tree, and again when scripts/deps changes;
# with `deps_for=door` set, only what the door alone needs (`scripts/deps --door`: no npm).
# Builds run as many compilers as there are processors. Objects come from ccache, with paths
# relative to the source tree, so another checkout of it reuses them.

# Installs the Debian packages named, when missing.
install_missing() {
  local package status missing=()
  for package in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

configure_tree() {
  local kind=$1
  shift
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  # cmake --build hands this to ninja, whose own default runs two compilers more than that.
  export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
  local options=() packages=()
  case $kind in
    plain)
      build=build
      options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
      ;;
    release)
      build=build-release
      options=(-DCMAKE_BUILD_TYPE=Release)
      ;;
    sanitize)
      # Debian's clang 16: clang 14 cannot compile <source_location> from libstdc++ 12.
      packages=(clang-16 libfuzzer-16-dev libclang-rt-16-dev)
      build=build-sanitize
      options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16
               -DCORVREEL_SANITIZE=ON -DCORVREEL_FUZZ=ON)
      ;;
    *)
      echo "configure_tree: no tree $kind" >&2
      return 2
      ;;
  esac
  build=${build_folder:-$build}
  # Asking dpkg and apt at every configure cost seconds, and failed while another apt ran.
  local stamp=$build/.deps-installed deps_options=()
  if [ "${deps_for:-}" = door ]; then
    stamp=$build/.deps-installed-door
    deps_options=(--door)
  fi
  if [ ! -e "$stamp" ] || [ scripts/deps -nt "$stamp" ]; then
    scripts/deps "${deps_options[@]}"
    install_missing "${packages[@]}"
    mkdir -p "$build"
    touch "$stamp"
  fi
  cmake -S . -B "$build" -G Ninja "${options[@]}" "$@" >/dev/null
}
