# The classes mirror what the module registers: made at import from the host classes, with
# the superclass chain as Python inheritance; checked here against the host's own view and
# against the command-line tool's view of a model.
import inspect
import json
import os
import subprocess

import numpy
import pytest

import tavex
from tavex import _tavex

from conftest import EXAMPLES


def host_classes():
    return {d["name"]: d for d in _tavex.classes()}


def all_properties(name, classes):
    d = classes[name]
    above = all_properties(d["superclass"], classes) if d["superclass"] else []
    return above + [p["name"] for p in d["properties"] if p["name"] not in above]


def test_every_host_class_is_a_class_of_the_package():
    classes = host_classes()
    assert {"Body", "Frame", "Joint", "SimpleJoint", "KinovarXMLFile", "xml"} <= set(classes)
    for name, d in classes.items():
        cls = getattr(tavex, name)
        assert inspect.isclass(cls) and cls.__name__ == name and cls.__module__ == "tavex"
        base = getattr(tavex, d["superclass"]) if d["superclass"] else tavex.Object
        assert cls.__bases__ == (base,)
        assert name in tavex.__all__
    j = tavex.SimpleJoint()
    assert isinstance(j, tavex.Joint) and isinstance(j, tavex.tavex_base)
    assert not isinstance(j, tavex.Body)


def test_every_property_is_a_documented_descriptor():
    classes = host_classes()
    for name, d in classes.items():
        cls = getattr(tavex, name)
        for p in d["properties"]:
            descriptor = cls.__dict__[p["name"]]
            assert isinstance(descriptor, tavex.Property)
            assert inspect.isdatadescriptor(descriptor)
            assert descriptor.__name__ == p["name"]
            assert descriptor.__doc__.startswith(p["name"] + ": ")
            assert repr(p["name"]) in descriptor.__doc__
        for m in d["methods"]:
            assert callable(cls.__dict__[m["name"]]) and m["name"] in cls.__dict__[m["name"]].__doc__
        if d["constructible"] and name != "tavex_base":
            shown = dir(cls())
            for p in all_properties(name, classes):
                assert p in shown, (name, p)
    assert "shape (3, 3)" in tavex.Body.inertia.__doc__
    assert "shape (3,)" in tavex.Frame.position.__doc__
    assert "add_frames() appends" in tavex.Body.frames.__doc__
    assert "In the units the text massUnits names." in tavex.Body.mass.__doc__


def test_a_new_object_of_every_class_reads_every_property():
    classes = host_classes()
    for name, d in classes.items():
        if not d["constructible"] or name == "tavex_base":
            continue
        obj = getattr(tavex, name)()
        assert type(obj) is getattr(tavex, name)
        for p in all_properties(name, classes):
            value = getattr(obj, p)
            kind = next(q["kind"] for c in classes.values() for q in c["properties"]
                        if q["name"] == p and c["name"] in [k.__name__ for k in type(obj).__mro__])
            expected = {"real": float, "text": str, "list": tavex.List,
                        "matrix": numpy.ndarray}.get(kind)
            if expected is not None:
                assert isinstance(value, expected), (name, p)
            elif kind == "object":
                assert value is None or isinstance(value, tavex.Object)
        for m in d["methods"]:
            if m["name"].startswith("add_"):
                made = getattr(obj, m["name"])()
                assert made == getattr(obj, m["name"][4:])[-1]


def compare(json_object, obj, path):
    """The tool's JSON of an object and the Python object agree on class, property names
    and values."""
    assert type(obj).__name__ == json_object["class"], path
    names = [k for k in json_object if k != "class"]
    assert [n for n in dir(type(obj)) if isinstance(getattr(type(obj), n), tavex.Property)] \
        == sorted(names), path
    for name in names:
        expected, value = json_object[name], getattr(obj, name)
        where = path + "." + name
        if isinstance(value, tavex.List):
            assert len(value) == len(expected), where
            for i, (e, o) in enumerate(zip(expected, value)):
                compare(e, o, "%s[%d]" % (where, i))
        elif isinstance(value, tavex.Object):
            if isinstance(expected, dict):
                compare(expected, value, where)
            else:
                assert isinstance(expected, str), where  # a reference, written as a path
        elif isinstance(value, numpy.ndarray):
            # The tool gives a 3 x 3 matrix as its rows, a 3-vector as its values.
            numpy.testing.assert_array_equal(value, expected, where)
        elif value is None:
            assert expected is None, where
        else:
            assert value == expected, where


def test_the_tools_view_of_every_example_is_pythons():
    tool = os.environ.get("TAVEX_TOOL")
    if not tool:
        pytest.skip("TAVEX_TOOL names no command-line tool")
    for example in sorted(EXAMPLES.glob("*.xml")):
        shown = subprocess.run([tool, "show", "--json", str(example)], check=True,
                               capture_output=True, text=True).stdout
        compare(json.loads(shown), tavex.parse(example), example.name)
