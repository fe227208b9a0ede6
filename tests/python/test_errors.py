# Errors: files that do not read or cannot be written, wrong arguments, pickling; none of
# them disturbs the interpreter or the model.
import math
import os
import pickle
import subprocess

import pytest

import tavex

from conftest import FOURBAR


def test_parse_of_what_does_not_read(tmp_path):
    bad = tmp_path / "bad.xml"
    bad.write_text("<Body>\n  <mass>1</mass>\n  <mass>1,,</mass>\n</Body>\n")
    (tmp_path / "empty.xml").write_bytes(b"")
    (tmp_path / "other.xml").write_text("<Drawing><mass>1</mass></Drawing>\n")
    for name, reason in [("bad.xml", 'not a model document: line 3, column 11: unexpected ","'),
                         ("empty.xml", "not a model document: "),
                         ("other.xml", "the root element <Drawing> names no class; no object is read")]:
        with pytest.warns(tavex.ParseWarning) as caught:
            assert tavex.parse(tmp_path / name) is None
        assert str(caught[0].message).startswith(str(tmp_path / name) + ": ")
        assert reason in str(caught[0].message)
    with pytest.raises(FileNotFoundError):
        tavex.parse(tmp_path / "missing.xml")
    with pytest.raises(IsADirectoryError):
        tavex.parse(tmp_path)
    with pytest.raises(NotADirectoryError):
        tavex.parse(bad / "inside.xml")
    with pytest.raises(ValueError, match="null byte"):
        tavex.parse("fourbar\0.xml")
    with pytest.raises(TypeError):
        tavex.parse(3)


@pytest.mark.parametrize("device", ["/dev/null", "/dev/zero"])
def test_parse_of_a_device_reads_nothing(device):
    if not os.path.exists(device):
        pytest.skip(device + " is not on this machine")
    with pytest.warns(tavex.ParseWarning, match=device + ": a device, not read"):
        assert tavex.parse(device) is None


@pytest.mark.skipif(os.geteuid() == 0, reason="the superuser reads files of any mode")
def test_parse_of_a_file_that_may_not_be_read(tmp_path):
    locked = tmp_path / "locked.xml"
    locked.write_bytes(FOURBAR.read_bytes())
    locked.chmod(0)
    with pytest.raises(PermissionError):
        tavex.parse(locked)


def test_parse_of_a_pipe_reads_it(tmp_path):
    # The writer is another process: every call into the module holds the interpreter lock.
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    with open(FOURBAR, "rb") as source:
        writer = subprocess.Popen(["sh", "-c", 'cat > "$0"', str(fifo)], stdin=source)
    try:
        root = tavex.parse(fifo)
    finally:
        try:
            writer.wait(timeout=60)
        except subprocess.TimeoutExpired:
            writer.kill()
            raise
    assert root.subsystem.name == "fourbar"


def test_paths_of_every_kind(tmp_path):
    for path in (str(FOURBAR), FOURBAR, os.fsencode(FOURBAR)):
        assert tavex.parse(path).modelName == "fourbar"
    root = tavex.parse(FOURBAR)
    for path in (str(tmp_path / "a.xml"), tmp_path / "b.xml", os.fsencode(tmp_path / "c.xml")):
        tavex.emit(root, path)
        assert tavex.parse(path).modelName == "fourbar"


def test_emit_failures_are_os_errors_with_the_modules_message(tmp_path):
    root = tavex.parse(FOURBAR)
    (tmp_path / "plain").write_text("")
    for path, error in [(tmp_path / "missing" / "out.xml", FileNotFoundError),
                        (tmp_path / "plain" / "out.xml", NotADirectoryError),
                        (tmp_path, IsADirectoryError)]:
        with pytest.raises(error) as caught:
            tavex.emit(root, path)
        assert str(caught.value).startswith('[Errno %d] cannot write "%s": ' % (caught.value.errno, path))
    body = tavex.Body(mass=math.nan)
    target = tmp_path / "nan.xml"
    target.write_text("old text")
    with pytest.raises(OSError, match='cannot write ".*nan.xml": cannot write NaN in element "mass"'):
        tavex.emit(body, target)
    assert target.read_text() == "old text"          # the old file stays as it was
    for args, message in [((3, tmp_path / "x.xml"), "emit writes tavex objects, not a 'int'"),
                          ((root, tmp_path / "x.xml", "KinovarXMLFile"), "three texts"),
                          ((root, tmp_path / "x.xml", ("a", "b")), "three texts")]:
        with pytest.raises(TypeError, match=message):
            tavex.emit(*args)
    assert not (tmp_path / "x.xml").exists()


def test_wrong_calls_are_type_errors():
    b = tavex.Body()
    for call, message in [
            (lambda: b.add_frames(5), "method 'add_frames' of class 'Body' takes 0 argument\\(s\\), not 1"),
            (lambda: tavex.xml().parse(3), "argument 1 expects a text, got a 1x1 matrix"),
            (lambda: tavex.tavex_base(), "class 'tavex_base' offers no constructor without arguments"),
            (lambda: tavex.Object(), "not a host class"),
            (lambda: tavex.get_all([b, 3], "mass"), "element 2 of the sequence is not a tavex object")]:
        with pytest.raises(TypeError, match=message):
            call()
    with pytest.raises(tavex.Error, match="class 'Frame' has no property 'mass'"):
        tavex.Body.mass.__get__(tavex.Frame())


def test_an_exception_of_the_callers_code_comes_through_as_it_is():
    # Raised by Python code the front end calls back: an iterable it walks, a value numpy
    # converts. The exception reaches the caller unchanged, and the model is as it was.
    bodies = [tavex.Body(name="a", mass=1), tavex.Body(name="b", mass=2)]

    class Refused(Exception):
        pass

    def failing_objects():
        yield bodies[0]
        raise Refused("no second object")

    class NoNumbers:
        def __array__(self, dtype=None):
            raise Refused("no numbers here")

    for call in [lambda: tavex.get_all(failing_objects(), "mass"),
                 lambda: tavex.set_all(failing_objects(), "mass", 5),
                 lambda: tavex.set_all(bodies, "mass", NoNumbers()),
                 lambda: tavex.List(failing_objects()),
                 lambda: setattr(bodies[0], "mass", NoNumbers())]:
        with pytest.raises(Refused):
            call()
    assert [b.mass for b in bodies] == [1, 2]


def test_objects_cannot_be_pickled():
    b = tavex.Body(name="crank")
    with pytest.raises(TypeError, match="cannot be pickled.*tavex.save"):
        pickle.dumps(b)
    assert b.name == "crank"
