# emit names every joint side whose connection target is not part of the document it
# writes (the file holds such a side unconnected); the module's own emit says nothing.
import warnings

import pytest

import tavex

from conftest import fourbar


def emitted_warnings(root, path):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        tavex.emit(root, path)
    return [str(w.message) for w in caught if w.category is tavex.ConnectionWarning]


def test_a_whole_model_writes_without_a_word(tmp_path):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        tavex.emit(fourbar(), tmp_path / "out.xml")


def test_sides_whose_targets_left_the_document_are_named(tmp_path):
    m = fourbar()
    s = m.subsystem
    old = s.grounds[0].frame
    assert s.joints[0].base.connection == old
    s.grounds[0].frame = s.bodies[0].frames[1]        # a copy replaces the frame a side uses
    s.joints[1].follower.connection = tavex.Frame(name="loose")
    lost = ('its target, Frame "world" (once at subsystem.grounds[0].frame), is not part of '
            'the written document; the file holds it unconnected')
    assert emitted_warnings(m, tmp_path / "out.xml") == [
        "subsystem.joints[0].base.connection: " + lost,
        'subsystem.joints[1].follower.connection: its target, Frame "loose", is not part of '
        'the written document; the file holds it unconnected',
        "subsystem.joints[3].follower.connection: " + lost]
    back = tavex.parse(tmp_path / "out.xml")
    assert back.subsystem.joints[0].base.connection is None
    assert back.subsystem.joints[1].follower.connection is None
    assert back.subsystem.joints[2].base.connection.name == "CS2"

    # Writing part of a model: references out of the part are named from the part's root.
    assert [w.split(":")[0] for w in emitted_warnings(s.joints[2], tmp_path / "joint.xml")] == [
        "base.connection", "follower.connection"]
    del old


def test_the_modules_own_emit_stays_as_it_is(tmp_path):
    m = fourbar()
    m.subsystem.grounds[0].frame = tavex.Frame()
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        tavex.xml().emit(m, str(tmp_path / "out.xml"))
    assert tavex.parse(tmp_path / "out.xml").subsystem.joints[0].base.connection is None
