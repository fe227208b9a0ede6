# The package's type information, as mypy --strict reads it for a user who has the package
# on the path: it accepts the Python guide's example and a model built with every class, and
# refuses wrong uses with the error each one deserves.
import ast
import inspect
import os
import pathlib
import subprocess
import sys

import pytest

import tavex

from conftest import readme_example

TYPED = pathlib.Path(__file__).parent / "typed"
STUBS = pathlib.Path(tavex.__file__).with_name("__init__.pyi")


@pytest.fixture(scope="module")
def mypy(tmp_path_factory):
    """Runs mypy --strict on its arguments; its cache is kept for the module's tests."""
    if subprocess.run([sys.executable, "-c", "import mypy"]).returncode != 0:
        pytest.fail("%s has no mypy (python3-mypy; scripts/setup.sh test installs it)"
                    % sys.executable)
    cache = tmp_path_factory.mktemp("mypy-cache")

    def run(*args, **environment):
        env = dict(os.environ, **environment)
        return subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-error-summary",
                               "--no-color-output", "--cache-dir", str(cache), *args],
                              capture_output=True, text=True, env=env)
    return run


def test_readme_example_and_every_class_check(mypy, tmp_path):
    example = tmp_path / "readme_example.py"
    example.write_text("\n".join(readme_example()) + "\n")
    done = mypy(str(example), str(TYPED / "every_class.py"))
    assert (done.returncode, done.stdout, done.stderr) == (0, "", "")


def test_the_type_information_itself_checks(mypy):
    # As a package of one's own (MYPYPATH), mypy reports errors inside the stubs too.
    done = mypy("-p", "tavex", MYPYPATH=str(STUBS.parent.parent))
    assert (done.returncode, done.stdout, done.stderr) == (0, "", "")


WRONG_USES = {  # line of typed/wrong_uses.py: what mypy says of it
    6: '"Body" has no attribute "mas"; maybe "mass"?  [attr-defined]',
    7: 'Incompatible types in assignment (expression has type "str", variable has type '
       '"float")  [assignment]',
    8: '"Body" has no attribute "add_frame"; maybe "add_frames"?  [attr-defined]',
    9: 'List item 0 has incompatible type "Ground"; expected "Frame"  [list-item]',
    10: 'Unexpected keyword argument "positon" for "Frame"; did you mean "position"?  [call-arg]',
    12: 'Item "None" of "Optional[Connectable]" has no attribute "name"  [union-attr]',
    13: 'Incompatible types in assignment (expression has type "Optional[Frame]", variable has '
        'type "Frame")  [assignment]',
}


def test_wrong_uses_are_refused(mypy):
    done = mypy(str(TYPED / "wrong_uses.py"))
    assert done.returncode == 1
    said = {}
    for line in done.stdout.splitlines():
        file, number, kind, text = line.split(":", 3)
        assert (pathlib.Path(file).name, kind) == ("wrong_uses.py", " error")
        said[int(number)] = text.strip()
    assert said == WRONG_USES


def test_every_class_script_runs_and_uses_every_class(tmp_path):
    script = TYPED / "every_class.py"
    done = subprocess.run([sys.executable, str(script), str(tmp_path / "model.xml")],
                          capture_output=True, text=True)
    assert (done.returncode, done.stderr) == (0, "")
    used = {node.attr for node in ast.walk(ast.parse(script.read_text()))
            if isinstance(node, ast.Attribute) and isinstance(node.value, ast.Name)
            and node.value.id == "tavex"}
    assert {cls.__name__ for cls in tavex._CLASSES.values()} - used == set()


def test_stubs_declare_every_name_the_package_gives():
    """Each public name; functions with the parameters they take, exceptions and warnings
    with their bases."""
    declared = {}
    for node in ast.parse(STUBS.read_text()).body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            declared[node.name] = node
        elif isinstance(node, ast.AnnAssign):
            declared[node.target.id] = node
    for name in tavex.__all__ + ["__version__"]:
        value = getattr(tavex, name)
        stub = declared[name]
        if inspect.isfunction(value):
            assert [a.arg for a in stub.args.args] == list(inspect.signature(value).parameters)
        elif isinstance(value, type) and issubclass(value, BaseException):
            assert [ast.unparse(b) for b in stub.bases] == [b.__name__ for b in value.__bases__]


def test_stubs_describe_the_classes_as_they_are():
    """Each class with its superclass, and its own properties and methods."""
    declared = {node.name: node for node in ast.parse(STUBS.read_text()).body
                if isinstance(node, ast.ClassDef)}
    for d in tavex._DESCRIPTIONS:
        cls = tavex._CLASSES[d["name"]]
        stub = declared[cls.__name__]
        assert [ast.unparse(b) for b in stub.bases] == [cls.__bases__[0].__name__]
        members = {n.target.id for n in stub.body if isinstance(n, ast.AnnAssign)}
        members |= {n.name for n in stub.body if isinstance(n, ast.FunctionDef)}
        own = {tavex._python_name(x["name"]) for x in d["properties"] + d["methods"]}
        assert members - {"__init__"} == own, cls.__name__
        assert ("__init__" in members) == d["constructible"], cls.__name__
