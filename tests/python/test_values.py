# Every kind of value both ways, and the values the host refuses, which change nothing.
import numpy
import pytest

import tavex

from conftest import fourbar


def test_reals():
    b = fourbar().subsystem.bodies[0]
    assert b.mass == 0.12 and type(b.mass) is float
    for given, stored in [(-3.25e-7, -3.25e-7), (3, 3.0), (numpy.float32(0.5), 0.5),
                          (numpy.int64(7), 7.0), (numpy.array(1.5), 1.5), ([2.5], 2.5),
                          (True, 1.0)]:
        b.mass = given
        assert b.mass == stored and type(b.mass) is float
    refused = [
        ([1, 2], ValueError, "property 'mass' of class 'Body' expects a real 1x1 double matrix, got a 1x2 matrix"),
        (numpy.zeros((0,)), ValueError, "got a 1x0 matrix"),
        ("1", TypeError, "expects a real 1x1 double matrix, got a text"),
        (None, TypeError, "got an empty value"),
        (b, TypeError, "got a handle of class 'Body'"),
        (1j, ValueError, "complex values are refused"),
        (numpy.complex128(2), ValueError, "complex values are refused"),
        ({}, TypeError, "no kind of value for a value of type 'dict'"),
        (numpy.ones((2, 2, 2)), ValueError, "at most two dimensions, not an array of shape (2, 2, 2)"),
    ]
    b.mass = 0.25
    for value, error, message in refused:
        with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")):
            b.mass = value
    assert b.mass == 0.25


def test_texts():
    b = fourbar().subsystem.bodies[0]
    assert b.name == "crank"
    for text in ["crank 2 ÄÖ", "", "quote \" and \\ and\nnewline"]:
        b.name = text
        assert b.name == text
    b.name = b"bytes \xff kept"
    assert b.name == "bytes \udcff kept"          # undecodable bytes come back as surrogates
    b.name = b.name                                 # and go back as the same bytes
    assert b.name.encode("utf-8", "surrogateescape") == b"bytes \xff kept"
    for value, error, message in [
            (5, TypeError, "property 'name' of class 'Body' expects a text, got a 1x1 matrix"),
            ("a\0b", ValueError, "expects a text without NUL characters"),
            (["a"], TypeError, "no kind of value|expected numbers")]:
        with pytest.raises(error, match=message):
            b.name = value
    assert b.name.encode("utf-8", "surrogateescape") == b"bytes \xff kept"


def test_vectors():
    f = fourbar().subsystem.bodies[0].frames[1]
    p = f.position
    assert isinstance(p, numpy.ndarray) and p.shape == (3,) and p.dtype == numpy.float64
    numpy.testing.assert_array_equal(p, [0.1, 0, 0])
    with pytest.raises(ValueError, match="read-only"):
        f.position[0] = 5                            # could not reach the model: refused
    numpy.testing.assert_array_equal(f.position, [0.1, 0, 0])
    for given in ([1, 2, 3], (1.0, 2, 3), numpy.array([1, 2, 3], dtype=numpy.int32),
                  numpy.array([[1], [2], [3]]), numpy.array([[1, 2, 3]]), range(1, 4)):
        f.position = [0, 0, 0]
        f.position = given
        numpy.testing.assert_array_equal(f.position, [1, 2, 3])
    copy = f.position.copy()
    copy[2] = -1
    f.position = copy
    numpy.testing.assert_array_equal(f.position, [1, 2, -1])
    for value, error, message in [
            ([1, 2], ValueError, "^Parameter must be double array of length 3.$"),
            ([1, 2, 3, 4], ValueError, "^Parameter must be double array of length 3.$"),
            (numpy.ones((3, 3)), ValueError, "^Parameter must be double array of length 3.$"),
            ([1 + 1j, 2, 3], ValueError, "complex values are refused"),
            (["a", "b", "c"], TypeError, "expected numbers"),
            ("1, 2, 3", TypeError, "expects a matrix, got a text")]:
        with pytest.raises(error, match=message):
            f.position = value
    numpy.testing.assert_array_equal(f.position, [1, 2, -1])


