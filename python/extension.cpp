// _tavex, the compiled part of the Python package: it loads the module through the host
// runtime and gives the package what it builds its classes and functions from. Nothing of
// the model classes is known here; everything comes from the classes the module registers.
//
// Every call holds the interpreter lock from start to end, so the runtime is used by one
// thread at a time, as it requires.
#include <Python.h>

#include <string>
#include <utility>
#include <vector>

#include "columns.hpp"
#include "connection_check.hpp"
#include "frontend/module_calls.hpp"
#include "frontend/module_link.hpp"
#include "frontend/parse_reason.hpp"
#include "frontend/read_findings.hpp"
#include "frontend/saved_model.hpp"
#include "frontend/unkept_texts.hpp"
#include "list_type.hpp"
#include "numpy_arrays.hpp"
#include "object_type.hpp"
#include "owned_ref.hpp"
#include "property_type.hpp"
#include "python_error.hpp"
#include "runtime/quoted.hpp"
#include "values.hpp"

namespace tavex_python {

namespace {

// ---- values given to Python and taken from it

// A str of UTF-8 text; UnicodeDecodeError for bytes that are not UTF-8.
OwnedRef str(const std::string& text) {
  return OwnedRef::checked(
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr));
}

OwnedRef bytes(const std::string& text) {
  return OwnedRef::checked(
      PyBytes_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

OwnedRef none() {
  return OwnedRef(Py_NewRef(Py_None));
}

OwnedRef boolean(bool value) {
  return OwnedRef(PyBool_FromLong(value ? 1 : 0));
}

OwnedRef new_list() {
  return OwnedRef::checked(PyList_New(0));
}

OwnedRef new_dict() {
  return OwnedRef::checked(PyDict_New());
}

void append(PyObject* list, OwnedRef value) {
  if (PyList_Append(list, value.get()) != 0) throw PythonErrorSet();
}

void put(PyObject* dict, const char* key, OwnedRef value) {
  if (PyDict_SetItemString(dict, key, value.get()) != 0) throw PythonErrorSet();
}

OwnedRef pair(OwnedRef first, OwnedRef second) {
  return OwnedRef::checked(PyTuple_Pack(2, first.get(), second.get()));
}

OwnedRef texts(const std::vector<std::string>& lines) {
  OwnedRef list = new_list();
  for (const std::string& line : lines) append(list.get(), str(line));
  return list;
}

// Bytes of a path or text given as str (UTF-8, surrogates back to their bytes) or bytes.
std::string bytes_of(PyObject* value) {
  const vornel::Value text = to_host(value, Want::text);
  if (text.kind() != vornel::ValueKind::text) {
    throw PythonError(PyExc_TypeError,
                      "expected a str or bytes, got a " + vornel::quoted(type_name(value)));
  }
  return text.as_text();
}

// A name given as str (UTF-8) or bytes.
std::string name_of(PyObject* value) {
  if (PyBytes_Check(value)) {
    return std::string(PyBytes_AS_STRING(value), static_cast<std::size_t>(PyBytes_GET_SIZE(value)));
  }
  if (!PyUnicode_Check(value)) {
    throw PythonError(PyExc_TypeError,
                      "expected a name as str, got a " + vornel::quoted(type_name(value)));
  }
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(value, &size);
  if (utf8 == nullptr) throw PythonErrorSet();
  return std::string(utf8, static_cast<std::size_t>(size));
}

// ---- what the package is told of the classes

const char* kind_name(const KDDataType* type) {
  switch (want_of(type)) {
    case Want::real:
      return "real";
    case Want::matrix:
      return "matrix";
    case Want::text:
      return "text";
    case Want::handle:
      return "object";
    case Want::handles:
      return "list";
    case Want::any:
      break;
  }
  return "none";
}

OwnedRef class_name_or_none(const KDClass* cls) {
  if (cls == nullptr) return none();
  return str(cls->getName());
}

// A host type as the package describes it: its kind ("real", "object", ...), its host name
// and, for objects and lists, the host class of the objects.
OwnedRef type_description(const KDDataType* type) {
  OwnedRef d = new_dict();
  put(d.get(), "kind", str(kind_name(type)));
  put(d.get(), "type", type == nullptr ? none() : str(type->getName()));
  put(d.get(), "holds", class_name_or_none(type == nullptr ? nullptr : type->interfaceClass()));
  return d;
}

OwnedRef property_description(const KDPropInfo* info) {
  OwnedRef d = type_description(info->getDataType());
  put(d.get(), "name", str(info->getName()));
  put(d.get(), "read_only", boolean(info->isReadOnly()));
  return d;
}

OwnedRef method_description(const KDMethodInfo* method) {
  OwnedRef signatures = new_list();
  for (const KDMethodSignature* s : method->signatures()) {
    OwnedRef arguments = new_list();
    // The first argument is the receiving object.
    for (std::size_t i = 1; i < s->arguments().size(); ++i) {
      append(arguments.get(), type_description(s->arguments()[i]));
    }
    const KDDataType* result = s->getResultType();
    append(signatures.get(),
           pair(std::move(arguments), result == nullptr ? none() : type_description(result)));
  }
  OwnedRef d = new_dict();
  put(d.get(), "name", str(method->getName()));
  put(d.get(), "signatures", std::move(signatures));
  return d;
}

// True when some signature takes arguments of these kinds.
bool some_signature_fits(const KDMethodInfo* method, const std::vector<vornel::Value>& args) {
  for (const KDMethodSignature* s : method->signatures()) {
    const auto& types = s->arguments();
    if (types.size() != args.size() + 1) continue;
    bool fits = true;
    for (std::size_t i = 0; fits && i < args.size(); ++i) {
      fits = kind_fits(want_of(types[i + 1]), args[i].kind());
    }
    if (fits) return true;
  }
  return false;
}

OwnedRef found_sides(std::vector<std::pair<std::string, std::string>> sides) {
  OwnedRef list = new_list();
  for (auto& [path, target] : sides) append(list.get(), pair(str(path), str(target)));
  return list;
}

// ---- the functions, each taking its arguments as Python gives them

using Arguments = PyObject* const*;

// load(path): loads the module at path through the host runtime (once per process).
OwnedRef load(Arguments a) {
  tavex::frontend::module_link::load({name_of(a[0])});
  return none();
}

OwnedRef module_path(Arguments) {
  return str(tavex::frontend::module_link::get().path());
}

// The package's classes, in the order the module made them.
OwnedRef classes(Arguments) {
  OwnedRef all = new_list();
  for (const KDClass* cls : tavex::frontend::module_link::get().package()->classes()) {
    OwnedRef properties = new_list();
    OwnedRef methods = new_list();
    for (const KDPropInfo* info : cls->properties()) {
      append(properties.get(), property_description(info));
    }
    for (const KDMethodInfo* method : cls->methods()) {
      append(methods.get(), method_description(method));
    }
    OwnedRef d = new_dict();
    put(d.get(), "name", str(cls->getName()));
    put(d.get(), "superclass", class_name_or_none(cls->getSuperClass()));
    put(d.get(), "properties", std::move(properties));
    put(d.get(), "methods", std::move(methods));
    put(d.get(), "constructible", boolean(!cls->constructorSignatures().empty()));
    append(all.get(), std::move(d));
  }
  return all;
}

// register_class(host_class_name or None, python_class)
OwnedRef register_python_class(Arguments a) {
  const KDClass* cls = nullptr;
  if (a[0] != Py_None) {
    cls = vornel::find_class(tavex::frontend::module_link::get().package(), name_of(a[0]));
  }
  register_class(cls, a[1]);
  return none();
}

// invoke(object, name, args): a method call. Arguments that fit no signature are a
// TypeError with the runtime's message; a failure of the call itself is the module's, a
// tavex.Error.
OwnedRef invoke(Arguments a) {
  const vornel::Ref& ref = ref_of(a[0]);
  const std::string name = name_of(a[1]);
  if (!PyTuple_Check(a[2])) {
    throw PythonError(PyExc_TypeError, "the arguments of a call come as a tuple");
  }
  const KDMethodInfo* method =
      ref.class_of() == nullptr ? nullptr : ref.class_of()->findMethod(name.c_str());
  if (method == nullptr) {
    throw PythonError(PyExc_AttributeError, "class " +
                                                vornel::quoted(vornel::class_name(ref.class_of())) +
                                                " has no method " + vornel::quoted(name));
  }
  std::vector<vornel::Value> values;
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(a[2]); ++i) {
    values.push_back(to_host(PyTuple_GET_ITEM(a[2], i), Want::any));
  }
  const bool fits = some_signature_fits(method, values);
  vornel::Value result;
  try {
    result = vornel::invoke(ref, name, values);
  } catch (const vornel::Error& e) {
    if (!fits) throw PythonError(PyExc_TypeError, e.what());
    throw;
  }
  return OwnedRef::checked(to_python(result, Want::any));
}

OwnedRef parse(Arguments a) {
  const vornel::Ref root = tavex::frontend::parse_model(bytes_of(a[0]));
  if (!root) return none();
  return OwnedRef::checked(to_python(vornel::Value::from_handle(root), Want::handle));
}

// emit(root, path, doctype): doctype None or the three parts of the DOCTYPE line.
OwnedRef emit(Arguments a) {
  std::optional<tavex::frontend::doctype_parts> parts;
  if (a[2] != Py_None) {
    const OwnedRef iterator = OwnedRef::checked(PyObject_GetIter(a[2]));
    std::vector<std::string> texts;
    while (const OwnedRef part{PyIter_Next(iterator.get())}) texts.push_back(bytes_of(part.get()));
    if (PyErr_Occurred()) throw PythonErrorSet();
    if (texts.size() != 3) throw PythonError(PyExc_TypeError, "a DOCTYPE line has three parts");
    parts = tavex::frontend::doctype_parts{texts[0], texts[1], texts[2]};
  }
  tavex::frontend::emit_file(ref_of(a[0]), bytes_of(a[1]), parts);
  return none();
}

// save(object, path, force): saves a model with what its document does not hold; the notes.
OwnedRef save(Arguments a) {
  const int force = PyObject_IsTrue(a[2]);
  if (force < 0) throw PythonErrorSet();
  tavex::frontend::notes notes;
  tavex::frontend::save_model(ref_of(a[0]), bytes_of(a[1]), notes, force == 1);
  return texts(notes);
}

// apply_saved(root, path): sets a saved file's values on its model; the notes.
OwnedRef apply_saved(Arguments a) {
  tavex::frontend::notes notes;
  tavex::frontend::apply_saved_values(ref_of(a[0]), bytes_of(a[1]), notes);
  return texts(notes);
}

OwnedRef reason_not_a_model(Arguments a) {
  return str(tavex::frontend::reason_not_a_model(bytes_of(a[0]),
                                                 tavex::frontend::module_link::get().package()));
}

// The references a write of root leaves unconnected: (path, target).
OwnedRef lost(Arguments a) {
  std::vector<std::pair<std::string, std::string>> result;
  for (LostReference& r : lost_references(ref_of(a[0]))) {
    result.emplace_back(std::move(r.path), std::move(r.target));
  }
  return found_sides(std::move(result));
}

// The sides a write of root has unconnected because its read left them so: (path, target).
OwnedRef read_unconnected(Arguments a) {
  std::vector<std::pair<std::string, std::string>> result;
  for (auto& side : tavex::frontend::sides_read_unconnected(ref_of(a[0]))) {
    result.emplace_back(std::move(side.path), std::move(side.target));
  }
  return found_sides(std::move(result));
}

// The texts below root that a document does not give back: (path, text, as read back), the
// texts as bytes, which need not be UTF-8.
OwnedRef unkept(Arguments a) {
  OwnedRef result = new_list();
  for (const auto& text : tavex::frontend::unkept_texts(ref_of(a[0]))) {
    const OwnedRef path = str(text.path);
    const OwnedRef given = bytes(text.text);
    const OwnedRef back = bytes(text.reads_back);
    append(result.get(), OwnedRef::checked(PyTuple_Pack(3, path.get(), given.get(), back.get())));
  }
  return result;
}

OwnedRef get(Arguments a) {
  return OwnedRef::checked(get_column(a[0], name_of(a[1])));
}

OwnedRef set(Arguments a) {
  set_column(a[0], name_of(a[1]), a[2]);
  return none();
}

OwnedRef live_objects(Arguments) {
  return OwnedRef::checked(PyLong_FromLongLong(tavex::frontend::module_link::get().live_objects()));
}

OwnedRef live_handles(Arguments) {
  return OwnedRef::checked(PyLong_FromLong(vornel::live_handles()));
}

// The entry point Python calls for function F of so many arguments: the arguments counted,
// every failure turned into the Python exception it stands for.
template <OwnedRef (*F)(Arguments), Py_ssize_t Count>
PyObject* entry(PyObject*, PyObject* const* args, Py_ssize_t given) noexcept {
  return guarded(
      [&]() -> PyObject* {
        if (given != Count) {
          throw PythonError(PyExc_TypeError, "takes " + std::to_string(Count) + " argument" +
                                                 (Count == 1 ? "" : "s") + " (" +
                                                 std::to_string(given) + " given)");
        }
        return F(args).release();
      },
      static_cast<PyObject*>(nullptr));
}

template <OwnedRef (*F)(Arguments), Py_ssize_t Count>
PyMethodDef function(const char* name, const char* doc) {
  return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&entry<F, Count>)),
          METH_FASTCALL, doc};
}

