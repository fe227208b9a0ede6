// The object type and the classes registered for host classes.
#include "object_type.hpp"

#include <new>
#include <string>
#include <unordered_map>

#include "frontend/property.hpp"
#include "python_error.hpp"
#include "runtime/quoted.hpp"
#include "type_setup.hpp"

namespace tavex_python {

namespace {

// Ties Python objects to host objects: each instance holds one counted handle, built in place by
// allocate and destroyed by object_dealloc. Handles reach Python two ways: object_new creates a
// host object from a Python class, and wrap takes an existing handle and picks the Python class.
// Both depend on the registry that register_class fills, so classes must be registered before
// either can find them. Equality and hash use the handle, not the Python object, since wrapping
// one handle twice makes two Python objects.
struct ObjectData {
  PyObject_HEAD vornel::Ref ref;
};

ObjectData* data_of(PyObject* self) {
  return reinterpret_cast<ObjectData*>(self);
}

// Never destroyed: objects may be deleted while the interpreter shuts down. The classes are
// held for good, as the host's classes are.
struct Registry {
  // Used by wrap, from host class to Python class; by_python serves object_new in the other
  // direction.
  std::unordered_map<const KDClass*, PyTypeObject*> by_host;
  std::unordered_map<PyTypeObject*, const KDClass*> by_python;
  // Borne by no host class, so it is absent from by_python: calling it creates nothing unless one
  // of its bases is registered.
  PyTypeObject* fallback = nullptr;
};
Registry& registry() {
  static auto* r = new Registry;
  return *r;
}

// The host class objects of the Python type are made of: its own, else the first of its
// bases' (a user's subclass of tavex.Body makes Bodies).
const KDClass* host_class_of(PyTypeObject* type) {
  // The method resolution order starts with the type itself, so its own registration wins over
  // those of its bases. A type without one yields null, which object_new reports as a TypeError.
  PyObject* mro = type->tp_mro;
  for (Py_ssize_t i = 0; mro != nullptr && i < PyTuple_GET_SIZE(mro); ++i) {
    auto it = registry().by_python.find(reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i)));
    if (it != registry().by_python.end()) return it->second;
  }
  return nullptr;
}

PyObject* allocate(PyTypeObject* type, vornel::Ref handle) {
  PyObject* self = type->tp_alloc(type, 0);
  if (self == nullptr) return nullptr;
  // tp_alloc gives raw zeroed memory and runs no C++ constructor, so the handle must be
  // constructed in place; a plain assignment would treat those bytes as a live Ref. If allocation
  // failed above, the by-value parameter gives the handle back.
  new (&data_of(self)->ref) vornel::Ref(std::move(handle));
  return self;
}

PyObject* object_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded(
      [&]() -> PyObject* {
        const KDClass* cls = host_class_of(type);
        if (cls == nullptr) {
          throw PythonError(PyExc_TypeError, std::string(type->tp_name) +
                                                 " is not a host class: create objects of the "
                                                 "model classes, such as tavex.Body()");
        }
        if (PyTuple_GET_SIZE(args) != 0) {
          throw PythonError(PyExc_TypeError,
                            std::string(cls->getName()) +
                                "() takes no positional arguments; keyword arguments set "
                                "properties, as in tavex.Body(name=\"crank\", mass=0.12)");
        }
        vornel::Ref made;
        try {
          made = vornel::create(const_cast<KDClass*>(cls));
        } catch (const vornel::Error& e) {
          throw PythonError(PyExc_TypeError, e.what());
        }
        // From here the Python object owns the handle, so dropping self is enough to undo the
        // creation.
        PyObject* self = allocate(type, std::move(made));
        if (self == nullptr || kwargs == nullptr) return self;
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        for (Py_ssize_t position = 0; PyDict_Next(kwargs, &position, &key, &value);) {
          // Setting goes through the class's descriptors, so keywords get the same conversion and
          // checks as a later assignment, in the order they were written. The first failure stops
          // the loop; releasing self then gives the handle back, and the error already set reaches
          // the caller.
          if (PyObject_SetAttr(self, key, value) != 0) {
            Py_DECREF(self);
            return nullptr;
          }
        }
        return self;
      },
      static_cast<PyObject*>(nullptr));
}

// The destructor is called by hand because tp_free only returns memory; it must run first, while
// the handle's bytes are still valid.
void object_dealloc(PyObject* self) {
  // Giving the reference back runs module code, which never calls Python.
  data_of(self)->ref.~Ref();
  Py_TYPE(self)->tp_free(self);
}

PyObject* object_richcompare(PyObject* a, PyObject* b, int op) {
  // For ordering, or a value of another type, Python is left to try the other operand; == then
  // falls back to identity and < raises TypeError.
  if ((op != Py_EQ && op != Py_NE) || !is_object(a) || !is_object(b)) Py_RETURN_NOTIMPLEMENTED;
  const bool same = data_of(a)->ref == data_of(b)->ref;
  // For != on the same handle, (op == Py_EQ) is false and same is true, so the result is False.
  return PyBool_FromLong((op == Py_EQ) == same ? 1 : 0);
}

