// The descriptor type of host properties.
#include "property_type.hpp"

#include <new>
#include <string>

#include "frontend/module_link.hpp"
#include "list_type.hpp"
#include "object_type.hpp"
#include "python_error.hpp"
#include "runtime/quoted.hpp"
#include "type_setup.hpp"
#include "values.hpp"

namespace tavex_python {

namespace {

// Implements the descriptors through which Python attributes read and write host properties.
// property_new looks the property up once and keeps its name, expected kind and read-only flag;
// property_get and property_set then use these on whichever object the attribute is reached
// through. Reading goes from host value to Python, or to a List for handles, and writing goes the
// other way after the checks. The descriptor holds no object's value, so one serves all instances
// of its class.
struct PropertyData {
  PyObject_HEAD std::string name;
  std::string owner;  // the declaring class's name, for messages
  Want want;
  bool read_only;
  // An owned reference that is not null while the descriptor lives: it starts as None, and
  // deleting __doc__ puts None back.
  PyObject* doc;
};

PropertyData* data_of(PyObject* self) {
  return reinterpret_cast<PropertyData*>(self);
}

PyObject* property_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  const char* cls_name = nullptr;
  const char* name = nullptr;
  static const char* keywords[] = {"host_class", "name", nullptr};
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "ss", const_cast<char**>(keywords), &cls_name,
                                   &name)) {
    return nullptr;
  }
  return guarded(
      [&]() -> PyObject* {
        // Both look-ups come before the allocation, so an exception from them leaves no half-built
        // descriptor whose deallocation would destroy strings never constructed.
        KDClass* cls = vornel::find_class(tavex::frontend::module_link::get().package(), cls_name);
        const KDPropInfo* info = vornel::find_property(cls, name);
        PyObject* self = type->tp_alloc(type, 0);
        if (self == nullptr) return nullptr;
        PropertyData* d = data_of(self);
        // The memory from tp_alloc holds no constructed strings, hence placement new. The text is
        // copied because the parsed pointers belong to the argument objects.
        new (&d->name) std::string(name);
        new (&d->owner) std::string(cls_name);
        d->want = want_of(info->getDataType());
        d->read_only = info->isReadOnly();
        d->doc = Py_NewRef(Py_None);
        return self;
      },
      static_cast<PyObject*>(nullptr));
}

void property_dealloc(PyObject* self) {
  PropertyData* d = data_of(self);
  // The members are torn down by hand, since tp_free releases only the memory block and knows
  // nothing of the strings.
  Py_CLEAR(d->doc);
  d->name.~basic_string();
  d->owner.~basic_string();
  Py_TYPE(self)->tp_free(self);
}

PyObject* property_get(PyObject* self, PyObject* object, PyObject* /*type*/) {
  // Python passes a null object when the attribute is read on the class, as in Body.mass; handing
  // back the descriptor keeps its __doc__ and __name__ reachable there.
  if (object == nullptr || object == Py_None) return Py_NewRef(self);
  const PropertyData* d = data_of(self);
  return guarded(
      [&] {
        const vornel::Ref& owner = ref_of(object);
        vornel::Value value = vornel::get(owner, d->name);
        // A list knows where it was read, to take elements out of the model's list.
        if (value.kind() == vornel::ValueKind::handles) {
          return make_list(value.as_handles(), owner, d->name);
        }
        return to_python(value, d->want);
      },
      static_cast<PyObject*>(nullptr));
}

int property_set(PyObject* self, PyObject* object, PyObject* value) {
  const PropertyData* d = data_of(self);
  return guarded(
      [&] {
        const vornel::Ref& ref = ref_of(object);
        // Names the class of the object at hand, which may be a subclass of the one the descriptor
        // was declared for; property_repr shows the declaring class.
        const std::string what = "property " + vornel::quoted(d->name) + " of class " +
                                 vornel::quoted(vornel::class_name(ref.class_of()));
        // Python calls the setter with a null value for del, so this must come before to_host
        // looks at the value. Deleting a read-only property therefore reports the deletion.
        if (value == nullptr) throw PythonError(PyExc_AttributeError, "cannot delete " + what);
        if (d->read_only) throw PythonError(PyExc_AttributeError, what + " is read-only");
        // Stays outside the try, so conversion errors keep their own type and only the host's
        // refusal is translated below.
        const vornel::Value host = to_host(value, d->want);
        try {
          vornel::set(ref, d->name, host);
        } catch (const vornel::Error& e) {
          // A refused value whose kind suits the property is a ValueError; one of the wrong kind
          // is a TypeError.
          throw PythonError(kind_fits(d->want, host.kind()) ? PyExc_ValueError : PyExc_TypeError,
                            e.what());
        }
        return 0;
      },
      -1);
}

PyObject* property_repr(PyObject* self) {
  const PropertyData* d = data_of(self);
  return PyUnicode_FromFormat("<tavex property %s.%s>", d->owner.c_str(), d->name.c_str());
}

PyObject* property_name(PyObject* self, void*) {
  return PyUnicode_FromString(data_of(self)->name.c_str());
}

PyObject* property_doc(PyObject* self, void*) {
  return Py_NewRef(data_of(self)->doc);
}

int property_set_doc(PyObject* self, PyObject* value, void*) {
  // The new value is stored before the old one is released, because releasing it can run Python
  // code that reads this field again.
  Py_XSETREF(data_of(self)->doc, Py_NewRef(value == nullptr ? Py_None : value));
  return 0;
}

PyGetSetDef property_getset[] = {
    {"__name__", property_name, nullptr, "The host property's name.", nullptr},
    {"__doc__", property_doc, property_set_doc, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef property_methods[] = {
    // tavex.Property[float, float] in annotations, as the type information writes it.
    {"__class_getitem__", Py_GenericAlias, METH_O | METH_CLASS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Without the base-type flag Python code cannot subclass it. Having tp_descr_set makes it a data
// descriptor, which takes precedence over an entry of the same name in an instance's __dict__,
// such as a user's subclass may have.
PyTypeObject type_object = [] {
  PyTypeObject t = blank_type();
  t.tp_name = "tavex.Property";
  t.tp_methods = property_methods;
  t.tp_basicsize = sizeof(PropertyData);
  t.tp_flags = Py_TPFLAGS_DEFAULT;
  t.tp_new = property_new;
  t.tp_dealloc = property_dealloc;
  t.tp_descr_get = property_get;
  t.tp_descr_set = property_set;
  t.tp_repr = property_repr;
  t.tp_getset = property_getset;
  return t;
}();

}  // namespace

void add_property_type(PyObject* module) {
  add_type(module, &type_object, "Property");
}

}  // namespace tavex_python
