#!/usr/bin/env bash
# The Octave package as an Octave user installs it: `pkg install` of the package file into a
# scratch prefix (its folders made first, as pkg needs), then in a new session `pkg load
# tavex` and a short session that reads, edits and writes a model with the installed
# module; last `pkg uninstall` takes every installed file away again. HOME and both package
# lists are the scratch folder's (root installs into the global one), so neither the user's
# Octave packages nor the machine's are touched, and runs side by side keep apart.
# Usage: octave_package.sh OCTAVE_CLI PACKAGE_FILE SOURCE_DIR WORK_DIR
set -euo pipefail
octave=$1 package=$2 source=$3 work=$4
rm -rf "$work"
mkdir -p "$work/home" "$work/prefix/share" "$work/prefix/lib" "$work/run"
cd "$work/run"
unset TAVEX_MODULE
fail() { echo "octave package: $*" >&2; exit 1; }
session() {
  HOME=$work/home "$octave" --no-history --norc --quiet --eval "
    pkg prefix '$work/prefix/share' '$work/prefix/lib';
    pkg local_list '$work/home/octave_packages';
    pkg global_list '$work/home/octave_packages_global';
    $1"
}

version=$(sed -n 's/^project(tavex VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
shown="pkg install build/octave-package/tavex-$version.tar.gz"
grep -qF "$shown" "$source/docs/installing.md" || fail "docs/installing.md does not show '$shown'"

session "pkg install '$package'" || fail "pkg install failed"
out=$(session "
  pkg load tavex
  m = tavex.parse('$source/examples/fourbar.xml');
  m.subsystem.bodies{2}.mass = 2.5;
  tavex.emit(m, 'out.xml');
  again = tavex.parse('out.xml');
  printf('%s %s %g %s\n', tavex.version(), again.subsystem.bodies{2}.name,
         again.subsystem.bodies{2}.mass, __tavex__('module'));") ||
  fail "the installed package does not work: $out"
[[ "$out" == "$version coupler 2.5 $work/prefix/lib/tavex-$version/"*"/tavex.so" ]] ||
  fail "the installed package's session printed '$out'"

session "pkg uninstall tavex" || fail "pkg uninstall failed"
left=$(find "$work/prefix" -mindepth 2)
[ -z "$left" ] || fail "pkg uninstall left $left"
! session "pkg load tavex" 2>/dev/null || fail "pkg load tavex works after pkg uninstall"
echo "octave package: installed, loaded, used and uninstalled"
