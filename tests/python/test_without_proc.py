# Both front ends where /proc is not mounted (a chroot, a sandbox that leaves it out):
# the module is found, and files are read, written, saved and loaded. /proc is unmounted
# in a mount namespace of a child process; where the machine allows none, the test is
# skipped.
import os
import shutil
import subprocess
import sys

import pytest

from conftest import FOURBAR

SANDBOX = 'umount -l /proc && ! test -e /proc/self && exec "$@"'


def without_proc(command, cwd):
    """Runs command with /proc unmounted for it, or skips where that cannot be done."""
    unshare = shutil.which("unshare")
    if unshare is None:
        pytest.skip("no unshare")
    probe = subprocess.run([unshare, "-m", "--propagation", "private", "sh", "-c", SANDBOX,
                            "sh", "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        pytest.skip("/proc cannot be unmounted in a namespace here: " + probe.stderr.strip())
    return subprocess.run([unshare, "-m", "--propagation", "private", "sh", "-c", SANDBOX,
                           "sh"] + command, cwd=cwd, capture_output=True, text=True)


PYTHON = """
import sys, tavex
m = tavex.parse(sys.argv[1])
m.modelName = "changed"
m.subsystem.bodies[0].tag = 2.5
tavex.emit(m, "emitted.xml")
tavex.save(m, "saved.xml")
back = tavex.load("saved.xml")
print(tavex.parse("emitted.xml").modelName, back.modelName, back.subsystem.bodies[0].tag)
"""

OCTAVE = """
m = tavex.parse("%s");
m.modelName = "changed";
tavex.emit(m, "emitted.xml");
tavex.save_model(m, "saved.xml");
emitted = tavex.parse("emitted.xml");
back = tavex.load_model("saved.xml");
printf("%%s %%s\\n", emitted.modelName, back.modelName);
"""


def test_python_reads_and_writes_without_proc(tmp_path):
    done = without_proc([sys.executable, "-c", PYTHON, str(FOURBAR)], tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "changed changed 2.5\n"
    assert sorted(os.listdir(tmp_path)) == ["emitted.xml", "saved.xml"]


def test_octave_reads_and_writes_without_proc(tmp_path):
    cli, path = os.environ.get("TAVEX_OCTAVE_CLI"), os.environ.get("TAVEX_OCTAVE_PATH")
    if not cli or not path:
        pytest.skip("no Octave front end")
    done = without_proc([cli, "--no-history", "--norc", "--quiet", "--path", path,
                         "--eval", OCTAVE % FOURBAR], tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "changed changed\n"
    assert sorted(os.listdir(tmp_path)) == ["emitted.xml", "saved.xml"]
