#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and uses it as a desktop and
# another project's build would: exactly the program, the bridge library with
# its header and pkg-config file, the desktop entry, the icon and the file
# kinds land there; the entry and the file kinds pass the freedesktop tools;
# pkg-config leads a C compiler to the installed header and library; the
# installed program finds the installed library. A second install staged with
# DESTDIR puts the same files under the stage and nothing elsewhere.
#
# usage: check_install.sh CMAKE BUILD_DIR CONFIG LIBDIR LIBRARY_FILES C_COMPILER C_SOURCE STATEMENT TWO_STATEMENTS [CFLAGS...]
#   LIBRARY_FILES: the library's file names (real file, SONAME link, link-time
#   name) separated by ":"; STATEMENT: a file of one bank statement,
#   TWO_STATEMENTS: a file of two; CFLAGS: extra flags of the C compile (sanitizers).
set -euo pipefail
cmake=$1 build=$2 config=$3 libdir=$4 library_files=$5 cc=$6 source=$7 statement=$8 two_statements=$9
shift 9
extra_cflags=("$@")

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
for tool in desktop-file-validate xmllint update-mime-database pkg-config ldd; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
unset LD_LIBRARY_PATH PKG_CONFIG_PATH DESTDIR

# Where a program's loader takes the bridge library from, as a real path.
loaded_bridge() {
  local path
  path=$("$@" | awk '$1 ~ /^libReRIrar\.so/ && $2 == "=>" { print $3 }')
  [[ -n "$path" && "$path" != "not" ]] && realpath -e "$path"
}
installed_files() {
  (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
}

IFS=: read -r -a library_names <<<"$library_files"
expected=$work/expected
{
  echo bin/coinquill
  echo include/ReRIrar.h
  for name in "${library_names[@]}"; do echo "$libdir/$name"; done
  echo "$libdir/pkgconfig/ReRIrar.pc"
  echo share/applications/coinquill.desktop
  echo share/icons/hicolor/48x48/apps/coinquill.png
  echo share/mime/packages/coinquill.xml
} | LC_ALL=C sort -u >"$expected"

echo "== cmake --install --prefix $prefix"
"$cmake" --install "$build" --config "$config" --prefix "$prefix" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; fail "cmake --install"; }
installed_files "$prefix" >"$work/installed"
diff -u "$expected" "$work/installed" || fail "the installed files differ from the expected list (-expected +installed)"

echo "== desktop entry"
entry=$prefix/share/applications/coinquill.desktop
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[[ -z "$report" ]] || fail "desktop-file-validate: $report"
value() { sed -n "s/^$1=//p" "$entry"; }
read -r -a exec_words <<<"$(value Exec)"
[[ -x "$prefix/bin/${exec_words[0]}" ]] || fail "Exec names \"${exec_words[0]}\", which is not the installed program"
[[ "${exec_words[*]:1}" == "%f" ]] || fail "Exec should hand the program one file (%f), not \"${exec_words[*]:1}\""
[[ -f "$prefix/share/icons/hicolor/48x48/apps/$(value Icon).png" ]] || fail "no installed icon for Icon=$(value Icon)"
[[ "$(value Categories)" == "Office;Finance;" ]] || fail "Categories=$(value Categories)"

echo "== file kinds"
package=$prefix/share/mime/packages/coinquill.xml
xmllint --noout "$package" || fail "xmllint"
# With the prefix on the search path the tool has nothing to note, so any
# output is a complaint about the package.
report=$(XDG_DATA_DIRS="$prefix/share" update-mime-database "$prefix/share/mime" 2>&1) || fail "update-mime-database: $report"
[[ -z "$report" ]] || fail "update-mime-database: $report"
for kind in "data:cqd:Vantrel Coinquill Data" "backup:cqb:Vantrel Coinquill Backup"; do
  IFS=: read -r role extension name <<<"$kind"
  type=application/x-vantrel-coinquill-$role
  grep -qxF "50:$type:*.$extension" "$prefix/share/mime/globs2" || fail "*.$extension is not $type in globs2"
  grep -qF "<comment>$name</comment>" "$prefix/share/mime/$type.xml" || fail "$type is not named \"$name\""
  [[ ";$(value MimeType)" == *";$type;"* ]] || fail "the desktop entry does not open $type"
done

echo "== pkg-config"
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
cflags=$(pkg-config --cflags ReRIrar) || fail "pkg-config --cflags"
libs=$(pkg-config --libs ReRIrar) || fail "pkg-config --libs"
echo "pkg-config --cflags --libs ReRIrar: $cflags $libs"
# The flags must lead into this prefix, not into the one configured.
for flag in $cflags $libs; do
  case $flag in
    -I*) [[ "$(realpath -m "${flag#-I}")" == "$(realpath -m "$prefix/include")" ]] || fail "$flag is outside $prefix/include" ;;
    -L*) [[ "$(realpath -m "${flag#-L}")" == "$(realpath -m "$prefix/$libdir")" ]] || fail "$flag is outside $prefix/$libdir" ;;
  esac
done

echo "== a C program built against the installed library"
# shellcheck disable=SC2086 # pkg-config's flags are words to split
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror "${extra_cflags[@]}" $cflags "$source" $libs -o "$work/reader" \
  || fail "the C program did not build"
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
run_env=(env LD_LIBRARY_PATH="$prefix/$libdir" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
  XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime"
  QT_QPA_PLATFORM=offscreen)
installed_bridge=$(realpath -e "$prefix/$libdir/${library_names[0]}")
[[ "$(loaded_bridge "${run_env[@]}" ldd "$work/reader")" == "$installed_bridge" ]] \
  || fail "the C program does not load the installed library"
"${run_env[@]}" "$work/reader" "$statement" "$two_statements" || fail "the C program could not read the statements"

echo "== the installed program"
[[ "$(loaded_bridge ldd "$prefix/bin/coinquill")" == "$installed_bridge" ]] \
  || { ldd "$prefix/bin/coinquill" | grep ReRIrar; fail "the installed program does not find the installed library"; }

echo "== DESTDIR"
stage=$work/stage
DESTDIR=$stage "$cmake" --install "$build" --config "$config" --prefix /opt/coinquill-test >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; fail "cmake --install with DESTDIR"; }
[[ "$(cd "$stage" && ls -A)" == opt ]] || fail "DESTDIR install wrote outside the prefix: $(cd "$stage" && ls -A)"
installed_files "$stage/opt/coinquill-test" >"$work/staged"
diff -u "$expected" "$work/staged" || fail "the staged files differ from the expected list"
echo "install checks passed"
