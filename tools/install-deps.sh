#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
# Runs apt-get only as root; otherwise it says what to install and carries on.
# Then installs the npm packages of tools/dictlists (the dictionary builder's word lists) and of
# tests/browser (puppeteer-core, which drives Debian's chromium in the web page's test) as their
# lockfiles pin them, when they are missing or differ from them (npm ls tells).
set -euo pipefail
cd "$(dirname "$0")/.."
needed=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev
        libcli11-dev libtelnet-dev libinih-dev libssl-dev python3 python3-pyte faketime socat telnet
        tmux chromium fonts-dejavu-core python3-jsonschema scowl dpkg-dev lintian binkd strace clang-14 libclang-rt-14-dev
        clang-tidy-14 clang-format-14 file)
missing=()
for p in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm may come with a nodejs that is not Debian's own; only a missing command asks for Debian's.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  else
    echo "install-deps: please install: ${missing[*]} (sudo apt-get install -y ${missing[*]})" >&2
  fi
fi

# The cross builds' packages (make test-cross, make deb ARCH=...): Debian's cross toolchains,
# qemu-user and the target's libraries beside this machine's own (multiarch), as a step of their
# own: when they cannot be had, test-cross says so and skips, and this machine's tests go on.
cross_arches=(arm64 armhf)
cross_needed=(qemu-user-static)
for arch in "${cross_arches[@]}"; do
  cross_needed+=("crossbuild-essential-$arch")
  for p in libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev libtelnet-dev libinih-dev libssl-dev \
           zlib1g-dev libfaketime; do
    cross_needed+=("$p:$arch")
  done
done
cross_missing=()
for p in "${cross_needed[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || cross_missing+=("$p")
done
if [ ${#cross_missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "install-deps: installing for the cross builds: ${cross_missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! { for arch in "${cross_arches[@]}"; do dpkg --add-architecture "$arch"; done &&
           apt-get update -qq && apt-get install -y -qq "${cross_missing[@]}"; }; then
      echo "install-deps: could not install the cross builds' packages; make test-cross will skip" >&2
    fi
  else
    echo "install-deps: for make test-cross, please install (as root, after dpkg --add-architecture" \
         "arm64 and armhf): ${cross_missing[*]}" >&2
  fi
fi

for lists in tools/dictlists tests/browser; do
  if ! command -v npm >/dev/null 2>&1; then
    echo "install-deps: npm is missing: the npm packages of $lists are not installed" >&2
  elif ! npm ls --prefix "$lists" >/dev/null 2>&1; then
    npm ci --prefix "$lists" --no-audit --no-fund --loglevel=error ||
      echo "install-deps: could not install the npm packages of $lists (npm ci --prefix $lists)" >&2
  fi
done
