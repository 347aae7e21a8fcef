#!/usr/bin/env bash
# Brings the build's own packages to the newest the package registry offers, so
# CI builds on what a machine that takes its updates (or a new one) has today,
# and a change in a header of a security update shows here, not at a user's
# first build. It refreshes the package lists, upgrades the packages
# scripts/install-deps.sh names together with the C library, the compilers,
# the linkers and the runtime libraries they bring, and prints every package
# whose version changed.
#
# Only packages already installed are upgraded; what is missing is installed
# by scripts/install-deps.sh (make build), from the lists refreshed here.
# `make run` and `make test` never call this: a user's system is not upgraded
# unasked. Any failure of apt fails the script, saying which step failed.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."

# The C library, the compilers and linkers and the libraries the build links,
# beside the packages install-deps.sh names. Patterns (as dpkg-query takes
# them) keep the list right across releases (gcc-12 on Debian 12, gcc-14 on
# Debian 13; libssl3 and libssl3t64); only installed packages are taken.
toolchain=(
  libc6 libc6-dev libc-dev-bin libc-bin linux-libc-dev libcrypt-dev 'libcrypt1*'
  gcc g++ cpp 'gcc-[0-9]*' 'g++-[0-9]*' 'cpp-[0-9]*' 'libgcc-[0-9]*-dev' 'libstdc++-[0-9]*-dev'
  'libstdc++6*' 'libgcc-s1*' 'libasan[0-9]*' 'libubsan[0-9]*' 'liblsan[0-9]*' 'libtsan[0-9]*'
  'libhwasan[0-9]*' 'libgomp1*' 'libitm1*' 'libatomic1*' 'libquadmath0*' 'libcc1-[0-9]*'
  binutils binutils-common 'binutils-*-linux-gnu' 'libbinutils*' 'libctf*' 'libgprofng*' 'libsframe*'
  'clang-[0-9]*' 'libclang-rt-*' 'libclang-cpp*' 'libclang1-*' 'libclang-common-*' 'llvm-[0-9]*'
  'llvm-[0-9]*-linker-tools' 'libllvm[0-9]*' 'lld-[0-9]*'
  'libqt6*' 'qt6-*' 'qtkeychain-qt6*' 'libsqlcipher*' 'libsqlite3-*' 'libssl*' openssl
  'libgtest*' 'libgmock*' googletest 'libbenchmark*'
)

mapfile -t build_packages < <(bash scripts/install-deps.sh --list)

SUDO=()
if [[ $(id -u) -ne 0 ]]; then SUDO=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# Waits for another apt or dpkg to finish instead of failing at once.
apt_options=(-o DPkg::Lock::Timeout=600)

fail() {
  echo "update-build-packages: $*" >&2
  exit 1
}

# One line per installed package: name and version.
installed_versions() {
  dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' |
    awk '$1 == "ii" { print $2, $3 }' | sort
}

echo "Refreshing the package lists"
# --error-on=any: a source that cannot be reached fails the update, instead of
# a warning and an upgrade from the old lists.
"${SUDO[@]}" apt-get "${apt_options[@]}" update -qq --error-on=any ||
  fail "apt-get update failed (see above); the build packages were not upgraded"

# The installed packages among the build's own and the toolchain's.
mapfile -t wanted < <(
  dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' "${build_packages[@]}" "${toolchain[@]}" 2>/dev/null |
    awk '$1 == "ii" { print $2 }' | sort -u
)
if ((${#wanted[@]} == 0)); then
  fail "none of the build packages is installed; run scripts/install-deps.sh first"
fi

before=$(installed_versions)
echo "Upgrading ${#wanted[@]} build packages where the registry has a newer version"
"${SUDO[@]}" apt-get "${apt_options[@]}" install -y -qq --only-upgrade --no-install-recommends \
  -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "${wanted[@]}" >/dev/null ||
  fail "apt-get install --only-upgrade failed (see above); the build packages may be part-upgraded"
after=$(installed_versions)

changes=$(join -a1 -a2 -e '(none)' -o '0,1.2,2.2' <(echo "$before") <(echo "$after") |
  awk '$2 != $3 { printf "  %s: %s -> %s\n", $1, $2, $3 }')
if [[ -z $changes ]]; then
  echo "No package changed: the build packages are the newest the registry offers"
else
  echo "Changed packages (before -> after):"
  echo "$changes"
fi
