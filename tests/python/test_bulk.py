# One property of many objects at once, both ways.
import numpy
import pytest

import tavex

from conftest import fourbar


def test_reals_vectors_and_matrices_as_one_array():
    s = fourbar().subsystem
    bodies = s.bodies
    masses = tavex.get_all(bodies, "mass")
    numpy.testing.assert_array_equal(masses, [b.mass for b in bodies])
    assert masses.shape == (3,) and masses.flags.writeable   # a fresh array of the caller's
    masses *= 2
    tavex.set_all(bodies, "mass", masses)
    assert [b.mass for b in bodies] == [0.24, 0.62, 0.44]
    tavex.set_all(list(bodies), "mass", 1)                        # one value for all
    assert [b.mass for b in bodies] == [1, 1, 1]

    frames = bodies[1].frames
    positions = tavex.get_all(frames, "position")
    assert positions.shape == (2, 3)
    numpy.testing.assert_array_equal(positions[1], frames[1].position)
    tavex.set_all(frames, "position", [[1, 2, 3], [4, 5, 6]])
    numpy.testing.assert_array_equal(frames[1].position, [4, 5, 6])

    inertias = tavex.get_all(bodies, "inertia")
    assert inertias.shape == (3, 3, 3)
    numpy.testing.assert_array_equal(inertias[2], bodies[2].inertia)
    new = numpy.arange(27.0).reshape(3, 3, 3)
    tavex.set_all(bodies, "inertia", new)
    for i, b in enumerate(bodies):
        numpy.testing.assert_array_equal(b.inertia, new[i])      # [i, j] is row i, column j

    assert tavex.get_all([], "mass").shape == (0,)
    tavex.set_all([], "mass", [])


def test_texts_and_objects_as_lists():
    s = fourbar().subsystem
    bodies = s.bodies
    assert tavex.get_all(bodies, "name") == ["crank", "coupler", "rocker"]
    tavex.set_all(bodies, "name", ["a", "b", "c"])
    assert [b.name for b in bodies] == ["a", "b", "c"]
    tavex.set_all(bodies, "massUnits", "g")                       # one text for all
    assert tavex.get_all(bodies, "massUnits") == ["g"] * 3
    sides = [j.base for j in s.joints]
    targets = tavex.get_all(sides, "connection")
    assert targets[0] == s.grounds[0].frame
    frame = bodies[0].frames[0]
    tavex.set_all(sides, "connection", frame)
    assert all(side.connection == frame for side in sides)
    lists = tavex.get_all(bodies, "frames")
    assert [len(x) for x in lists] == [2, 2, 2] and isinstance(lists[0], tavex.List)


def test_refusals_change_nothing():
    s = fourbar().subsystem
    bodies, frames = s.bodies, s.bodies[0].frames
    before = tavex.get_all(bodies, "mass")
    mixed = [bodies[0], frames[0]]
    for call, error, message in [
            (lambda: tavex.set_all(bodies, "mass", [1, 2]), ValueError, "one value for each of the 3 objects, got 2"),
            (lambda: tavex.set_all(bodies, "mass", [[1, 2]] * 3), ValueError, "expects a real 1x1 double matrix, got a 1x2 matrix"),
            (lambda: tavex.set_all(bodies, "mass", [1j, 2, 3]), ValueError, "complex values are refused"),
            (lambda: tavex.set_all(bodies, "inertia", numpy.ones((3, 2, 2))), ValueError, "^Parameter must be an 3x3 double matrix.$"),
            (lambda: tavex.set_all(frames, "position", numpy.ones((2, 4))), ValueError, "^Parameter must be double array of length 3.$"),
            (lambda: tavex.set_all(mixed, "mass", [1, 2]), AttributeError, "class 'Frame' has no property 'mass'"),
            (lambda: tavex.get_all(mixed, "mass"), AttributeError, "class 'Frame' has no property 'mass'"),
            (lambda: tavex.set_all(bodies, "name", ["a", 1, "c"]), TypeError, "value 2: .* expects a text, got a 1x1 matrix"),
            (lambda: tavex.set_all(bodies, "name", ["a"]), ValueError, "one value for each of the 3 objects, got 1"),
            (lambda: tavex.set_all(bodies, "mass", "heavy"), TypeError, "expected numbers")]:
        with pytest.raises(error, match=message):
            call()
    numpy.testing.assert_array_equal(tavex.get_all(bodies, "mass"), before)
    assert tavex.get_all(bodies, "name") == ["crank", "coupler", "rocker"]
