# save and load keep a model whole: the document emit writes, with the values it does not
# hold in one-line comments after its first line; the same bytes as the Octave front end's.
import math
import os
import stat
import subprocess
import sys
import time
import warnings

import numpy
import pytest

import tavex

from conftest import fourbar


def edited_model():
    m = fourbar()
    b = m.subsystem.bodies[0]
    b.tag = 2.5
    b.handle.h = -1e-5
    b.handle.name = 'a-->b\nc %41 \xe9 "q" <&>'
    b.mass = 0.123456789012345
    f = b.frames[1]
    f.port.h = 7
    f.position = [1 / 3, -0.0, 1e300]
    m.subsystem.tag = math.nan
    return m


BLOCK = [
    "<!-- tavex-save 1 -->",
    "<!-- tavex-host subsystem.tag=nan -->",
    "<!-- tavex-host subsystem.bodies[0].tag=2.5 -->",
    '<!-- tavex-host subsystem.bodies[0].handle.name="a%2D%2D%3Eb%0Ac %2541 %C3%A9 "q" %3C%26%3E" -->',
    "<!-- tavex-host subsystem.bodies[0].handle.h=%2D1e%2D05 -->",
    "<!-- tavex-host subsystem.bodies[0].mass=0.123456789012345 -->",
    "<!-- tavex-host subsystem.bodies[0].frames[1].port.h=7 -->",
    "<!-- tavex-host subsystem.bodies[0].frames[1].position=0.3333333333333333, %2D0, 1e+300 -->",
]


def test_the_saved_file_is_the_document_with_the_block(tmp_path):
    m = edited_model()
    tavex.save(m, tmp_path / "saved.xml")
    lines = (tmp_path / "saved.xml").read_text().split("\n")
    assert lines[0] == '<?xml version="1.0"?>'
    assert lines[1:1 + len(BLOCK)] == BLOCK
    assert not lines[1 + len(BLOCK)].startswith("<!--")
    tavex.emit(m, tmp_path / "emitted.xml")
    assert "\n".join(lines[:1] + lines[1 + len(BLOCK):]) == (tmp_path / "emitted.xml").read_text()


def test_load_gives_everything_back(tmp_path):
    m = edited_model()
    tavex.save(m, tmp_path / "saved.xml")
    plain = tavex.parse(tmp_path / "saved.xml")
    assert plain.subsystem.bodies[0].tag == 0 and plain.subsystem.bodies[0].mass == 0.123457
    back = tavex.load(tmp_path / "saved.xml")
    c, b = back.subsystem.bodies[0], m.subsystem.bodies[0]
    assert (c.tag, c.handle.h, c.handle.name, c.mass) == (2.5, -1e-5, b.handle.name, b.mass)
    position = c.frames[1].position
    numpy.testing.assert_array_equal(position, [1 / 3, 0, 1e300])
    assert math.copysign(1, position[1]) == -1
    assert c.frames[1].port.h == 7 and math.isnan(back.subsystem.tag)
    assert back.subsystem.joints[0].follower.connection == c.frames[0]

    # Any object, by paths from itself; a plain document loads as it reads.
    tavex.save(b.frames[1], tmp_path / "frame.xml")
    assert "<!-- tavex-host port.h=7 -->" in (tmp_path / "frame.xml").read_text().split("\n")
    g = tavex.load(tmp_path / "frame.xml")
    assert type(g) is tavex.Frame and g.port.h == 7
    tavex.emit(m, tmp_path / "emitted.xml")
    assert type(tavex.load(tmp_path / "emitted.xml")) is tavex.KinovarXMLFile
    (tmp_path / "bad.xml").write_text("<Body>")
    with pytest.warns(tavex.ParseWarning, match="not a model document"):
        assert tavex.load(tmp_path / "bad.xml") is None
    with pytest.raises(FileNotFoundError):
        tavex.load(tmp_path / "missing.xml")


def test_entries_that_cannot_be_set_are_passed_over(tmp_path):
    emitted = tmp_path / "emitted.xml"
    tavex.emit(fourbar(), emitted)
    body = emitted.read_text().split("\n", 1)[1]
    edited = tmp_path / "edited.xml"
    edited.write_text('<?xml version="1.0"?>\n<!-- tavex-save 1 -->\n'
                      "<!-- tavex-host subsystem.bodies[7].tag=1 -->\n"
                      "<!-- tavex-host subsystem.nothing=1 -->\n"
                      "<!-- a comment of someone else -->\n"
                      '<!-- tavex-host subsystem.bodies[1].mass="heavy" -->\n'
                      "<!-- tavex-host subsystem.bodies[1].tag=%2D4 -->\n"
                      "<!-- tavex-host subsystem.bodies[1].inertia=1, 2 -->\n" + body)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        e = tavex.load(edited)
    assert e.subsystem.bodies[1].tag == -4
    messages = [str(w.message) for w in caught if w.category is tavex.LoadWarning]
    assert len(messages) == 4
    assert "subsystem.bodies[7].tag=1" in messages[0] and "no element 7" in messages[0]
    assert "subsystem.nothing=1" in messages[1]
    assert "heavy" in messages[2] and "inertia" in messages[3]

    newer = tmp_path / "newer.xml"
    newer.write_text('<?xml version="1.0"?>\n<!-- tavex-save 2 -->\n'
                     "<!-- tavex-host subsystem.tag=5 -->\n" + body)
    with pytest.warns(tavex.LoadWarning, match="in a format newer than"):
        assert tavex.load(newer).subsystem.tag == 0


