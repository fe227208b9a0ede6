"""Models of mechanical assemblies, read from and written to their XML files.

The package drives the tavex module through the host runtime, as the host does: the
classes below are made when the package is imported, one per host class the module
registers, with the host's superclass chain as their bases and the host's properties as
Python properties.

    import tavex
    m = tavex.parse("examples/fourbar.xml")   # the root object, or None
    b = m.subsystem.bodies[1]                  # lists are sequences of objects
    crank = m.subsystem.bodies["crank"]        # or by name, where no other element has it
    b.mass = 2.5
    b.inertia = numpy.eye(3) * 0.1             # 3 x 3 matrices and 3-vectors as numpy arrays
    f = b.add_frames()                         # add_ methods give the new element
    tavex.emit(m, "out.xml")

Values: reals are float; matrices are read-only numpy arrays (a 3-vector has shape (3,),
a 3 x 3 matrix shape (3, 3) with [i, j] the host's row i, column j), set from anything
numpy converts to that shape; texts are str; objects are objects of these classes, None
for no object; lists are tavex.List, immutable sequences of the objects as they were
read. Assigning an object or a list hands it to the host, which stores copies of what
the model owns (so changing the object given afterwards does not change the model: use
the object the model gives back, or an add_ method). A value of the wrong kind raises
TypeError, a value the host refuses (a wrong shape) ValueError with the host's message;
either leaves the model as it was.

Objects: two objects read from the same model object compare equal and hash alike; an
object keeps its part of the model alive, and gives it back when Python deletes it.
Objects cannot be pickled; save and load keep a model instead.

Bulk access: get_all(objects, name) gives one property of many objects at once (all
masses of a list as one numpy array) and set_all(objects, name, values) sets it from one,
as in the Octave front end.
"""

import errno as _errno
import os as _os
import stat as _stat
import tempfile as _tempfile
import warnings as _warnings
from collections.abc import Sequence as _Sequence
from keyword import iskeyword as _iskeyword

from . import _tavex
from ._location import MODULE as _MODULE_LOCATION

__all__ = ["parse", "emit", "get_all", "set_all", "save", "load", "Object", "List", "Property",
           "Error", "ParseWarning", "ConnectionWarning", "TextWarning", "LoadWarning"]

__version__ = _tavex.version  # the project's, as `tavex --version` and Octave's tavex.version()
Error = _tavex.Error
List = _tavex.List
Property = _tavex.Property
_Sequence.register(List)


class ParseWarning(UserWarning):
    """Why tavex.parse gave None: the file is a device, not read, or does not read as a
    model document. warnings.simplefilter("ignore", tavex.ParseWarning) silences it."""


class LoadWarning(UserWarning):
    """A value of a saved file that tavex.load could not set."""


class ConnectionWarning(UserWarning):
    """A reference emit writes unconnected: its target is not part of the written document,
    or holding it would close a cycle, so that parse read the side unconnected."""


class TextWarning(UserWarning):
    """A text emit writes in a form that reads back otherwise (a lone double quote, or a
    backslash at its end): the file cannot hold it as it is."""


def _text_shown(text):
    return repr(text.decode("utf-8", "backslashreplace"))


def _warn_write_losses(root, stacklevel, texts=True):
    # Sides parse read unconnected, which the file has unconnected too; texts the file
    # cannot hold as they are (save keeps those in its own block).
    for side, target in _tavex.read_unconnected(root):
        _warnings.warn("%s: its connection to %s closes a cycle of ownership and connections "
                       "and was not read; the file holds the side unconnected" % (side, target),
                       ConnectionWarning, stacklevel=stacklevel + 1)
    if not texts:
        return
    for path, text, back in _tavex.unkept_texts(root):
        _warnings.warn("%s: the text %s cannot be written as it is; the file gives it back as %s"
                       % (path, _text_shown(text), _text_shown(back)), TextWarning,
                       stacklevel=stacklevel + 1)


