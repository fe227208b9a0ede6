# Taking elements out of a model's list (del, pop, remove) keeps every connection to the
# elements that stay, as the tool's remove does; a connection into what goes is refused
# unless forced. The model: the four-bar linkage with two bodies no joint connects to, one
# between crank and coupler and one at the end of the list.
import pytest

import tavex

from conftest import SOURCE

SPARE_BODIES = SOURCE / "tests" / "fixtures" / "spare_bodies.xml"


def connections(model):
    """Each joint side's connection as (joint, side, body, frame) by names, or None."""
    sub = model.subsystem
    places = {}
    for holder in list(sub.bodies) + list(sub.grounds):
        for frame in getattr(holder, "frames", ()) or ():
            places[frame] = (holder.name, frame.name)
        if hasattr(holder, "frame") and holder.frame is not None:
            places[holder.frame] = (holder.name, holder.frame.name)
    found = {}
    for joint in sub.joints:
        for side in ("base", "follower"):
            target = getattr(joint, side).connection
            found[(joint.name, side)] = places.get(target) if target is not None else None
    return found


@pytest.mark.parametrize("remove", [
    lambda bodies: bodies.__delitem__(1),          # the middle, by position
    lambda bodies: bodies.__delitem__("spare"),    # by name
    lambda bodies: bodies.pop(1),
    lambda bodies: bodies.remove(bodies[1]),
    lambda bodies: bodies.__delitem__(-1),         # the end
    lambda bodies: bodies.__delitem__(slice(4, None)),
])
def test_removal_keeps_every_connection_to_the_elements_that_stay(remove):
    model = tavex.parse(SPARE_BODIES)
    before = connections(model)
    assert None not in before.values() and len(before) == 8
    bodies = model.subsystem.bodies
    remove(bodies)
    names = [b.name for b in model.subsystem.bodies]
    assert len(names) == 4 and names[0] == "crank" and "coupler" in names
    assert [b.name for b in bodies] == names  # the List read before shows the change
    assert connections(model) == before


def test_a_connection_into_what_goes_is_refused_unless_forced(tmp_path):
    model = tavex.parse(SPARE_BODIES)
    before = connections(model)
    bodies = model.subsystem.bodies
    with pytest.raises(ValueError) as refused:
        del bodies["coupler"]
    message = str(refused.value)
    assert "2 joint sides" in message
    assert 'subsystem.joints["crank_coupler"].follower' in message
    assert 'subsystem.joints["coupler_rocker"].base' in message
    assert [b.name for b in model.subsystem.bodies] == [b.name for b in bodies]
    assert connections(model) == before

    removed = bodies.pop(2, force=True)
    assert removed.name == "coupler"
    after = connections(model)
    assert after[("crank_coupler", "follower")] is None
    assert after[("coupler_rocker", "base")] is None
    cut = {("crank_coupler", "follower"), ("coupler_rocker", "base")}
    assert {k: v for k, v in after.items() if k not in cut} == \
        {k: v for k, v in before.items() if k not in cut}
    # The model is written with the sides it keeps connected.
    out = tmp_path / "out.xml"
    tavex.emit(model, out)
    assert connections(tavex.parse(out)) == after


def test_lists_that_cannot_remove_say_why():
    model = tavex.parse(SPARE_BODIES)
    gathered = tavex.List(list(model.subsystem.bodies))
    with pytest.raises(TypeError, match="not read from a model"):
        del gathered[0]
    stale = model.subsystem.bodies
    model.subsystem.add_bodies()
    with pytest.raises(ValueError, match="has changed since"):
        stale.pop()
    with pytest.raises(IndexError):
        model.subsystem.bodies.pop(9)
    with pytest.raises(TypeError):
        model.subsystem.bodies.pop(0, forced=True)
    with pytest.raises(TypeError, match="cannot be changed element by element"):
        model.subsystem.bodies[0] = model.subsystem.bodies[1]
