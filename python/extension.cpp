// _tavex, the compiled part of the Python package: it loads the module through the host
// runtime and gives the package what it builds its classes and functions from. Nothing of
// the model classes is known here; everything comes from the classes the module registers.
//
// Every call holds the interpreter lock from start to end, so the runtime is used by one
// thread at a time, as it requires.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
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
#include "object_type.hpp"
#include "property_type.hpp"
#include "python_error.hpp"
#include "runtime/quoted.hpp"
#include "values.hpp"

namespace py = pybind11;

namespace tavex_python {

namespace {

// Bytes of a path or text given as str (UTF-8, surrogates back to their bytes) or bytes.
std::string bytes_of(py::handle value) {
  const vornel::Value text = to_host(value.ptr(), Want::text);
  if (text.kind() != vornel::ValueKind::text) {
    throw PythonError(PyExc_TypeError,
                      "expected a str or bytes, got a " + vornel::quoted(type_name(value.ptr())));
  }
  return text.as_text();
}

py::object owned(PyObject* object) {
  if (object == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(object);
}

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

py::object class_name_or_none(const KDClass* cls) {
  if (cls == nullptr) return py::none();
  return py::str(cls->getName());
}

// A host type as the package describes it: its kind ("real", "object", ...), its host name
// and, for objects and lists, the host class of the objects.
py::dict type_description(const KDDataType* type) {
  py::dict d;
  d["kind"] = kind_name(type);
  d["type"] = type == nullptr ? py::object(py::none()) : py::object(py::str(type->getName()));
  d["holds"] = class_name_or_none(type == nullptr ? nullptr : type->interfaceClass());
  return d;
}

py::dict property_description(const KDPropInfo* info) {
  py::dict d = type_description(info->getDataType());
  d["name"] = info->getName();
  d["read_only"] = info->isReadOnly();
  return d;
}

py::dict method_description(const KDMethodInfo* method) {
  py::list signatures;
  for (const KDMethodSignature* s : method->signatures()) {
    py::list arguments;
    // The first argument is the receiving object.
    for (std::size_t i = 1; i < s->arguments().size(); ++i) {
      arguments.append(type_description(s->arguments()[i]));
    }
    const KDDataType* result = s->getResultType();
    signatures.append(py::make_tuple(arguments, result == nullptr
                                                    ? py::object(py::none())
                                                    : py::object(type_description(result))));
  }
  py::dict d;
  d["name"] = method->getName();
  d["signatures"] = signatures;
  return d;
}

// The package's classes, in the order the module made them.
py::list classes() {
  py::list all;
  for (const KDClass* cls : tavex::frontend::module_link::get().package()->classes()) {
    py::list properties, methods;
    for (const KDPropInfo* info : cls->properties()) properties.append(property_description(info));
    for (const KDMethodInfo* method : cls->methods()) methods.append(method_description(method));
    py::dict d;
    d["name"] = cls->getName();
    d["superclass"] = class_name_or_none(cls->getSuperClass());
    d["properties"] = properties;
    d["methods"] = methods;
    d["constructible"] = !cls->constructorSignatures().empty();
    all.append(d);
  }
  return all;
}

void register_python_class(py::object host_class, py::handle python_class) {
  const KDClass* cls = nullptr;
  if (!host_class.is_none()) {
    cls = vornel::find_class(tavex::frontend::module_link::get().package(),
                             host_class.cast<std::string>());
  }
  register_class(cls, python_class.ptr());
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

// A method call: arguments that fit no signature are a TypeError with the runtime's
// message; a failure of the call itself is the module's, a tavex.Error.
py::object invoke(py::handle object, const std::string& name, py::tuple args) {
  const vornel::Ref& ref = ref_of(object.ptr());
  const KDMethodInfo* method =
      ref.class_of() == nullptr ? nullptr : ref.class_of()->findMethod(name.c_str());
  if (method == nullptr) {
    throw PythonError(PyExc_AttributeError, "class " +
                                                vornel::quoted(vornel::class_name(ref.class_of())) +
                                                " has no method " + vornel::quoted(name));
  }
  std::vector<vornel::Value> values;
  for (py::handle arg : args) values.push_back(to_host(arg.ptr(), Want::any));
  const bool fits = some_signature_fits(method, values);
  vornel::Value result;
  try {
    result = vornel::invoke(ref, name, values);
  } catch (const vornel::Error& e) {
    if (!fits) throw PythonError(PyExc_TypeError, e.what());
    throw;
  }
  return owned(to_python(result, Want::any));
}

py::object parse(py::handle path) {
  const vornel::Ref root = tavex::frontend::parse_model(bytes_of(path));
  if (!root) return py::none();
  return owned(to_python(vornel::Value::from_handle(root), Want::handle));
}

void emit(py::handle root, py::handle path, py::object doctype) {
  std::optional<tavex::frontend::doctype_parts> parts;
  if (!doctype.is_none()) {
    std::vector<std::string> texts;
    for (py::handle part : doctype) texts.push_back(bytes_of(part));
    if (texts.size() != 3) throw PythonError(PyExc_TypeError, "a DOCTYPE line has three parts");
    parts = tavex::frontend::doctype_parts{texts[0], texts[1], texts[2]};
  }
  tavex::frontend::emit_file(ref_of(root.ptr()), bytes_of(path), parts);
}

std::vector<std::string> save(py::handle object, py::handle path, bool force) {
  tavex::frontend::notes notes;
  tavex::frontend::save_model(ref_of(object.ptr()), bytes_of(path), notes, force);
  return notes;
}

std::vector<std::string> apply_saved(py::handle root, py::handle path) {
  tavex::frontend::notes notes;
  tavex::frontend::apply_saved_values(ref_of(root.ptr()), bytes_of(path), notes);
  return notes;
}

std::vector<std::pair<std::string, std::string>> lost(py::handle root) {
  std::vector<std::pair<std::string, std::string>> result;
  for (LostReference& r : lost_references(ref_of(root.ptr()))) {
    result.emplace_back(std::move(r.path), std::move(r.target));
  }
  return result;
}

// The sides a write of root has unconnected because its read left them so: (path, target).
std::vector<std::pair<std::string, std::string>> read_unconnected(py::handle root) {
  std::vector<std::pair<std::string, std::string>> result;
  for (auto& side : tavex::frontend::sides_read_unconnected(ref_of(root.ptr()))) {
    result.emplace_back(std::move(side.path), std::move(side.target));
  }
  return result;
}

// The texts below root that a document does not give back: (path, text, as read back), the
// texts as bytes, which need not be UTF-8.
py::list unkept(py::handle root) {
  py::list result;
  for (const auto& text : tavex::frontend::unkept_texts(ref_of(root.ptr()))) {
    result.append(py::make_tuple(text.path, py::bytes(text.text), py::bytes(text.reads_back)));
  }
  return result;
}

}  // namespace

}  // namespace tavex_python

PYBIND11_MODULE(_tavex, m) {
  using namespace tavex_python;
  m.doc() = "The compiled part of the tavex package; use the package itself.";
  m.attr("version") = TAVEX_VERSION;
  make_tavex_error(m.ptr());
  add_object_type(m.ptr());
  add_property_type(m.ptr());
  add_list_type(m.ptr());
  // Failures of calls made through pybind11 reach Python as set_python_error says.
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (...) {
      set_python_error();
    }
  });