def _module_path():
    chosen = _os.environ.get("TAVEX_MODULE")
    if chosen:
        return chosen
    here = _os.path.dirname(_os.path.abspath(__file__))
    return _os.path.normpath(_os.path.join(here, _MODULE_LOCATION))


try:
    _tavex.load(_module_path())
except Error as _failure:
    raise ImportError("cannot load the tavex module %s (%s); set TAVEX_MODULE to its path"
                      % (_module_path(), _failure)) from None


# ---- the classes ---------------------------------------------------------------------

class Object(_tavex.ObjectBase):
    """An object of the tavex module; the classes of the package derive from it."""

    __slots__ = ()

    def __str__(self):
        return _summary(self)


_LONGEST_TEXT = 60  # characters shown of a text in a summary
_LONGEST_LIST = 4   # elements whose classes a summary of a list names


def _brief_real(x):
    return format(x, "g")


def _brief_text(text):
    shown = text[:_LONGEST_TEXT]
    escaped = "".join(c if c.isprintable() and c not in '"\\' else
                      "\\" + c if c in '"\\' else c.encode("unicode_escape").decode("ascii")
                      for c in shown)
    return '"%s%s"' % (escaped, "..." if len(text) > _LONGEST_TEXT else "")


def _brief(value):
    if isinstance(value, float):
        return _brief_real(value)
    if isinstance(value, str):
        return _brief_text(value)
    if isinstance(value, List):
        if not value:
            return "[]"
        names = ", ".join(type(o).__name__ for o in value[:_LONGEST_LIST])
        more = ", ..." if len(value) > _LONGEST_LIST else ""
        return "%d object%s: %s%s" % (len(value), "" if len(value) == 1 else "s", names, more)
    if hasattr(value, "shape") and hasattr(value, "tolist"):
        rows = value.tolist()
        if value.ndim == 1:
            return "[" + " ".join(_brief_real(x) for x in rows) + "]"
        return "[" + "; ".join(" ".join(_brief_real(x) for x in row) for row in rows) + "]"
    return repr(value)


def _summary(obj):
    """The text str() gives: the object's class, each property with a brief form of its
    value, and the object's methods."""
    cls = type(obj)
    names = _PROPERTIES.get(cls, ())
    lines = ["tavex.%s object with properties:" % _host_name(cls) if names else
             "tavex.%s object" % _host_name(cls)]
    width = max((len(n) for n in names), default=0)
    for name in names:
        try:
            shown = _brief(getattr(obj, name))
        except Exception as failure:  # a summary never fails on one property
            shown = "(cannot be read: %s)" % failure
        lines.append("  %s: %s" % (name.rjust(width), shown))
    methods = _METHODS.get(cls, ())
    if methods:
        lines.append("methods: " + ", ".join(m + "()" for m in methods))
    return "\n".join(lines)


def _host_name(cls):
    for c in cls.__mro__:
        if c in _HOST_NAMES:
            return _HOST_NAMES[c]
    return cls.__name__


# Python names the package itself takes; a host class or member of such a name gets a "_"
# after it (as a Python keyword does).
_TAKEN = frozenset(__all__) | {"tavex_base_"}
_HOST_NAMES = {}   # Python class -> host class name
_PROPERTIES = {}   # Python class -> names of its properties, superclasses' first
_METHODS = {}      # Python class -> names of its methods, superclasses' first


def _python_name(name, taken=frozenset()):
    if _iskeyword(name) or name in taken or (name.startswith("__") and name.endswith("__")):
        return name + "_"
    return name


def _shapes(descriptions):
    """The shape of each matrix property's value, as the host gives it for a new object of
    the class or of a subclass: {(class, property): shape}."""
    by_name = {d["name"]: d for d in descriptions}
    shapes = {}
    for d in descriptions:
        if not d["constructible"]:
            continue
        try:
            sample = _CLASSES[d["name"]]()
        except Exception:  # a class that makes no object tells nothing
            continue
        c = d
        while c is not None:
            for p in c["properties"]:
                if p["kind"] == "matrix" and (c["name"], p["name"]) not in shapes:
                    try:
                        shapes[(c["name"], p["name"])] = getattr(
                            sample, _python_name(p["name"])).shape
                    except Exception:
                        pass
            c = by_name.get(c["superclass"])
        del sample
    return shapes


