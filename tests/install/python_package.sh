#!/usr/bin/env bash
# The Python package installed as a user installs it, each time into a fresh virtual
# environment that sees Debian's numpy (--system-site-packages) and no package index:
# `pip install --no-build-isolation --no-index .` from the source tree, and a wheel made
# by `python3 -m build --no-isolation --wheel` installed with `pip install --no-index`. Both
# take the binaries of the given build (TAVEX_BUILD_DIR); each installed copy then reads,
# edits and writes a model from outside the source and build trees, with its own module,
# and pip uninstall leaves nothing of it.
# Usage: python_package.sh PYTHON SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
python=$1 source=$2 build=$3 work=$4
rm -rf "$work"
mkdir -p "$work/run"
export TAVEX_BUILD_DIR=$build PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INPUT=1
unset TAVEX_MODULE PYTHONPATH
fail() { echo "python package: $*" >&2; exit 1; }

# The installed copy, run from a folder of its own: the package and the module it loads are
# the environment's, no binary it ships names the build tree, and a model round-trips.
smoke() {
  local venv=$1 package
  package=$("$venv/bin/python" -c 'import sysconfig; print(sysconfig.get_path("platlib"))')/tavex
  [ -f "$package/__init__.py" ] || fail "no package in $package"
  [ -f "$package/__init__.pyi" ] && [ -f "$package/py.typed" ] || fail "no type information in $package"
  ! grep -lF "$build/" "$package"/*.so* >&2 || fail "binaries in $package name the build tree"
  (cd "$work/run" && "$venv/bin/python" - "$source/examples/fourbar.xml" "$package") <<'PY'
import os, sys, tavex
example, package = sys.argv[1:]
assert os.path.dirname(tavex.__file__) == package, tavex.__file__
assert tavex._tavex.module_path().startswith(package + os.sep), tavex._tavex.module_path()
m = tavex.parse(example)
m.subsystem.bodies[1].mass = 2.5
tavex.emit(m, "out.xml")
again = tavex.parse("out.xml")
assert [b.name for b in again.subsystem.bodies] == ["crank", "coupler", "rocker"]
assert again.subsystem.bodies[1].mass == 2.5
print("ok")
PY
}

# The installing guide gives the same commands.
for command in '/usr/bin/python3 -m venv --system-site-packages venv' \
  'TAVEX_BUILD_DIR=build venv/bin/pip install --no-build-isolation --no-index .' \
  'TAVEX_BUILD_DIR=build /usr/bin/python3 -m build --no-isolation --wheel' \
  'venv/bin/pip install --no-index dist/tavex-*.whl'; do
  grep -qF "\`$command\`" "$source/docs/installing.md" || fail "docs/installing.md does not show \`$command\`"
done

"$python" -m venv --system-site-packages "$work/pip"
(cd "$source" && "$work/pip/bin/pip" install --quiet --no-build-isolation --no-index .) ||
  fail "pip install . failed"
[ "$(smoke "$work/pip")" = ok ] || fail "the copy pip installed does not work"
"$work/pip/bin/pip" uninstall --quiet --yes tavex || fail "pip uninstall failed"
left=$(find "$work/pip/lib" -path '*-packages/tavex*')
[ -z "$left" ] || fail "pip uninstall left $left"

(cd "$source" && "$python" -m build --no-isolation --wheel --outdir "$work/dist" . >"$work/build.log") ||
  fail "python3 -m build failed: $(cat "$work/build.log")"
wheels=("$work"/dist/tavex-*.whl)
[ ${#wheels[@]} -eq 1 ] && [ -f "${wheels[0]}" ] || fail "not one wheel made: ${wheels[*]}"
tag=$("$python" -c 'import sys; print("cp%d%d" % sys.version_info[:2])')
[[ "$(basename "${wheels[0]}")" == tavex-*-"$tag"-"$tag"-linux_* ]] ||
  fail "$(basename "${wheels[0]}") is not a wheel for this interpreter and platform"
"$python" -m venv --system-site-packages "$work/wheel"
"$work/wheel/bin/pip" install --quiet --no-index "${wheels[0]}" || fail "the wheel does not install"
[ "$(smoke "$work/wheel")" = ok ] || fail "the copy installed from the wheel does not work"
echo "python package: pip install . and the wheel $(basename "${wheels[0]}") work"