def test_matrices_are_indexed_row_then_column(tmp_path):
    # The file holds a matrix column by column: the values 1 to 9 make the host matrix
    # whose first column is 1, 2, 3 and whose row 1, column 2 is 4.
    document = tmp_path / "body.xml"
    document.write_text('<?xml version="1.0"?>\n<Body><inertia>1,2,3,4,5,6,7,8,9</inertia></Body>\n')
    b = tavex.parse(document)
    inertia = b.inertia
    assert inertia.shape == (3, 3)
    assert inertia[0, 1] == 4
    numpy.testing.assert_array_equal(inertia[:, 0], [1, 2, 3])
    numpy.testing.assert_array_equal(inertia[0, :], [1, 4, 7])
    with pytest.raises(ValueError, match="read-only"):
        inertia[0, 0] = 0
    # Back in the same layout: written as it was read.
    tavex.emit(b, tmp_path / "back.xml")
    assert "<inertia>1,2,3,4,5,6,7,8,9</inertia>" in (tmp_path / "back.xml").read_text()

    b.inertia = numpy.arange(9).reshape(3, 3)
    assert b.inertia[0, 1] == 1 and b.inertia[1, 0] == 3
    b.inertia = [[1, 0, 0], [0, 2, 0], [0, 0, 3]]
    numpy.testing.assert_array_equal(b.inertia, numpy.diag([1, 2, 3]))
    for value, error, message in [
            (numpy.ones(9), ValueError, r"^Parameter must be an 3x3 double matrix.$"),
            (numpy.ones((3, 2)), ValueError, r"^Parameter must be an 3x3 double matrix.$"),
            (1, ValueError, r"^Parameter must be an 3x3 double matrix.$"),
            (numpy.eye(3) * 1j, ValueError, "complex values are refused"),
            (numpy.ones((3, 3, 1)), ValueError, "at most two dimensions"),
            (numpy.array(["1"] * 9).reshape(3, 3), TypeError, "expected numbers")]:
        with pytest.raises(error, match=message):
            b.inertia = value
    numpy.testing.assert_array_equal(b.inertia, numpy.diag([1, 2, 3]))


def test_objects():
    m = fourbar()
    s = m.subsystem
    assert type(s) is tavex.Subsystem
    other = tavex.Subsystem(name="replacement")
    m.subsystem = other                              # stores a copy
    assert m.subsystem.name == "replacement" and m.subsystem != other
    other.name = "changed later"
    assert m.subsystem.name == "replacement"

    side = tavex.JointSide()
    assert side.connection is None
    f = s.bodies[0].frames[0]
    side.connection = f                              # a reference: the object itself
    assert side.connection == f
    with pytest.raises(ValueError, match="expects a handle of class 'Connectable', got an empty handle"):
        side.connection = None
    with pytest.raises(ValueError, match="got a handle of class 'Subsystem'"):
        side.connection = s
    with pytest.raises(TypeError, match="expects a handle of class 'Connectable', got a text"):
        side.connection = "CS1"
    assert side.connection == f


def test_properties_cannot_be_deleted_or_invented():
    b = tavex.Body()
    with pytest.raises(AttributeError, match="cannot delete property 'mass'"):
        del b.mass
    with pytest.raises(AttributeError):
        b.mas = 3                                    # no such property: no new attribute either
    with pytest.raises(AttributeError):
        b.mas


def test_keyword_arguments_set_properties():
    b = tavex.Body(name="crank", mass=0.12, inertia=numpy.eye(3))
    assert (b.name, b.mass, b.inertia[2, 2]) == ("crank", 0.12, 1)
    with pytest.raises(TypeError, match="takes no positional arguments"):
        tavex.Body("crank")
    with pytest.raises(ValueError, match="Parameter must be an 3x3 double matrix."):
        tavex.Body(inertia=[1, 2])
    with pytest.raises(AttributeError):
        tavex.Body(weight=1)