  m.def(
      "load", [](const std::string& path) { tavex::frontend::module_link::load({path}); },
      "Loads the module at path through the host runtime (once per process).");
  m.def("module_path", [] { return tavex::frontend::module_link::get().path(); });
  m.def("classes", &classes, "The package's host classes, described.");
  m.def("register_class", &register_python_class);
  m.def("invoke", &invoke);
  m.def("parse", &parse);
  m.def("emit", &emit);
  m.def("save", &save, "Saves a model with what its document does not hold; the notes.");
  m.def("apply_saved", &apply_saved, "Sets a saved file's values on its model; the notes.");
  m.def("reason_not_a_model", [](py::handle path) {
    return tavex::frontend::reason_not_a_model(bytes_of(path),
                                               tavex::frontend::module_link::get().package());
  });
  m.def("lost_references", &lost);
  m.def("read_unconnected", &read_unconnected);
  m.def("unkept_texts", &unkept);
  m.def("get", [](py::handle objects, const std::string& property) {
    return py::reinterpret_steal<py::object>(get_column(objects.ptr(), property));
  });
  m.def("set", [](py::handle objects, const std::string& property, py::handle values) {
    set_column(objects.ptr(), property, values.ptr());
  });
  m.def(
      "live_objects", [] { return tavex::frontend::module_link::get().live_objects(); },
      "The module's count of its live model objects (-1 when it keeps none).");
  m.def(
      "live_handles", [] { return vornel::live_handles(); },
      "The number of live host handles in the process.");
}
