# Identity and lifetime: objects of the same model object are equal; dropping the last
# Python reference lets the model go, and the module's live-object count returns to zero.
import gc

import numpy

import tavex
from tavex import _tavex

from conftest import FOURBAR, fourbar, live_counts


def test_the_same_model_object_gives_equal_objects():
    m = fourbar()
    s1, s2 = m.subsystem, m.subsystem
    assert s1 == s2 and not (s1 != s2) and hash(s1) == hash(s2)
    assert s1 is not s2
    assert m.subsystem.bodies[0] == m.subsystem.bodies[0]
    assert m.subsystem.bodies[0] != m.subsystem.bodies[1]
    assert len({m.subsystem.bodies[0], m.subsystem.bodies[0], m.subsystem.bodies[1]}) == 2
    assert m != 1 and m != None  # noqa: E711
    joint = m.subsystem.joints[0]
    assert joint.base.connection == m.subsystem.grounds[0].frame


def test_an_inner_object_outlives_the_root():
    m = fourbar()
    f = m.subsystem.bodies[1].frames[0]
    del m
    gc.collect()
    assert f.name == "CS1"
    f.position = [1, 2, 3]
    numpy.testing.assert_array_equal(f.position, [1, 2, 3])


def test_everything_let_go_gives_the_count_back_to_zero():
    objects, handles = live_counts()
    assert objects == 0   # nothing of the module is alive between tests
    for round in range(25):
        m = tavex.parse(FOURBAR)
        b = m.subsystem.bodies[round % 3]
        b.mass = round
        b.inertia = numpy.eye(3) * round
        f = b.add_frames()
        f.name = "f%d" % round
        m.subsystem.joints[0].base.connection = f
        copy = tavex.Subsystem()
        copy.bodies = m.subsystem.bodies
        shown = str(m) + str(b) + repr(m.subsystem.bodies)
        masses = tavex.get_all(m.subsystem.bodies, "mass")
        assert _tavex.live_objects() > 0
        del m, b, f, copy, shown, masses
        assert live_counts() == (objects, handles), "round %d" % round


def test_failed_calls_leave_nothing_behind():
    before = live_counts()
    b = tavex.Body()
    for value in (numpy.ones(2), "x", [b]):
        try:
            b.inertia = value
        except (TypeError, ValueError):
            pass
    try:
        b.frames = [b]
    except ValueError:
        pass
    try:
        tavex.Body(mass="heavy")
    except TypeError:
        pass
    del b, value
    assert live_counts() == before
