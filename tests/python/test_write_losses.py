# What a write cannot keep is said, not lost quietly: a side parse read unconnected (its
# connection would close a cycle) and a text the file gives back otherwise.
import warnings

import tavex

from conftest import SOURCE

CYCLE = SOURCE / "tests" / "tools" / "fixtures" / "side_cycle.xml"


def caught(write):
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        write()
    return [(w.category, str(w.message)) for w in seen]


def test_a_side_read_unconnected_is_named_by_emit_and_save_while_it_stays_so(tmp_path):
    m = tavex.parse(CYCLE)
    side = ('subsystem.joints["b"].base: its connection to subsystem.joints["a"].base closes a '
            'cycle of ownership and connections and was not read; the file holds the side '
            'unconnected')
    assert caught(lambda: tavex.emit(m, tmp_path / "e.xml")) == [(tavex.ConnectionWarning, side)]
    assert caught(lambda: tavex.save(m, tmp_path / "s.xml")) == [(tavex.ConnectionWarning, side)]
    # A model of the same text read again is another model, with its own note.
    other = tavex.parse(CYCLE)
    other.subsystem.joints[1].base.connection = other.subsystem.grounds[0].frame
    assert caught(lambda: tavex.emit(other, tmp_path / "o.xml")) == []
    assert len(caught(lambda: tavex.emit(m, tmp_path / "e.xml"))) == 1
    # Once connected again, there is nothing to say.
    m.subsystem.joints[1].base.connection = m.subsystem.grounds[0].frame
    assert caught(lambda: tavex.emit(m, tmp_path / "e.xml")) == []


def test_texts_that_do_not_read_back_are_named_with_both_forms(tmp_path):
    m = tavex.parse(SOURCE / "examples" / "fourbar.xml")
    m.subsystem.name = 'a"b'                     # a lone double quote
    m.subsystem.bodies[1].name = "end\\"          # a backslash at the end
    m.subsystem.bodies[2].name = 'kept\\"as is'   # a backslash pair reads back as it is
    found = caught(lambda: tavex.emit(m, tmp_path / "e.xml"))
    assert found == [
        (tavex.TextWarning, "subsystem.name: the text 'a\"b' cannot be written as it is; "
                            "the file gives it back as 'a\\\\\"b'"),
        (tavex.TextWarning, "subsystem.bodies[1].name: the text 'end\\\\' cannot be written as "
                            "it is; the file gives it back as 'end\\\\\\\\'"),
    ]
    back = tavex.parse(tmp_path / "e.xml")
    assert back.subsystem.name == 'a\\"b'
    assert back.subsystem.bodies[1].name == "end\\\\"
    assert back.subsystem.bodies[2].name == 'kept\\"as is'
    # save keeps such texts in its own block, and load gives them back as they were.
    assert caught(lambda: tavex.save(m, tmp_path / "s.xml")) == []
    loaded = tavex.load(tmp_path / "s.xml")
    assert loaded.subsystem.name == 'a"b'
    assert loaded.subsystem.bodies[1].name == "end\\"
