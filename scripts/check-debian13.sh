#!/usr/bin/env bash
# Runs the README's `make test` on Debian 13 ("trixie") as a new user would:
# in a Debian 13 root made with debootstrap from the Debian mirror this machine
# already uses, as root, on a clean copy of the repository's HEAD (no build
# folders, no uncommitted changes), with a fresh HOME and nothing else of this
# machine's environment. Prints the ctest summary; exits with make's status.
#
#   scripts/check-debian13.sh [--fresh] [MAKE-ARGUMENTS...]   (default: test)
#
#   --fresh            make the root anew (also CQ_DEBIAN13_FRESH=1)
#   CQ_DEBIAN13_DIR    where the root and the logs live (build/debian13)
#   MAKE-ARGUMENTS     what runs inside, e.g. `test JOBS=6` or `test CI=true`
#
# The root is made once (a few minutes) and reused; every run first brings it
# up to the mirror's updates, as a machine that takes its updates has them. The
# compiler cache of the runs inside lives in the root, so a second run of an
# unchanged tree compiles little (told what ccache needs to keep the compiles
# that use the tree's precompiled headers). Needs root, debootstrap and the network to
# the mirror. Run it pinned like any build: taskset -c 2-14 make check-debian13 JOBS=6
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

fresh=${CQ_DEBIAN13_FRESH:-}
if [[ ${1:-} == --fresh ]]; then
  fresh=1
  shift
fi
make_args=("$@")
((${#make_args[@]} > 0)) || make_args=(test)

dir=$(realpath -m "${CQ_DEBIAN13_DIR:-build/debian13}")
root=$dir/root
ready=$root/.coinquill-root-ready
log=$dir/make.log

if [[ $(id -u) -ne 0 ]]; then
  echo "check-debian13: needs root (debootstrap, chroot and mounts)" >&2
  exit 2
fi

# Mounts are made in a mount namespace of this run's own, so that none outlives
# it, even if it is killed; a later `rm -rf build` can then never reach the
# machine's /dev, /proc or /sys through a root left mounted.
if [[ -z ${CQ_DEBIAN13_IN_NAMESPACE:-} ]]; then
  export CQ_DEBIAN13_IN_NAMESPACE=1 CQ_DEBIAN13_FRESH=$fresh
  exec unshare --mount --propagation private bash "$0" "${make_args[@]}"
fi

# The Debian mirror and the security mirror this machine's apt reads: the first
# entry of a plain release (bookworm, trixie...) and of its -security suite.
find_mirrors() {
  local f line uri="" suites="" type=""
  local -a files=()
  [[ -f /etc/apt/sources.list ]] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] && files+=("$f")
  done
  emit() { # type uri suites...
    local t=$1 u=$2 s
    shift 2
    [[ " $t " == *" deb "* ]] || return 0
    for s in "$@"; do
      case $s in
        *-security) [[ -n $security ]] || security=$u ;;
        *-updates | *-backports | *-proposed-updates) ;;
        bullseye | bookworm | trixie | forky | stable | oldstable | testing) [[ -n $mirror ]] || mirror=$u ;;
      esac
    done
  }
  for f in "${files[@]}"; do
    if [[ $f == *.sources ]]; then
      # deb822 stanzas, separated by blank lines.
      type="" uri="" suites=""
      while IFS= read -r line || [[ -n $line ]]; do
        line=${line%%#*}
        if [[ -z ${line//[[:space:]]/} ]]; then
          [[ -n $uri ]] && emit "${type:-deb}" "$uri" $suites
          type="" uri="" suites=""
          continue
        fi
        case ${line,,} in
          types:*) type=${line#*:} ;;
          uris:*) uri=$(echo "${line#*:}" | awk '{print $1}') ;;
          suites:*) suites=${line#*:} ;;
          enabled:*no*) uri="" ;;
        esac
      done <"$f"
      [[ -n $uri ]] && emit "${type:-deb}" "$uri" $suites
    else
      while read -r type rest; do
        [[ $type == deb ]] || continue
        rest=$(echo "$rest" | sed -E 's/^\[[^]]*\][[:space:]]*//')
        read -r uri suite _ <<<"$rest"
        emit deb "$uri" "$suite"
      done < <(sed -e 's/#.*//' "$f")
    fi
  done
}
mirror="" security=""
find_mirrors
if [[ -z $mirror ]]; then
  echo "check-debian13: no Debian mirror found in /etc/apt/sources.list or /etc/apt/sources.list.d" >&2
  exit 2
fi
mirror=${mirror%/}
security=${security%/}

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
  mounted=()
}
trap unmount_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mount_root() {
  mkdir -p "$root/proc" "$root/sys" "$root/dev"
  mount -t proc proc "$root/proc"
  mounted+=("$root/proc")
  mount -t sysfs sysfs "$root/sys"
  mounted+=("$root/sys")
  # /dev read-only: its devices work as ever, but nothing in the root can
  # add or remove a name in the machine's /dev.
  mount --bind /dev "$root/dev"
  mounted+=("$root/dev")
  mount -o remount,bind,ro "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mounted+=("$root/dev/pts")
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
  mounted+=("$root/dev/shm")
  cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
}

