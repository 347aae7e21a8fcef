#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, and
# only those that are missing, so a second run costs a few dpkg queries. It never
# upgrades what is already there (scripts/update-build-packages.sh does, in CI).
#   --list  prints the packages, one a line, and installs nothing
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-charts-dev qtkeychain-qt6-dev
  libgl-dev libssl-dev openssl
  libsqlcipher-dev sqlcipher sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox fonts-dejavu-core unzip
  poppler-utils strace
  desktop-file-utils shared-mime-info libxml2-utils
  libfinance-qif-perl
  clang libclang-rt-dev
)

if [[ ${1:-} == --list ]]; then
  printf '%s\n' "${packages[@]}"
  exit 0
elif (($# > 0)); then
  echo "usage: $0 [--list]" >&2
  exit 2
fi

# A name counts as there when a package of that name is installed or an
# installed package provides it: a later release may fold a package into
# another (Debian 13's qt6-base-dev provides libqt6opengl6-dev), and apt-get
# installs the one that provides a name it is given.
declare -A present=()
while IFS='|' read -r state name provides; do
  [[ $state == ii* ]] || continue
  present[$name]=1
  IFS=',' read -ra provided <<<"$provides"
  for q in "${provided[@]}"; do
    q=${q%%(*}
    q=${q//[[:space:]]/}
    [[ -n $q ]] && present[$q]=1
  done
done <<<"$(dpkg-query -W -f='${db:Status-Abbrev}|${Package}|${Provides}\n' 2>/dev/null || true)"

missing=()
for p in "${packages[@]}"; do
  [[ -n ${present[$p]:-} ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