def _type_words(p):
    kind = p["kind"]
    if kind == "real":
        return "a real number (float)"
    if kind == "text":
        return "a text (str)"
    if kind == "object":
        return "a %s object, or None for none" % p["holds"]
    if kind == "list":
        return "a tavex.List of %s objects" % p["holds"]
    if kind == "matrix":
        return "a read-only numpy array"
    return "a value of the host type %r" % p["type"]


def _property_doc(cls_name, p, shape, methods, properties):
    name = p["name"]
    text = "%s: %s" % (name, _type_words(p))
    if p["kind"] == "matrix" and shape is not None:
        text += " of shape %s; set it from anything numpy converts to that shape" % (shape,)
        if len(shape) == 2:
            text += " ([i, j] is row i, column j)"
    text += "."
    if name + "Units" in properties:
        text += " In the units the text %sUnits names." % name
    if p["kind"] == "list":
        text += (" Assigning a sequence of %s objects stores copies of them, in order."
                 % p["holds"])
        if "add_" + name in methods:
            text += " add_%s() appends a new one and returns it." % name
    elif p["kind"] == "object":
        text += " Assigning an object hands it to the host, which copies what the model owns."
    if p["read_only"]:
        text += " Read-only."
    text += "\n\nThe host property %r of class %s (host type %r)." % (name, cls_name, p["type"])
    return text


def _method_doc(cls_name, m):
    name = m["name"]
    forms = []
    for arguments, result in m["signatures"]:
        forms.append("%s(%s)%s" % (name, ", ".join(a["type"] or "?" for a in arguments),
                                   " -> " + (result["type"] or "?") if result else ""))
    text = "The host method %r of class %s: %s." % (name, cls_name, "; or ".join(forms))
    if name.startswith("add_"):
        text = ("Appends a new element to the list %s and returns it.\n\n" % name[4:]) + text
    return text


def _make_method(cls_name, m):
    name = m["name"]

    def method(self, *args):
        return _tavex.invoke(self, name, args)

    method.__name__ = _python_name(name)
    method.__qualname__ = "%s.%s" % (cls_name, method.__name__)
    method.__doc__ = _method_doc(cls_name, m)
    return method


_CLASSES = {}


def _make_classes():
    descriptions = _tavex.classes()
    by_name = {d["name"]: d for d in descriptions}
    making = {}  # names of the classes being made, to break a loop of superclasses

    def make(d):
        name = d["name"]
        if name in _CLASSES:
            return _CLASSES[name]
        making[name] = True
        above = by_name.get(d["superclass"])
        # A loop of superclasses is broken where it closes.
        base = make(above) if above is not None and above["name"] not in making else Object
        namespace = {"__slots__": (), "__module__": __name__,
                     "__doc__": _class_doc(d, by_name)}
        for p in d["properties"]:
            descriptor = _tavex.Property(name, p["name"])
            namespace[_python_name(p["name"])] = descriptor
        for m in d["methods"]:
            namespace[_python_name(m["name"])] = _make_method(name, m)
        cls = type(_python_name(name, _TAKEN), (base,), namespace)
        _tavex.register_class(name, cls)
        _CLASSES[name] = cls
        _HOST_NAMES[cls] = name
        inherited = _PROPERTIES.get(base, ())
        own = [_python_name(p["name"]) for p in d["properties"]]
        _PROPERTIES[cls] = tuple(inherited) + tuple(n for n in own if n not in inherited)
        inherited = _METHODS.get(base, ())
        own = [_python_name(m["name"]) for m in d["methods"]]
        _METHODS[cls] = tuple(inherited) + tuple(n for n in own if n not in inherited)
        del making[name]
        return cls

    for d in descriptions:
        make(d)
    _tavex.register_class(None, Object)

    # The documentation of matrix properties names the shape the host gives.
    shapes = _shapes(descriptions)
    for d in descriptions:
        cls = _CLASSES[d["name"]]
        methods = {m for c in cls.__mro__ for m in _METHODS.get(c, ())}
        for p in d["properties"]:
            descriptor = cls.__dict__[_python_name(p["name"])]
            descriptor.__doc__ = _property_doc(d["name"], p, shapes.get((d["name"], p["name"])),
                                               methods, _PROPERTIES[cls])
    return descriptions