// Must stay in step with object_richcompare: equal handles give equal hashes because both look
// only at the handle.
Py_hash_t object_hash(PyObject* self) {
  // As Python hashes identities: the low bits of an address are always zero.
  auto bits = reinterpret_cast<std::size_t>(data_of(self)->ref.get());
  // Rotates right by four bits, so no bit is lost: 0x7f0040 becomes 0x7f004.
  bits = (bits >> 4) | (bits << (8 * sizeof(bits) - 4));
  const auto hash = static_cast<Py_hash_t>(bits);
  // Python reserves -1 from a hash function for an error, so that value is moved to -2.
  return hash == -1 ? -2 : hash;
}

// A name as repr shows it: quoted, with quotes, backslashes and control bytes escaped.
constexpr vornel::quoting repr_text{'"', true, vornel::quoting::controls::hex};

PyObject* object_repr(PyObject* self) {
  return guarded(
      [&]() -> PyObject* {
        const vornel::Ref& ref = data_of(self)->ref;
        const KDClass* cls = ref.class_of();
        std::string text = "<tavex." + vornel::class_name(cls);
        if (const auto name = tavex::frontend::object_name(ref))
          text += " " + vornel::quoted(*name, repr_text);
        text += ">";
        // Bytes that are not valid UTF-8 become backslash escapes, so an odd name cannot make repr
        // raise.
        return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                                    "backslashreplace");
      },
      static_cast<PyObject*>(nullptr));
}

// Takes the place of object's __reduce_ex__, which the copy module also falls back on, so
// copy.copy meets this error too unless a class defines its own __copy__.
PyObject* object_reduce(PyObject* self, PyObject*) {
  PyErr_Format(PyExc_TypeError,
               "%s objects cannot be pickled: they live in the tavex module; "
               "tavex.save(obj, file) and tavex.load(file) keep a model",
               Py_TYPE(self)->tp_name);
  return nullptr;
}

PyMethodDef object_methods[] = {
    {"__reduce_ex__", object_reduce, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject type_object = [] {
  PyTypeObject t = blank_type();
  t.tp_name = "tavex.ObjectBase";
  t.tp_basicsize = sizeof(ObjectData);
  t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
  t.tp_doc = "The root of every tavex object: one reference to an object of the module.";
  t.tp_new = object_new;
  t.tp_dealloc = object_dealloc;
  t.tp_richcompare = object_richcompare;
  t.tp_hash = object_hash;
  t.tp_repr = object_repr;
  t.tp_methods = object_methods;
  return t;
}();

}  // namespace

PyTypeObject* object_type() {
  return &type_object;
}

void add_object_type(PyObject* module) {
  add_type(module, &type_object, "ObjectBase");
}

bool is_object(PyObject* value) {
  return PyObject_TypeCheck(value, &type_object) != 0;
}

// The result refers into the Python object itself, so it is valid only while the caller keeps that
// object alive.
const vornel::Ref& ref_of(PyObject* value) {
  if (!is_object(value)) {
    throw PythonError(PyExc_TypeError,
                      "expected a tavex object, got a " + vornel::quoted(type_name(value)));
  }
  return data_of(value)->ref;
}

PyObject* wrap(vornel::Ref handle) {
  if (!handle) Py_RETURN_NONE;
  Registry& r = registry();
  PyTypeObject* type = r.fallback;
  // Climbs from the handle's own class to its superclasses and stops at the first registered one.
  // If C derives from B and B from A, with only A registered, a C handle gets A's Python class;
  // with none registered it gets the fallback, or ObjectBase when there is no fallback.
  for (const KDClass* c = handle.class_of(); c != nullptr; c = c->getSuperClass()) {
    auto it = r.by_host.find(c);
    if (it != r.by_host.end()) {
      type = it->second;
      break;
    }
  }
  if (type == nullptr) type = &type_object;
  PyObject* made = allocate(type, std::move(handle));
  if (made == nullptr) throw PythonErrorSet();
  return made;
}

void register_class(const KDClass* host_class, PyObject* python_class) {
  if (!PyType_Check(python_class) ||
      !PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(python_class), &type_object)) {
    throw PythonError(PyExc_TypeError,
                      "a class registered for a host class must derive from tavex.ObjectBase");
  }
  auto* type = reinterpret_cast<PyTypeObject*>(python_class);
  // The registry keeps bare pointers, so this reference, never given back, is what keeps the class
  // alive for them.
  Py_INCREF(type);
  Registry& r = registry();
  if (host_class == nullptr) {
    r.fallback = type;
    return;
  }
  // Registering a host class again replaces the class wrap uses, while the earlier Python class
  // stays in by_python and still creates objects of that host class.
  r.by_host[host_class] = type;
  r.by_python[type] = host_class;
}

}  // namespace tavex_python
