# The Python guide's first example, run line by line as a user types it, then what it did.
import os
import shutil
import subprocess

import numpy
import pytest

import tavex

from conftest import EXAMPLES, fourbar, readme_example


def test_readme_example_line_by_line(tmp_path, monkeypatch, capsys):
    shutil.copy(EXAMPLES / "fourbar.xml", tmp_path)
    monkeypatch.chdir(tmp_path)
    lines = readme_example()
    assert len(lines) >= 8
    scope = {}
    for line in lines:
        exec(compile(line, "docs/python.md", "exec"), scope)
    m, b, f, j, crank = scope["m"], scope["b"], scope["f"], scope["j"], scope["crank"]

    assert type(m) is tavex.KinovarXMLFile and type(b) is tavex.Body
    assert b.name == "coupler"
    assert type(j) is tavex.SimpleJoint
    shown = [line.strip() for line in capsys.readouterr().out.splitlines()]
    assert crank == m.subsystem.bodies[0]
    for expected in (tavex.__version__, "tavex.KinovarXMLFile object with properties:", 'modelName: "fourbar"',
                     'subsystem: <tavex.Subsystem "fourbar">'):
        assert expected in shown

    # The file written holds the changes, and nothing else changed.
    back = tavex.parse("out.xml")
    c = back.subsystem.bodies[1]
    assert (c.name, c.mass) == ("coupler", 2.5)
    numpy.testing.assert_array_equal(c.inertia, numpy.eye(3) * 0.1)
    assert [x.name for x in c.frames] == ["CS1", "CS2", "tip"]
    numpy.testing.assert_array_equal(c.frames[2].position, [0, 0, 0.3])
    assert back.subsystem.bodies[0].mass == m.subsystem.bodies[0].mass
    assert len(back.subsystem.joints) == len(m.subsystem.joints)
    del scope, m, b, f, j, crank, back, c


def test_example_output_reads_with_the_tool(tmp_path):
    tool = os.environ.get("TAVEX_TOOL")
    if not tool:
        pytest.skip("TAVEX_TOOL names no command-line tool")
    model = fourbar()
    model.subsystem.bodies[1].mass = 2.5
    tavex.emit(model, tmp_path / "out.xml")
    del model
    shown = subprocess.run([tool, "show", str(tmp_path / "out.xml")], check=True,
                           capture_output=True, text=True).stdout
    assert 'Body "coupler", mass 2.5 kg, 2 frames' in shown


def test_doctype_line(tmp_path):
    model = fourbar()
    tavex.emit(model, tmp_path / "doctype.xml", doctype=("KinovarXMLFile", "SYSTEM", "kinovar.dtd"))
    lines = (tmp_path / "doctype.xml").read_text().splitlines()
    assert lines[:2] == ['<?xml version="1.0"?>', '<!DOCTYPE KinovarXMLFile SYSTEM "kinovar.dtd" >']
    assert type(tavex.parse(tmp_path / "doctype.xml")) is tavex.KinovarXMLFile