def _class_doc(d, by_name):
    lines = ["An object of the host class %r of the tavex module." % d["name"]]
    if d["superclass"]:
        lines.append("Its host superclass is %s." % d["superclass"])
    if d["constructible"]:
        lines.append("%s() makes a new one; keyword arguments set its properties." % d["name"])
    if d["properties"]:
        lines.append("Own properties: " + ", ".join(p["name"] for p in d["properties"]) + ".")
    if d["methods"]:
        lines.append("Own methods: " + ", ".join(m["name"] for m in d["methods"]) + ".")
    return "\n\n".join(lines)


_DESCRIPTIONS = _make_classes()
globals().update({cls.__name__: cls for cls in _CLASSES.values()})
__all__ += [cls.__name__ for cls in _CLASSES.values()]


# ---- reading and writing files -------------------------------------------------------

def _path_text(path):
    path = _os.fspath(path)
    if ("\0" if isinstance(path, str) else b"\0") in path:
        raise ValueError("embedded null byte in the file name")
    return path


def parse(path):
    """Reads the model file at path (a str, bytes or os.PathLike) and returns its root
    object (a KinovarXMLFile for a whole model), or None when the file does not read as a
    model document, with a ParseWarning saying why (the parser's first error with its
    line and column).

    A missing file raises FileNotFoundError, a folder IsADirectoryError, a file that may
    not be read PermissionError. A character or block device (such as /dev/zero) is not
    read at all: parse gives None with a ParseWarning.
    """
    path = _path_text(path)
    status = _os.stat(path)
    mode = status.st_mode
    if _stat.S_ISDIR(mode):
        raise IsADirectoryError(_errno.EISDIR, _os.strerror(_errno.EISDIR), path)
    if _stat.S_ISCHR(mode) or _stat.S_ISBLK(mode):
        _warnings.warn("%s: a device, not read as a model file" % _os.fsdecode(path),
                       ParseWarning, stacklevel=2)
        return None
    if _stat.S_ISREG(mode):
        # Only a regular file is opened first: opening a pipe would take its data.
        with open(path, "rb"):
            pass
    root = _tavex.parse(path)
    if root is None:
        why = (_tavex.reason_not_a_model(path) if _stat.S_ISREG(mode)
               else "it does not read as a model document")
        _warnings.warn("%s: %s" % (_os.fsdecode(path), why), ParseWarning, stacklevel=2)
    return root


def emit(root, path, doctype=None):
    """Writes the object root and everything it owns to the model file at path (a str,
    bytes or os.PathLike), replacing the file only once the new one is complete.

    doctype, when given, is the three parts (name, word, literal) of the DOCTYPE line
    <!DOCTYPE name word "literal" >, for example ("KinovarXMLFile", "SYSTEM", "kinovar.dtd").

    A reference whose target is not part of the written document (a joint side connected to
    a frame that was replaced since) is written unconnected, with a ConnectionWarning naming
    it; so is a side that parse read unconnected because its connection in the file would
    close a cycle, while it stays so. A text the file cannot hold as it is (a lone double
    quote, or a backslash at its end: the writer adds a backslash, which reads back) is
    written all the same, with a TextWarning naming its path and both forms. Failures raise
    OSError (FileNotFoundError, PermissionError, ... where the cause is
    the system's) with the module's message.
    """
    if not isinstance(root, Object):
        raise TypeError("emit writes tavex objects, not a %r" % type(root).__name__)
    path = _path_text(path)
    if doctype is not None:
        if isinstance(doctype, (str, bytes)) or len(doctype) != 3:
            raise TypeError("doctype must be the three texts (name, word, literal)")
        doctype = tuple(_path_text(part) if isinstance(part, (str, bytes)) else part
                        for part in doctype)
    for side, target in _tavex.lost_references(root):
        _warnings.warn("%s: its target, %s, is not part of the written document; the file "
                       "holds it unconnected" % (side, target), ConnectionWarning, stacklevel=2)
    _warn_write_losses(root, 2)
    _tavex.emit(root, path, doctype)