PyMethodDef functions[] = {
    function<load, 1>("load",
                      "Loads the module at path through the host runtime (once per process)."),
    function<module_path, 0>("module_path", "The path of the module loaded."),
    function<classes, 0>("classes", "The package's host classes, described."),
    function<register_python_class, 2>("register_class",
                                       "Makes objects of the host class (None: of any other) of "
                                       "the Python class."),
    function<invoke, 3>("invoke", "Calls a host method of an object with a tuple of arguments."),
    function<parse, 1>("parse", "The root object of a model file, or None."),
    function<emit, 3>("emit", "Writes a model file, with the DOCTYPE line's three parts or None."),
    function<save, 3>("save", "Saves a model with what its document does not hold; the notes."),
    function<apply_saved, 2>("apply_saved", "Sets a saved file's values on its model; the notes."),
    function<reason_not_a_model, 1>("reason_not_a_model", "Why a file gives no model."),
    function<lost, 1>("lost_references",
                      "The references a write leaves unconnected: (path, target) pairs."),
    function<read_unconnected, 1>("read_unconnected",
                                  "The sides read unconnected: (path, target) pairs."),
    function<unkept, 1>("unkept_texts",
                        "The texts a document does not give back: (path, text, read back)."),
    function<get, 2>("get", "A property of every object of a sequence."),
    function<set, 3>("set", "Sets a property of every object of a sequence."),
    function<live_objects, 0>("live_objects",
                              "The module's count of its live model objects (-1 when it keeps "
                              "none)."),
    function<live_handles, 0>("live_handles", "The number of live host handles in the process."),
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "_tavex",
    "The compiled part of the tavex package; use the package itself.",
    -1,
    functions,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

}  // namespace tavex_python

PyMODINIT_FUNC PyInit__tavex() {
  using namespace tavex_python;
  OwnedRef module(PyModule_Create(&module_definition));
  if (!module) return nullptr;
  const bool made = guarded(
      [&] {
        if (PyModule_AddStringConstant(module.get(), "version", TAVEX_VERSION) != 0) {
          throw PythonErrorSet();
        }
        import_numpy();
        make_tavex_error(module.get());
        add_object_type(module.get());
        add_property_type(module.get());
        add_list_type(module.get());
        return true;
      },
      false);
  return made ? module.release() : nullptr;
}
