# Lists: immutable sequences of the objects as they were read.
import pickle

import pytest

import tavex

from conftest import fourbar


def names(objects):
    return [o.name for o in objects]


def test_a_list_is_a_sequence():
    s = fourbar().subsystem
    bodies = s.bodies
    assert isinstance(bodies, tavex.List)
    from collections.abc import Sequence
    assert isinstance(bodies, Sequence)
    assert len(bodies) == 3 and bool(bodies) and not tavex.Body().frames
    assert names(bodies) == ["crank", "coupler", "rocker"]
    assert bodies[-1].name == "rocker" and bodies[-3].name == "crank"
    assert names(bodies[1:]) == ["coupler", "rocker"]
    assert names(bodies[::-1]) == ["rocker", "coupler", "crank"]
    assert isinstance(bodies[:0], tavex.List) and len(bodies[5:]) == 0
    assert bodies[0] in bodies and tavex.Body() not in bodies and 2 not in bodies
    assert bodies.index(bodies[2]) == 2 and bodies.count(bodies[1]) == 1
    assert bodies == s.bodies and bodies != bodies[:1] and bodies != fourbar().subsystem.bodies
    assert bodies == bodies[:] and list(reversed(bodies))[0] == bodies[2]
    for bad in (3, -4):
        with pytest.raises(IndexError):
            bodies[bad]
    with pytest.raises(TypeError, match="integers, slices or names, not float"):
        bodies[1.0]
    with pytest.raises(TypeError):
        bodies[0] = tavex.Body()                     # a snapshot cannot be changed
    with pytest.raises(TypeError):
        hash(bodies)
    assert repr(bodies) == 'tavex.List([<tavex.Body "crank">, <tavex.Body "coupler">, <tavex.Body "rocker">])'


def test_an_element_by_its_name_where_no_other_has_it():
    s = fourbar().subsystem
    bodies = s.bodies
    assert bodies["coupler"] == bodies[1] and bodies.get("rocker") == bodies[2]
    assert s.joints["crank_pivot"].follower.connection == bodies["crank"].frames["CS1"]
    assert "coupler" in bodies and "nobody" not in bodies
    assert bodies.get("nobody") is None and bodies.get("nobody", bodies[1]) == bodies[1]
    with pytest.raises(KeyError, match='no element of bodies is named "nobody"'):
        bodies["nobody"]
    with pytest.raises(TypeError, match="takes a name"):
        bodies.get(0)
    with pytest.raises(KeyError, match='no element of the list is named "b"'):
        tavex.List([tavex.Body(name="a")])["b"]        # a list not read from a property

    # Names are read when asked. Where several elements have the name, neither a lookup nor
    # get() chooses: the error (a LookupError, not a KeyError) names them all.
    bodies[1].name = "crank"
    for choose in (bodies.__getitem__, bodies.get):
        with pytest.raises(LookupError, match='^elements 0 and 1 of bodies are both named '
                           '"crank"; choose one by index$') as raised:
            choose("crank")
        assert not isinstance(raised.value, KeyError)
    bodies[2].name = "crank"
    with pytest.raises(LookupError, match='^elements 0, 1 and 2 of bodies are all named "crank"'):
        bodies["crank"]
    assert "crank" in bodies

    # Any name the model holds is found: the empty name of a new element, any characters.
    added = s.add_bodies()
    assert s.bodies[""] == added
    added.name = "Kurbel \u00e4 \udcff"
    assert s.bodies["Kurbel \u00e4 \udcff"] == added
    del s, bodies, added, choose, raised


def test_a_list_is_read_as_it_is_when_read():
    b = fourbar().subsystem.bodies[0]
    before = b.frames
    added = b.add_frames()
    assert type(added) is tavex.Frame
    assert len(before) == 2 and len(b.frames) == 3
    assert b.frames[-1] == added                     # the element the model holds
    added.name = "tip"
    assert b.frames[2].name == "tip"


def test_assigning_a_sequence_stores_copies_in_order():
    b = fourbar().subsystem.bodies[0]
    frames = b.frames
    b.frames = [frames[1], frames[0], frames[1]]
    assert names(b.frames) == ["CS2", "CS1", "CS2"]
    assert b.frames[0] != frames[1]
    given = tavex.Frame(name="given")
    b.frames = (given,)
    given.name = "changed later"
    assert names(b.frames) == ["given"]
    b.frames = (f for f in frames)                   # any iterable of objects
    assert names(b.frames) == ["CS1", "CS2"]
    b.frames = tavex.List([frames[0]])
    assert names(b.frames) == ["CS1"]
    b.frames = []
    assert len(b.frames) == 0
    for value, error, message in [
            ([frames[0], 1], TypeError, "element 2 of the sequence is not a tavex object but a 'int'"),
            ([tavex.Subsystem()], ValueError, "element 1 expects a handle of class 'Frame', got a handle of class 'Subsystem'"),
            (frames[0], TypeError, "expects a list of handles of class 'Frame', got a handle"),
            ("CS1", TypeError, "got a text"),
            (None, TypeError, "got an empty value")]:
        with pytest.raises(error, match=message):
            b.frames = value
    assert len(b.frames) == 0


def test_making_a_list_from_objects():
    frames = [tavex.Frame(name="a"), tavex.Frame(name="b")]
    assert names(tavex.List(frames)) == ["a", "b"] and len(tavex.List()) == 0
    with pytest.raises(TypeError, match="element 2 is not a tavex object but a 'str'"):
        tavex.List([frames[0], "b"])
    with pytest.raises(TypeError, match="cannot be pickled"):
        pickle.dumps(tavex.List(frames))
