# One version for the whole project: the one its CMakeLists.txt declares, given alike by the
# Python package, the command-line tool and the Octave front end.
import os
import re
import subprocess

import pytest

import tavex

from conftest import SOURCE


def declared_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(tavex VERSION ([0-9.]+)", text).group(1)


def test_package_version_is_the_projects():
    assert re.fullmatch(r"[0-9]+\.[0-9]+\.[0-9]+", tavex.__version__)
    assert tavex.__version__ == declared_version()


def test_tool_and_octave_give_the_same_version():
    tool, octave = os.environ.get("TAVEX_TOOL"), os.environ.get("TAVEX_OCTAVE_CLI")
    if not tool or not octave:
        pytest.skip("the tool or the Octave front end is not built here")
    said = subprocess.run([tool, "--version"], check=True, capture_output=True, text=True)
    assert said.stdout == "tavex %s\n" % tavex.__version__
    said = subprocess.run([octave, "--no-history", "--norc", "--quiet", "--path",
                           os.environ["TAVEX_OCTAVE_PATH"], "--eval", "printf('%s', tavex.version())"],
                          check=True, capture_output=True, text=True)
    assert said.stdout == tavex.__version__
