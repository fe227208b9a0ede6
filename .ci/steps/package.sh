#!/usr/bin/env bash
# The Debian package: `make package` makes it from the full build; its control fields and
# contents are checked with dpkg-deb and the whole with lintian, then it is installed into
# a scratch root (never the machine's /usr) and the tool, its libraries, its manual page and
# the Python package are used from there.
set -euo pipefail
cd "$(dirname "$0")/../.."

timeout 900 make package >/dev/null
version=$(sed -n 's/^project(tavex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=build/tavex_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "package: $deb was not made" >&2; exit 1; }
fail() { echo "package: $*" >&2; exit 1; }

# Control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tavex ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
for needed in libc6 libstdc++6 python3 python3-numpy; do
  field Depends | grep -q "\b$needed\b" || fail "Depends ('$(field Depends)') lacks $needed"
done

# Contents: everything under /usr, every part there, no Octave front end.
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for wanted in ./usr/bin/tavex ./usr/lib/tavex/tavex.so \
  ./usr/lib/libkdd.so.0 ./usr/lib/libvn.so.0 ./usr/lib/libvornel_runtime.so.0 \
  ./usr/lib/libkdd.so.$version ./usr/include/vornel/runtime/runtime.hpp \
  ./usr/include/vornel/kdd/kdd.hpp ./usr/include/vornel/vn/vn.h \
  ./usr/lib/pkgconfig/tavex.pc ./usr/lib/cmake/tavex/tavexConfig.cmake \
  ./usr/share/man/man1/tavex.1.gz ./usr/share/man/man1/tavex-show.1.gz \
  ./usr/share/man/man1/tavex-check.1.gz ./usr/share/bash-completion/completions/tavex \
  ./usr/share/doc/tavex/copyright ./usr/share/doc/tavex/changelog.gz \
  ./usr/lib/python3/dist-packages/tavex/__init__.py; do
  grep -qxF "$wanted" <<<"$contents" || fail "the package lacks $wanted"
done
outside=$(grep -v '^\./usr/' <<<"$contents" | grep -vx '\./' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
! grep -q octave <<<"$contents" || fail "the Octave front end is in the package"
shlibs=$(dpkg-deb --info "$deb" shlibs)
grep -qx "libkdd 0 tavex (>= $version)" <<<"$shlibs" || fail "no shlibs entry for libkdd: $shlibs"
[ "$(dpkg-deb --info "$deb" triggers)" = 'activate-noawait ldconfig' ] || fail "no ldconfig trigger"
latest=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/tavex/changelog.gz | zcat |
  sed -n '1s/^tavex (\([^)]*\)).*/\1/p')
[ "$latest" = "$version" ] ||
  fail "the changelog's latest entry is not version $version"

# lintian: no error, and no warning but those the package's form makes on purpose: the host
# stand-in's libraries ship with the tool in one package rather than each in a library
# package with a -dev package for its headers and .so link; the libraries and tavex.pc go
# to /usr/lib, the folder the build is configured with for every prefix, rather than to the
# multiarch folder; CPack's postinst and postrm call ldconfig beside the ldconfig trigger.
expected_warnings='link-to-shared-library-in-wrong-package
maintscript-calls-ldconfig
package-name-doesnt-match-sonames
pkg-config-unavailable-for-cross-compilation'
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh ci)"
tags=$(lintian "$deb" 2>/dev/null || true)
! grep -q '^E: ' <<<"$tags" || fail "lintian reports errors:
$tags"
unexpected=$(sed -n 's/^W: tavex: \([a-z0-9-]*\).*/\1/p' <<<"$tags" | sort -u |
  comm -23 - <(sort <<<"$expected_warnings"))
[ -z "$unexpected" ] || fail "lintian warns of more than it did: $unexpected
$tags"

# Installed into a scratch root with its own dpkg database. The root has no shell to run
# the package's scripts in, so dpkg runs them here, with an ldconfig that leaves this
# machine's linker cache alone.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/stub"
touch "$root/var/lib/dpkg/status"
printf '#!/bin/sh\necho "$DPKG_ROOT" >>"%s/stub/ldconfig.calls"\n' "$root" >"$root/stub/ldconfig"
chmod +x "$root/stub/ldconfig"
PATH=$root/stub:$PATH dpkg --root="$root" --force-not-root --force-depends \
  --force-script-chrootless --log=/dev/null --install "$deb" >/dev/null 2>"$root/dpkg.err" ||
  fail "dpkg --install failed: $(cat "$root/dpkg.err")"
grep -qx "$root" "$root/stub/ldconfig.calls" || fail "the package's postinst did not run ldconfig"
dpkg --root="$root" --status tavex | grep -qx 'Status: install ok installed' || fail "not installed"
tool=$root/usr/bin/tavex
# grep -q stops reading at the first match; with pipefail the writer's SIGPIPE would fail
# the pipe, so each command's whole output is taken first.
grep -q "=> $root/usr/bin/../lib/libvornel_runtime.so.0 " <<<"$(ldd "$tool")" ||
  fail "the tool does not use the root's runtime: $(ldd "$tool")"
grep -q 'Body "crank", mass 0.12 kg' <<<"$(env -u TAVEX_MODULE "$tool" show examples/fourbar.xml)" ||
  fail "the installed tool does not show the example"
env -u TAVEX_MODULE "$tool" get examples/fourbar.xml 'subsystem.bodies["rocker"].mass' |
  grep -qx 0.22 ||
  fail "the installed tool does not read a property"
grep -q 'tavex get FILE PATH' <<<"$(MANWIDTH=80 man -l "$root/usr/share/man/man1/tavex-get.1.gz")" ||
  fail "the installed manual page does not render"
example=$PWD/examples/fourbar.xml
python=$(cd "$root" && env -u TAVEX_MODULE PYTHONPATH="$root/usr/lib/python3/dist-packages" \
  /usr/bin/python3 -c 'import tavex
m = tavex.parse("'"$example"'")
print(tavex._tavex.module_path(), m.subsystem.bodies[2].mass)') ||
  fail "the installed Python package does not import"
[ "$python" = "$root/usr/lib/tavex/tavex.so 0.22" ] ||
  fail "the installed Python package printed '$python'"
echo "package: $deb checked and installed into a scratch root"