# ---- bulk access ---------------------------------------------------------------------

def get_all(objects, name):
    """The property name of every object of the sequence objects, at once.

    Reals come as a numpy array of shape (n,), 3-vectors as (n, 3), 3 x 3 matrices as
    (n, 3, 3), each a new array of its own; texts, objects and lists as a Python list. All
    objects must have the property (AttributeError otherwise).
    """
    return _tavex.get(objects, name)


def set_all(objects, name, values):
    """Sets the property name of every object of the sequence objects from values.

    Numbers: anything numpy converts to an array of shape (n, ...), element i for object i
    (a single number sets all); texts and objects: a sequence of n (a single one sets all).
    The values are converted and their kinds checked before the first object is set; a
    shape the host refuses is refused at the first object, before anything changed.
    """
    _tavex.set(objects, name, values)


# ---- saving and loading a model with everything it holds ------------------------------
#
# A saved file is the document emit writes, with a block of one-line comments after the
# XML declaration holding what the document does not give back (the host-only properties,
# reals beyond six significant digits) as PATH=VALUE entries; the Octave front end writes
# and reads the same bytes, by the same code. Every reader of model documents passes over
# the comments.

def save(obj, path, force=False):
    """Saves the object obj and everything it owns to the file at path, keeping what a
    model document does not: the host-only properties (every tag and handle) and reals
    beyond six significant digits. load(path) gives it back; the file is a model document
    that parse, the tavex tool and the Octave front end read as well.

    The file is written as emit writes one: an existing file is replaced only once the new
    text is complete, keeping its owner, mode, extended attributes and symbolic links, and
    no temporary file stays behind, whatever interrupts the save. A file that is read-only
    or has other names (hard links, which would go on naming the old text) is refused with
    OSError unless force=True. A reference to an object outside obj (a joint side connected
    elsewhere) cannot be kept, nor a connection parse read as none because it closes a
    cycle: a ConnectionWarning names each. Texts the document cannot hold as they are are
    kept in the file's own block and given back by load. Failures raise OSError."""
    if not isinstance(obj, Object):
        raise TypeError("save writes tavex objects, not a %r" % type(obj).__name__)
    path = _path_text(path)
    _warn_write_losses(obj, 2, texts=False)
    for note in _tavex.save(obj, path, bool(force)):
        _warnings.warn("%s: %s" % (_os.fsdecode(path), note), ConnectionWarning, stacklevel=2)


def load(path):
    """Loads a model saved with save (by this front end or the Octave one) and returns its
    root object, with every saved value set; a plain model document loads as parse reads
    it. None when the file does not read as a model. A saved value that cannot be set is
    skipped with a LoadWarning naming it; the rest is still set."""
    path = _path_text(path)
    status = _os.stat(path)
    if not _stat.S_ISREG(status.st_mode) and not _stat.S_ISDIR(status.st_mode) and \
            not _stat.S_ISCHR(status.st_mode) and not _stat.S_ISBLK(status.st_mode):
        # A pipe is read once: its bytes are kept to be read as a file.
        with open(path, "rb") as source, _tempfile.TemporaryDirectory(prefix="tavex-load-") as work:
            copy = _os.path.join(work, "saved.xml")
            with open(copy, "wb") as out:
                out.write(source.read())
            return load(copy)
    root = parse(path)
    if root is None:
        return None
    for note in _tavex.apply_saved(root, path):
        _warnings.warn("%s: %s" % (_os.fsdecode(path), note), LoadWarning, stacklevel=2)
    return root
