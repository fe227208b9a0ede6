# The deepest model the module reads, on a thread with a small stack, as a host program's
# threads may have: parsed, emitted, copied, saved, loaded and let go. A walk that took the
# stack per level would end the interpreter with a segmentation fault.
import threading

import tavex

# The top subsystem and 1,999 nested in it: as deep as objects nest.
DEEPEST = 2000


def chain(levels):
    return ('<?xml version="1.0"?>\n<KinovarXMLFile><subsystem>' +
            "<Subsystem><subsystems>" * levels + '</subsystems><name>"innermost"</name>' +
            "</Subsystem></subsystems>" * (levels - 1) +
            "</Subsystem></subsystem></KinovarXMLFile>\n")


def on_small_stack(work):
    """Runs work on a thread with a 256 KiB stack; what it raised, or None."""
    raised = []

    def run():
        try:
            work()
        except BaseException as e:  # noqa: B902 - reported to the test's thread
            raised.append(e)

    previous = threading.stack_size(256 * 1024)
    try:
        thread = threading.Thread(target=run)
        thread.start()
        thread.join()
    finally:
        threading.stack_size(previous)
    return raised[0] if raised else None


def innermost(model):
    level = model.subsystem
    depth = 1
    while len(level.subsystems) > 0:
        level = level.subsystems[0]
        depth += 1
    return level, depth


def test_the_deepest_model_on_a_small_stack(tmp_path):
    source = tmp_path / "deep.xml"
    source.write_text(chain(DEEPEST))
    found = {}

    def work():
        model = tavex.parse(source)
        tavex.emit(model, tmp_path / "written.xml")
        copy = tavex.KinovarXMLFile()
        copy.subsystem = model.subsystem
        del model
        tavex.emit(copy, tmp_path / "copy.xml")
        level, found["depth"] = innermost(copy)
        level.tag = 7.0  # kept by save, not by emit
        del level
        tavex.save(copy, tmp_path / "saved.xml")
        del copy
        loaded = tavex.load(tmp_path / "saved.xml")
        level, _ = innermost(loaded)
        found["name"], found["tag"] = level.name, level.tag

    assert on_small_stack(work) is None
    assert found == {"depth": DEEPEST, "name": "innermost", "tag": 7.0}
    assert (tmp_path / "copy.xml").read_bytes() == (tmp_path / "written.xml").read_bytes()