def test_save_replaces_files_as_emit_does(tmp_path):
    target = tmp_path / "model.xml"
    target.write_text("old text")
    target.chmod(0o640)
    link = tmp_path / "link.xml"
    link.symlink_to(target.name)
    tavex.save(fourbar(), link)
    assert link.is_symlink() and stat.S_IMODE(target.stat().st_mode) == 0o640
    assert tavex.load(target).modelName == "fourbar"
    with pytest.raises(OSError, match="cannot write NaN"):
        tavex.save(tavex.Body(mass=math.nan), target)
    assert tavex.load(target).modelName == "fourbar"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["link.xml", "model.xml"]

    # An open descriptor's path is written through the descriptor, not replaced.
    read, write = os.pipe()
    try:
        tavex.save(tavex.Body(name="piped"), "/proc/self/fd/%d" % write)
        os.close(write)
        write = None
        with os.fdopen(read, "rb") as pipe:
            read = None
            text = pipe.read()
    finally:
        for fd in (read, write):
            if fd is not None:
                os.close(fd)
    assert text.startswith(b'<?xml version="1.0"?>\n<!-- tavex-save 1 -->\n') and b'"piped"' in text


def run_octave(script, cwd):
    cli, path = os.environ.get("TAVEX_OCTAVE_CLI"), os.environ.get("TAVEX_OCTAVE_PATH")
    if not cli or not path:
        pytest.skip("no Octave front end to compare with")
    return subprocess.run([cli, "--no-history", "--norc", "--quiet", "--path", path,
                           "--eval", script], cwd=cwd, check=True, capture_output=True,
                          text=True).stdout


def test_octave_reads_what_python_saves_and_the_other_way(tmp_path):
    tavex.save(edited_model(), tmp_path / "python.xml")
    shown = run_octave(
        'm = tavex.load_model("python.xml"); b = m.subsystem.bodies{1};'
        'printf("%.17g %.17g %.17g %d\\n", b.tag, b.handle.h, b.mass, isnan(m.subsystem.tag));'
        'tavex.save_model(m, "octave.xml");', tmp_path)
    assert shown == "2.5 -1.0000000000000001e-05 0.123456789012345 1\n"
    # The same entries (in an order of the writer's choice) before the same document.
    ours = (tmp_path / "python.xml").read_text().split("\n")
    theirs = (tmp_path / "octave.xml").read_text().split("\n")
    assert sorted(theirs) == sorted(ours) and theirs[len(BLOCK) + 1:] == ours[len(BLOCK) + 1:]
    back = tavex.load(tmp_path / "octave.xml")
    assert back.subsystem.bodies[0].handle.name == edited_model().subsystem.bodies[0].handle.name


@pytest.mark.parametrize("make", ["read_only", "hard_link"])
def test_save_refuses_what_emit_refuses_unless_forced(tmp_path, make):
    target = tmp_path / "model.xml"
    target.write_text("old text")
    if make == "read_only":
        target.chmod(0o444)  # refused by its mode, whoever saves
        why = "read-only"
    else:
        os.link(target, tmp_path / "other.xml")
        why = "other name"
    with pytest.raises(OSError, match=why):
        tavex.save(fourbar(), target)
    assert target.read_text() == "old text"
    with pytest.raises(OSError, match=why):
        tavex.emit(fourbar(), target)

    tavex.save(fourbar(), target, force=True)
    assert tavex.load(target).modelName == "fourbar"
    if make == "read_only":
        assert stat.S_IMODE(target.stat().st_mode) == 0o444
    else:
        # The other name keeps the old text; the saved name has the new one.
        assert (tmp_path / "other.xml").read_text() == "old text"
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(
        ["model.xml"] + (["other.xml"] if make == "hard_link" else []))


def test_save_keeps_extended_attributes(tmp_path):
    target = tmp_path / "model.xml"
    target.write_text("old text")
    try:
        os.setxattr(target, "user.origin", b"drawing office")
    except OSError:
        pytest.skip("this file system keeps no user attributes")
    tavex.save(fourbar(), target)
    assert os.getxattr(target, "user.origin") == b"drawing office"


SAVING = """
import sys, tavex
m = tavex.KinovarXMLFile()
for i in range(3000):
    m.subsystem.add_bodies().name = "b%d" % i
print("saving", flush=True)
while True:
    tavex.save(m, sys.argv[1])
"""


@pytest.mark.parametrize("signal_number", [15, 2, 1])
def test_a_signal_during_save_leaves_no_temporary_file(tmp_path, signal_number):
    target = tmp_path / "model.xml"
    child = subprocess.Popen([sys.executable, "-c", SAVING, str(target)],
                             stdout=subprocess.PIPE, cwd=tmp_path)
    try:
        assert child.stdout.readline() == b"saving\n"
        # Some saves done, one under way.
        deadline = time.monotonic() + 30
        while not target.exists() and time.monotonic() < deadline:
            time.sleep(0.01)
        time.sleep(0.2)
        child.send_signal(signal_number)
        child.wait(timeout=30)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        child.stdout.close()
    assert child.returncode == -signal_number
    assert [p.name for p in tmp_path.iterdir()] == ["model.xml"]
    assert len(tavex.load(target).subsystem.bodies) == 3000
