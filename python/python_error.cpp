// Turning C++ failures into Python exceptions.
#include "python_error.hpp"

#include <new>

#include "frontend/module_calls.hpp"
#include "runtime/runtime.hpp"

namespace tavex_python {

namespace {

// Null until make_tavex_error has run; failures before that are raised as RuntimeError, its base
// class.
PyObject* error_type = nullptr;

// OSError(code, message), which Python makes the subclass for the code (FileNotFoundError
// for ENOENT); OSError(message) when there is no code.
void set_os_error(int code, const char* message) {
  PyObject* arguments =
      code != 0 ? Py_BuildValue("(is)", code, message) : Py_BuildValue("(s)", message);
  if (arguments == nullptr) return;
  PyErr_SetObject(PyExc_OSError, arguments);
  Py_DECREF(arguments);
}

}  // namespace

PyObject* tavex_error() {
  return error_type;
}

void make_tavex_error(PyObject* module) {
  if (error_type != nullptr) return;
  error_type = PyErr_NewExceptionWithDoc(
      "tavex.Error",
      "A failure of the tavex module or of the host runtime that drives it; the message is "
      "theirs, unchanged.",
      PyExc_RuntimeError, nullptr);
  if (error_type == nullptr) throw PythonErrorSet();
  Py_INCREF(error_type);  // one for the module, one kept here for good
  if (PyModule_AddObject(module, "Error", error_type) != 0) throw PythonErrorSet();
}

void set_python_error() noexcept {
  try {
    throw;
  } catch (const PythonError& e) {
    PyErr_SetString(e.type(), e.what());
  } catch (const PythonErrorSet&) {
    if (!PyErr_Occurred()) {
      PyErr_SetString(error_type != nullptr ? error_type : PyExc_RuntimeError,
                      "a Python call failed without saying why");
    }
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const tavex::frontend::file_failure& e) {
    set_os_error(e.system_error(), e.what());
  } catch (const tavex::frontend::module_failure& e) {
    // A write that fails is the file's failure; a document the module will not read is
    // the module's.
    if (e.operation() == tavex::frontend::failed_operation::write || e.system_error() != 0) {
      set_os_error(e.system_error(), e.what());
    } else {
      PyErr_SetString(error_type != nullptr ? error_type : PyExc_RuntimeError, e.what());
    }
  } catch (const std::exception& e) {
    PyErr_SetString(error_type != nullptr ? error_type : PyExc_RuntimeError, e.what());
  } catch (...) {
    PyErr_SetString(error_type != nullptr ? error_type : PyExc_RuntimeError,
                    "the module failed with an exception of unknown type");
  }
}

std::string type_name(PyObject* object) {
  PyTypeObject* type = Py_TYPE(object);
  std::string name = type->tp_name;
  // The prefix is dropped only at the start and is nine characters long: "builtins.int" gives
  // "int", and "numpy.ndarray" stays whole.
  return name.rfind("builtins.", 0) == 0 ? name.substr(9) : name;
}

}  // namespace tavex_python