in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

write_sources() {
  local target=$1
  rm -f "$target/etc/apt/sources.list"
  mkdir -p "$target/etc/apt/sources.list.d"
  {
    printf 'Types: deb\nURIs: %s\nSuites: trixie trixie-updates\nComponents: main\n' "$mirror"
    printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
    if [[ -n $security ]]; then
      printf '\nTypes: deb\nURIs: %s\nSuites: trixie-security\nComponents: main\n' "$security"
      printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
    fi
  } >"$target/etc/apt/sources.list.d/debian.sources"
}

started=$SECONDS
mkdir -p "$dir"
# The root with the packages, a dev build and the compiler cache takes about 14 GB.
avail_kb=$(df --output=avail -k "$dir" | tail -1)
if ((avail_kb < 12 * 1024 * 1024)); then
  echo "== Note: $((avail_kb / 1024 / 1024)) GB free under $dir; a run may need up to 12 GB more" >&2
fi

if [[ -n $fresh && -e $root ]]; then
  echo "== Removing the old Debian 13 root"
  rm -rf --one-file-system "$root"
fi

if [[ ! -e $ready ]]; then
  if ! command -v debootstrap >/dev/null; then
    echo "check-debian13: debootstrap is missing (apt-get install debootstrap)" >&2
    exit 2
  fi
  rm -rf --one-file-system "$root" "$root.new"
  echo "== Making a Debian 13 root from $mirror (log: $dir/debootstrap.log)"
  keyring=()
  [[ -f /usr/share/keyrings/debian-archive-keyring.gpg ]] &&
    keyring=(--keyring=/usr/share/keyrings/debian-archive-keyring.gpg)
  if ! debootstrap --variant=minbase "${keyring[@]}" trixie "$root.new" "$mirror" >"$dir/debootstrap.log" 2>&1; then
    tail -20 "$dir/debootstrap.log" >&2
    echo "check-debian13: debootstrap failed" >&2
    exit 2
  fi
  write_sources "$root.new"
  mv "$root.new" "$root"
  mount_root
  # What a new user has before the README's first command: make.
  in_root apt-get update -qq
  in_root apt-get install -y -qq --no-install-recommends make >/dev/null
  unmount_all
  touch "$ready"
  echo "== Root made in $((SECONDS - started)) s"
fi

mount_root
echo "== Debian $(cat "$root/etc/debian_version") root at $root"
# The root takes today's updates (debootstrap leaves out the security and
# point-release suites; a reused root has aged), as a user's machine would.
in_root apt-get update -qq
in_root apt-get -y -qq upgrade | grep -E '^Setting up ' || true

# A clean copy of HEAD, as a clone has it.
commit=$(git -C "$repo" rev-parse --short HEAD)
if [[ -n $(git -C "$repo" status --porcelain --untracked-files=no) ]]; then
  echo "== Note: uncommitted changes are not in the copy; it is HEAD ($commit)"
fi
src=$root/root/coinquill
rm -rf --one-file-system "$src"
mkdir -p "$src"
git -C "$repo" archive --format=tar HEAD | tar -x -C "$src"
home=$(mktemp -d "$root/tmp/home.XXXXXX")
mkdir -p "$root/var/cache/coinquill-ccache"

echo "== make ${make_args[*]} in a copy of $commit (log: $log)"
at=$SECONDS
set +e
chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME="${home#"$root"}" LANG=C.UTF-8 TERM=dumb CCACHE_DIR=/var/cache/coinquill-ccache \
  CCACHE_SLOPPINESS=pch_defines,time_macros \
  bash -c 'cd /root/coinquill && exec make "$@"' make "${make_args[@]}" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
rm -rf --one-file-system "$home"

echo "== Debian 13: make ${make_args[*]} took $((SECONDS - at)) s (in all $((SECONDS - started)) s), exit $status"
grep -E 'tests passed|tests failed out of|Total Test time' "$log" | tail -2 || true
exit "$status"
