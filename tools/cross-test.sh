#!/usr/bin/env bash
# make test-cross: builds the tree for arm64 and armhf with Debian's cross toolchains
# (cmake/debian-cross.cmake, in build-arm64/ and build-armhf/) and runs their tests on this
# machine under qemu-user: every unit test, the fuzz corpora, the chosen black-box calls
# (cmake/emulated.cmake), the files written there against those of this machine's own build
# (tests/blackbox/test_cross_files.py), and the bench's in-process part once as a smoke test.
#
#   tools/cross-test.sh NATIVE_BUILD [ARCH...]      (default: arm64 armhf)
#
# When the cross toolchain, qemu-user or the target's libraries are not installed (as root,
# tools/install-deps.sh installs them), it says what is missing and skips, exit status 0.
# Exit status 1 when a test failed.
set -uo pipefail
cd "$(dirname "$0")/.."
native=$(realpath -m "${1:-build}")
shift || true
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(arm64 armhf)
jobs=${JOBS:-$(nproc)}
werror=${WERROR:-ON}

triplet_of() {
  case "$1" in
    arm64) echo aarch64-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
    *) return 1 ;;
  esac
}
qemu_of() {
  case "$1" in
    arm64) echo qemu-aarch64-static ;;
    armhf) echo qemu-arm-static ;;
  esac
}

# What an architecture lacks on this machine, "" when it has all the build and its tests need.
missing_for() {
  local arch=$1 triplet
  triplet=$(triplet_of "$arch") || { echo "unknown architecture $arch (arm64 or armhf)"; return; }
  local lacks=()
  command -v "$triplet-g++" >/dev/null 2>&1 || lacks+=("$triplet-g++ (crossbuild-essential-$arch)")
  command -v "$(qemu_of "$arch")" >/dev/null 2>&1 || lacks+=("$(qemu_of "$arch") (qemu-user-static)")
  local file package
  for pair in libncursesw.so:libncurses-dev libgtest.a:libgtest-dev libgmock.a:libgmock-dev \
              libtelnet.so:libtelnet-dev libinih.so:libinih-dev libcrypto.so:libssl-dev libz.so:zlib1g-dev \
              faketime/libfaketime.so.1:libfaketime; do
    file=${pair%%:*} package=${pair##*:}
    [ -e "/usr/lib/$triplet/$file" ] || lacks+=("$package:$arch")
  done
  echo "${lacks[*]}"
}

status=0
summary=()
for arch in "${arches[@]}"; do
  lacks=$(missing_for "$arch")
  if [ -n "$lacks" ]; then
    echo "test-cross: $arch SKIPPED: not installed: $lacks (tools/install-deps.sh installs them as root)"
    summary+=("$arch skipped")
    continue
  fi
  out=build-$arch
  started=$SECONDS
  echo "test-cross: $arch: building in $out/"
  if ! cmake -S . -B "$out" --log-level=WARNING -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE=cmake/debian-cross.cmake -DVEXLO_DEB_ARCH="$arch" -DVEXLO_WERROR="$werror" \
      -DVEXLO_NATIVE_BUILD="$native" >/dev/null ||
     ! cmake --build "$out" -j "$jobs" -- --no-print-directory >"$out/build.log" 2>&1; then
    tail -40 "$out/build.log" 2>/dev/null
    echo "test-cross: $arch FAILED: the build (whole log in $out/build.log)"
    summary+=("$arch build failed")
    status=1
    continue
  fi
  built=$((SECONDS - started))
  # The layout test reads sources only: it ran with this machine's build.
  if (cd "$out" && ctest --output-on-failure --no-tests=error -j "$jobs" -E '^layout$'); then
    result=passed
  else
    result=FAILED
    status=1
  fi
  if [ -x "$out/vexlo_bench" ]; then
    echo "test-cross: $arch: the bench's in-process part under qemu, as a smoke test only (figures of an emulated CPU say nothing; make bench measures this machine's build)"
    if ! "$(qemu_of "$arch")" "$PWD/$out/vexlo_bench" --benchmark_min_time=0.001 >"$out/bench-smoke.log" 2>&1; then
      tail -20 "$out/bench-smoke.log"
      echo "test-cross: $arch: the bench smoke run FAILED (log in $out/bench-smoke.log)"
      result=FAILED
      status=1
    fi
  fi
  echo "test-cross: $arch $result (build ${built} s, tests $((SECONDS - started - built)) s)"
  summary+=("$arch $result")
done
echo "test-cross: ${summary[*]}"
exit $status
