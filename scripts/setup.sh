#!/usr/bin/env bash
# Installs with apt-get whatever this machine lacks for the given purposes.
# Usage: scripts/setup.sh [demo] [build] [test] [ci] [bench] [windows]
# A second run installs nothing: each package is checked first.
set -euo pipefail

build_pkgs=(cmake make g++)
demo_pkgs=(graphviz)
test_pkgs=(pkg-config googletest libgtest-dev locales-all graphviz octave liboctave-dev bash-completion
           help2man man-db dpkg-dev python3-dev python3-numpy
           python3-pytest python3-venv python3-setuptools python3-wheel python3-build
           python3-mypy chromium chromium-driver python3-selenium)
ci_pkgs=(clang libclang-rt-14-dev valgrind g++-mingw-w64-i686 lintian)
bench_pkgs=(libpugixml-dev)
# Wine, to run the 32-bit Windows build's tests (wine32 is a package of the i386 architecture).
windows_pkgs=(wine wine32)

wanted=()
for purpose in "${@:-build}"; do
  case "$purpose" in
    demo) wanted+=("${build_pkgs[@]}" "${demo_pkgs[@]}") ;;
    build) wanted+=("${build_pkgs[@]}") ;;
    test) wanted+=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
    ci) wanted+=("${build_pkgs[@]}" "${test_pkgs[@]}" "${ci_pkgs[@]}" "${bench_pkgs[@]}") ;;
    bench) wanted+=("${build_pkgs[@]}" "${bench_pkgs[@]}") ;;
    windows) wanted+=("${windows_pkgs[@]}") ;;
    *) echo "setup: unknown purpose '$purpose'" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
# Drop repeats while keeping order.
if [ ${#missing[@]} -gt 0 ]; then
  readarray -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  if printf '%s\n' "${missing[@]}" | grep -qx wine32 &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    # The i386 architecture comes first; its package lists are then read too.
    "${sudo_cmd[@]}" dpkg --add-architecture i386
    TAVEX_APT_UPDATED=
  fi
  if [ -z "${TAVEX_APT_UPDATED:-}" ]; then
    "${sudo_cmd[@]}" apt-get update -qq
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
