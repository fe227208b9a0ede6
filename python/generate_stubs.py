"""Writes the type information of the tavex package: __init__.pyi, from the hand-written
declarations of its functions and base classes followed by one class per host class,
made from the description of the classes the module registers (the description the
package makes its classes from when it is imported), and py.typed, which says that the
package is typed. Run when the package is built, with the built package importable:

    generate_stubs.py HEAD.pyi PACKAGE_FOLDER...
"""
import os
import sys

# The built package, not the sources of it beside this script.
_HERE = os.path.dirname(os.path.abspath(__file__))
sys.path = [p for p in sys.path if os.path.abspath(p or ".") != _HERE]
import tavex  # noqa: E402


def python_class(host_name):
    """The package's name for the class of a host class name, Object for one it has not."""
    cls = tavex._CLASSES.get(host_name)
    return cls.__name__ if cls is not None else "Object"


def may_be_none(description, prop):
    """Whether a property of an object may hold no object: what a new object of the class
    (or of a subclass, for a class that makes none) holds tells; a property no object can
    show is taken to be one that may."""
    for d in tavex._DESCRIPTIONS:
        cls = tavex._CLASSES[d["name"]]
        if not d["constructible"] or not issubclass(cls, tavex._CLASSES[description["name"]]):
            continue
        try:
            sample = cls()
        except Exception:  # a class that makes no object tells nothing
            continue
        return getattr(sample, tavex._python_name(prop["name"])) is None
    return True


def value_types(t, optional=False):
    """For a described type: the type a read gives and the type an assignment takes."""
    kind = t["kind"]
    if kind == "real":
        return "float", "float"
    if kind == "text":
        return "str", "str"
    if kind == "matrix":
        return "_Matrix", "ArrayLike"
    if kind == "object":
        held = python_class(t["holds"])
        return (held + " | None" if optional else held), held
    if kind == "list":
        held = python_class(t["holds"])
        return "List[%s]" % held, "Iterable[%s]" % held
    return "Any", "Any"


def property_lines(d, p):
    name = tavex._python_name(p["name"])
    got, taken = value_types(p, p["kind"] == "object" and may_be_none(d, p))
    if p["read_only"]:
        return ["    @property", "    def %s(self) -> %s: ..." % (name, got)]
    if got == taken:
        return ["    %s: %s" % (name, got)]
    return ["    %s: Property[%s, %s]" % (name, got, taken)]


def method_lines(m):
    name = tavex._python_name(m["name"])
    forms = []
    for arguments, result in m["signatures"]:
        # The host names no arguments: they are given by position only.
        parts = ["self"] + ["a%d: %s" % (i, value_types(a)[1]) for i, a in enumerate(arguments)]
        if arguments:
            parts.append("/")
        if result is None:
            gives = "None"
        else:
            # An add_ method gives the element it appended; other results may be no object.
            gives = value_types(result, not name.startswith("add_"))[0]
        forms.append("    def %s(%s) -> %s: ..." % (name, ", ".join(parts), gives))
    if len(forms) == 1:
        return forms
    return [line for form in forms for line in ("    @overload", form)]


def chain(d, by_name):
    """The class and its superclasses, nearest first."""
    seen = []
    while d is not None and d not in seen:
        seen.append(d)
        d = by_name.get(d["superclass"])
    return seen


def constructor_lines(d, by_name):
    """__init__ with a keyword argument for every property that can be set, the
    superclasses' included."""
    keywords = []
    for c in reversed(chain(d, by_name)):
        for p in c["properties"]:
            if not p["read_only"]:
                keywords.append("%s: %s = ..." % (tavex._python_name(p["name"]), value_types(p)[1]))
    parts = ["self"] + (["*"] + keywords if keywords else [])
    return ["    def __init__(%s) -> None: ..." % ", ".join(parts)]


def class_text(d, by_name):
    cls = tavex._CLASSES[d["name"]]
    base = cls.__bases__[0].__name__
    lines = ["class %s(%s):" % (cls.__name__, base),
             '    """The host class %s%s."""' % (
                 d["name"], ", derived from %s" % d["superclass"] if d["superclass"] else "")]
    if d["constructible"]:
        lines += constructor_lines(d, by_name)
    for p in d["properties"]:
        lines += property_lines(d, p)
    for m in d["methods"]:
        lines += method_lines(m)
    return "\n".join(lines) + "\n"


def stubs(head):
    descriptions = tavex._DESCRIPTIONS
    by_name = {d["name"]: d for d in descriptions}
    # Superclasses before their subclasses, else in the module's order.
    written, ordered = set(), []
    for d in descriptions:
        for c in reversed(chain(d, by_name)):
            if c["name"] not in written:
                written.add(c["name"])
                ordered.append(c)
    return ("# The type information of the tavex package, generated when it is built from the\n"
            "# classes the module registers; do not edit.\n" + head + "\n" +
            "\n".join(class_text(d, by_name) for d in ordered))


def write(path, text):
    with open(path + ".new", "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(path + ".new", path)


def main(head_file, folders):
    with open(head_file, encoding="utf-8") as head:
        text = stubs(head.read())
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
        write(os.path.join(folder, "__init__.pyi"), text)
        write(os.path.join(folder, "py.typed"), "")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: generate_stubs.py HEAD.pyi PACKAGE_FOLDER...")
    main(sys.argv[1], sys.argv[2:])
