// The List type.
#include "list_type.hpp"

#include <new>
#include <string>

#include "frontend/list_removal.hpp"
#include "frontend/object_path.hpp"
#include "object_type.hpp"
#include "python_error.hpp"
#include "runtime/quoted.hpp"
#include "type_setup.hpp"
#include "values.hpp"

namespace tavex_python {

namespace {

// The elements, and for a list read from a model the object and property it was read from,
// through which elements are removed.
struct ListSource {
  // Tells whether the list has a place in a model: remove_positions refuses to work when this is
  // empty, as it is for a List built from Python by list_new.
  vornel::Ref owner;
  // Also names the list in messages about a name lookup; when it is empty, element_named says "the
  // list" instead.
  std::string property;
};
// The two members are C++ objects inside memory that Python allocates, so no constructor or
// destructor runs by itself: list_new and make_list construct them in place and list_dealloc
// destroys them. A further member needs the same handling in all three places.
struct ListData {
  PyObject_HEAD std::vector<vornel::Ref> items;
  ListSource source;
};

// Filled in by define_type when the module is set up; make_list allocates from it and list_items
// compares against it, so neither works before add_list_type has run.
PyTypeObject type_object = blank_type();

// The cast checks nothing: self must be a List whose members are already constructed. For an
// arbitrary Python value use list_items, which tests the type first.
std::vector<vornel::Ref>& items_of(PyObject* self) {
  return reinterpret_cast<ListData*>(self)->items;
}

ListSource& source_of(PyObject* self) {
  return reinterpret_cast<ListData*>(self)->source;
}

// Collects all handles before allocating the Python object, so a bad element or a failing iterator
// never leaves a half-built List behind. With no argument the result is an empty list.
PyObject* list_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  PyObject* source = nullptr;
  static const char* keywords[] = {"objects", nullptr};
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|O", const_cast<char**>(keywords), &source)) {
    return nullptr;
  }
  return guarded(
      [&]() -> PyObject* {
        std::vector<vornel::Ref> handles;
        if (source != nullptr) {
          PyObject* iterator = PyObject_GetIter(source);
          if (iterator == nullptr) return nullptr;
          // The loop's last clause releases each item after its handle is copied out; the error
          // branch leaves the loop by a throw and so has to release the item and the iterator
          // itself.
          for (PyObject* item; (item = PyIter_Next(iterator)) != nullptr; Py_DECREF(item)) {
            if (!is_object(item)) {
              // The type name is copied before the item is released, since that release may free
              // the item.
              const std::string kind = type_name(item);
              Py_DECREF(item);
              Py_DECREF(iterator);
              // The number counts from 1: when the third item is the bad one, two handles are
              // already stored and the message says "element 3".
              throw PythonError(PyExc_TypeError, "element " + std::to_string(handles.size() + 1) +
                                                     " is not a tavex object but a " +
                                                     vornel::quoted(kind));
            }
            handles.push_back(ref_of(item));
          }
          Py_DECREF(iterator);
          // PyIter_Next gives null both at the end and on failure; only the pending exception
          // tells them apart. Without this test a failing iterator would give a shortened list.
          if (PyErr_Occurred()) return nullptr;
        }
        PyObject* self = type->tp_alloc(type, 0);
        if (self != nullptr) {
          // tp_alloc gives zeroed memory, not live C++ objects, so both members are constructed in
          // place; assigning to them instead would be undefined behaviour.
          new (&items_of(self)) std::vector<vornel::Ref>(std::move(handles));
          new (&source_of(self)) ListSource();
        }
        return self;
      },
      static_cast<PyObject*>(nullptr));
}

// Undoes the in-place construction by hand, before tp_free gives the memory back. Without the
// destructor calls the vector's storage and the handles it holds would leak.
void list_dealloc(PyObject* self) {
  using Items = std::vector<vornel::Ref>;
  items_of(self).~Items();
  source_of(self).~ListSource();
  Py_TYPE(self)->tp_free(self);
}

Py_ssize_t list_length(PyObject* self) {
  return static_cast<Py_ssize_t>(items_of(self).size());
}

// Takes a position already counted from the front, so a negative one is an error here;
// list_subscript adds the length first. Python code that walks a sequence by index stops at
// IndexError, so the exception type matters.
PyObject* list_item(PyObject* self, Py_ssize_t i) {
  const auto& items = items_of(self);
  if (i < 0 || static_cast<std::size_t>(i) >= items.size()) {
    PyErr_SetString(PyExc_IndexError, "tavex.List index out of range");
    return nullptr;
  }
  return guarded([&] { return wrap(items[static_cast<std::size_t>(i)]); },
                 static_cast<PyObject*>(nullptr));
}

using tavex::frontend::named_element;

// The element of a name, as a path chooses it: where the name is unique in the list.
// Messages name the list by the property it was read from, as Octave's do.
named_element element_named(PyObject* self, PyObject* name) {
  const std::string& property = source_of(self).property;
  return tavex::frontend::element_named(items_of(self), to_host(name, Want::text).as_text(),
                                        property.empty() ? "the list" : property);
}

// The element a name chooses; KeyError when no element has the name, LookupError (not a
// KeyError: get() does not pass over it) when several have it.
PyObject* element_by_name(PyObject* self, PyObject* name) {
  return guarded(
      [&]() -> PyObject* {
        const named_element chosen = element_named(self, name);
        // The position is used only for this outcome; the other two carry their explanation in
        // why.
        if (chosen.found == named_element::outcome::one) {
          return wrap(items_of(self)[chosen.position]);
        }
        throw PythonError(
            chosen.found == named_element::outcome::none ? PyExc_KeyError : PyExc_LookupError,
            chosen.why);
      },
      static_cast<PyObject*>(nullptr));
}

PyObject* list_subscript(PyObject* self, PyObject* key) {
  const auto& items = items_of(self);
  if (PyIndex_Check(key)) {
    Py_ssize_t i = PyNumber_AsSsize_t(key, PyExc_IndexError);
    // -1 is a valid index as well as the error mark, so the pending exception decides.
    if (i == -1 && PyErr_Occurred()) return nullptr;
    // With 5 elements, -1 becomes 4 and -6 becomes -1, which list_item then rejects as out of
    // range.
    if (i < 0) i += static_cast<Py_ssize_t>(items.size());
    return list_item(self, i);
  }
  if (PySlice_Check(key)) {
    Py_ssize_t start = 0, stop = 0, step = 0;
    if (PySlice_Unpack(key, &start, &stop, &step) < 0) return nullptr;
    // Clamps the bounds to the list and gives the number of elements chosen. For 5 elements and
    // L[::-2], start becomes 4 and n is 3, so the loop below takes positions 4, 2 and 0.
    const Py_ssize_t n =
        PySlice_AdjustIndices(static_cast<Py_ssize_t>(items.size()), &start, &stop, step);
    return guarded(
        [&] {
          std::vector<vornel::Ref> part;
          part.reserve(static_cast<std::size_t>(n));
          // Counting k up to n, rather than comparing i with stop, makes one loop serve both
          // positive and negative steps.
          for (Py_ssize_t k = 0, i = start; k < n; ++k, i += step) {
            part.push_back(items[static_cast<std::size_t>(i)]);
          }
          // No owner or property is passed on: the positions in a slice are not those in the
          // model's list, so it could not serve for removal.
          return make_list(std::move(part));
        },
        static_cast<PyObject*>(nullptr));
  }
  if (PyUnicode_Check(key)) return element_by_name(self, key);
  PyErr_Format(PyExc_TypeError, "tavex.List indices must be integers, slices or names, not %s",
               Py_TYPE(key)->tp_name);
  return nullptr;
}

// An object is in the list when an element is that object, a name when an element has it
// (one or more: asking is no choice between them).
int list_contains(PyObject* self, PyObject* value) {
  if (PyUnicode_Check(value)) {
    return guarded(
        [&] { return element_named(self, value).found == named_element::outcome::none ? 0 : 1; },
        -1);
  }
  // A value that is neither a name nor a tavex object is simply not contained; asking is no
  // TypeError.
  if (!is_object(value)) return 0;
  const vornel::Ref& wanted = ref_of(value);
  for (const vornel::Ref& item : items_of(self)) {
    if (item == wanted) return 1;
  }
  return 0;
}

// get(name, default=None): the element of the name, or default when no element has it.
PyObject* list_get(PyObject* self, PyObject* const* args, Py_ssize_t count) {
  if (count < 1 || count > 2) {
    PyErr_SetString(PyExc_TypeError, "get() takes a name and an optional default");
    return nullptr;
  }
  if (!PyUnicode_Check(args[0])) {
    PyErr_Format(PyExc_TypeError, "get() takes a name (str), not %s", Py_TYPE(args[0])->tp_name);
    return nullptr;
  }
  PyObject* element = element_by_name(self, args[0]);
  // Only KeyError, no element of that name, leads to the default. The LookupError for several
  // elements, and any other failure, goes on to the caller with the null result.
  if (element != nullptr || !PyErr_ExceptionMatches(PyExc_KeyError)) return element;
  PyErr_Clear();
  PyObject* fallback = count == 2 ? args[1] : Py_None;
  // The default is a borrowed argument or None, while a method must return a reference of its own.
  Py_INCREF(fallback);
  return fallback;
}

// Compares handles, not names or values, and gives the first match. Anything that is not a tavex
// object ends in the same ValueError as an object that is absent.
PyObject* list_index(PyObject* self, PyObject* value) {
  if (is_object(value)) {
    const auto& items = items_of(self);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i] == ref_of(value)) return PyLong_FromSize_t(i);
    }
  }
  PyErr_SetString(PyExc_ValueError, "the object is not in the list");
  return nullptr;
}

// Unlike index, it has no failure for a foreign value: the count is then 0.
PyObject* list_count(PyObject* self, PyObject* value) {
  std::size_t count = 0;
  if (is_object(value)) {
    for (const vornel::Ref& item : items_of(self)) count += item == ref_of(value) ? 1 : 0;
  }
  return PyLong_FromSize_t(count);
}

// Two Lists are equal when they hold equal handles in the same order; where they were read from
// plays no part. For ordering operators or another type, NotImplemented lets Python try the other
// operand.
PyObject* list_richcompare(PyObject* a, PyObject* b, int op) {
  const std::vector<vornel::Ref>* left = list_items(a);
  const std::vector<vornel::Ref>* right = list_items(b);
  if ((op != Py_EQ && op != Py_NE) || left == nullptr || right == nullptr) {
    Py_RETURN_NOTIMPLEMENTED;
  }
  // One expression serves both operators: for != on differing lists both sides of the middle
  // comparison are false, so the result is True.
  return PyBool_FromLong((op == Py_EQ) == (*left == *right) ? 1 : 0);
}

// Shows at most six elements: a list of 8 prints the first six and then ", ... (8 objects)". A
// failed append sets text to null, which stops the loop and skips the later appends, so null is
// returned with the exception set.
PyObject* list_repr(PyObject* self) {
  constexpr std::size_t shown = 6;
  const auto& items = items_of(self);
  return guarded(
      [&]() -> PyObject* {
        PyObject* text = PyUnicode_FromString("tavex.List([");
        for (std::size_t i = 0; text != nullptr && i < items.size() && i < shown; ++i) {
          PyObject* object = wrap(items[i]);
          PyObject* part = object == nullptr ? nullptr : PyObject_Repr(object);
          Py_XDECREF(object);
          if (i > 0) PyUnicode_AppendAndDel(&text, PyUnicode_FromString(", "));
          PyUnicode_AppendAndDel(&text, part);
          if (part == nullptr) Py_CLEAR(text);
        }
        if (text != nullptr && items.size() > shown) {
          PyUnicode_AppendAndDel(&text, PyUnicode_FromFormat(", ... (%zu objects)", items.size()));
        }
        if (text != nullptr) PyUnicode_AppendAndDel(&text, PyUnicode_FromString("])"));
        return text;
      },
      static_cast<PyObject*>(nullptr));
}

// Stands in for __reduce_ex__, which the copy module falls back on too, so copy.copy of a List
// meets the same TypeError.
PyObject* list_reduce(PyObject*, PyObject*) {
  PyErr_SetString(PyExc_TypeError,
                  "tavex.List objects cannot be pickled: they hold objects of the tavex module");
  return nullptr;
}

// Serves len(), the in operator and access by plain position through the sequence protocol. L[key]
// goes to the mapping slots first, which also take slices and names.
PySequenceMethods list_sequence = [] {
  PySequenceMethods m{};
  m.sq_length = list_length;
  m.sq_item = list_item;
  m.sq_contains = list_contains;
  return m;
}();

// ---- removing elements ------------------------------------------------------------------

// The top of the model an object belongs to.
vornel::Ref model_root(vornel::Ref object) {
  // Climbs until nothing is above; an object that has nothing above it is its own root.
  for (vornel::Ref above = vornel::above(object); above; above = vornel::above(object)) {
    object = std::move(above);
  }
  return object;
}

// Takes the elements at the positions out of the model's list, with the layer's removal:
// every connection to the elements that stay is kept. A joint side elsewhere connected to
// an element removed, or to what it holds, is a ValueError naming the sides unless force,
// which leaves them unconnected. The list then holds the elements that stay.
void remove_positions(PyObject* self, const std::vector<std::size_t>& positions, bool force) {
  ListSource& source = source_of(self);
  if (!source.owner) {
    throw PythonError(PyExc_TypeError,
                      "this tavex.List was not read from a model's list property; there is no "
                      "list to remove elements from");
  }
  // The positions were worked out on this List's copy of the elements. If that copy was A, B, C
  // and A has since gone from the model, position 1 would now mean C instead of B, so any
  // difference in elements or order is refused before something is removed.
  if (vornel::get(source.owner, source.property).as_handles() != items_of(self)) {
    throw PythonError(PyExc_ValueError,
                      "the list " + vornel::quoted(source.property) +
                          " has changed since this tavex.List was read; read it again");
  }
  tavex::frontend::list_removal removal(model_root(source.owner), source.owner, source.property,
                                        positions);
  const std::vector<std::string>& cut = removal.cut_sides();
  // This test has to come before apply(): the caller who did not ask for force gets the error with
  // the removal not carried out.
  if (!cut.empty() && !force) {
    std::string names;
    for (const std::string& side : cut) names += (names.empty() ? "" : ", ") + side;
    throw PythonError(PyExc_ValueError,
                      std::to_string(cut.size()) +
                          (cut.size() == 1 ? " joint side connects" : " joint sides connect") +
                          " to what is removed or to what it holds: " + names +
                          " (force=True removes it and leaves them unconnected)");
  }
  removal.apply();
  // Reads the list back instead of erasing from the copy, so that it matches the model again and a
  // further removal through the same List passes the comparison above.
  items_of(self) = vornel::get(source.owner, source.property).as_handles();
}

// A position given from the front or (negative) from the end; IndexError when there is none.
std::size_t position_of(PyObject* self, Py_ssize_t i) {
  // With 4 elements, -1 gives 3 and -4 gives 0, while -5 becomes -1 and is an IndexError, as is 4.
  const auto n = static_cast<Py_ssize_t>(items_of(self).size());
  if (i < 0) i += n;
  if (i < 0 || i >= n) throw PythonError(PyExc_IndexError, "tavex.List index out of range");
  return static_cast<std::size_t>(i);
}

// del L[i], del L[a:b], del L["name"].
int list_ass_subscript(PyObject* self, PyObject* key, PyObject* value) {
  // Python calls this one slot for both L[key] = value and del L[key]; a null value means
  // deletion.
  if (value != nullptr) {
    PyErr_SetString(PyExc_TypeError,
                    "a tavex.List cannot be changed element by element; assign a sequence of "
                    "objects to the property (the model stores copies), or del L[i]");
    return -1;
  }
  return guarded(
      [&] {
        std::vector<std::size_t> positions;
        if (PyIndex_Check(key)) {
          const Py_ssize_t i = PyNumber_AsSsize_t(key, PyExc_IndexError);
          // The Python exception is already set, so PythonErrorSet only carries control out to
          // guarded, which reports -1.
          if (i == -1 && PyErr_Occurred()) throw PythonErrorSet();
          positions.push_back(position_of(self, i));
        } else if (PySlice_Check(key)) {
          Py_ssize_t start = 0, stop = 0, step = 0;
          if (PySlice_Unpack(key, &start, &stop, &step) < 0) throw PythonErrorSet();
          const Py_ssize_t n = PySlice_AdjustIndices(static_cast<Py_ssize_t>(items_of(self).size()),
                                                     &start, &stop, step);
          // A negative step gives falling positions: del L[::-1] on three elements passes 2, 1, 0.
          for (Py_ssize_t k = 0, i = start; k < n; ++k, i += step) {
            positions.push_back(static_cast<std::size_t>(i));
          }
          // An empty slice, such as del L[3:3], succeeds without doing anything, even on a List
          // that was not read from a model, because remove_positions and its checks are not
          // reached.
          if (positions.empty()) return 0;
        } else if (PyUnicode_Check(key)) {
          const named_element chosen = element_named(self, key);
          if (chosen.found != named_element::outcome::one) {
            throw PythonError(
                chosen.found == named_element::outcome::none ? PyExc_KeyError : PyExc_LookupError,
                chosen.why);
          }
          positions.push_back(chosen.position);
        } else {
          throw PythonError(
              PyExc_TypeError,
              "tavex.List indices must be integers, slices or names, not " + type_name(key));
        }
        // The del statement has no way to pass force, so a connected joint side is always an error
        // here; pop and remove offer the choice.
        remove_positions(self, positions, false);
        return 0;
      },
      -1);
}

// Whether a call's keyword arguments say force=True; TypeError for any other keyword.
bool forced(PyObject* kwnames, PyObject* const* args, Py_ssize_t positional) {
  // Keyword values follow the positional ones in args, with their names in kwnames, which is null
  // when there are none. For pop(2, force=True), positional is 1 and the value is args[1 + 0].
  bool force = false;
  const Py_ssize_t n = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
  for (Py_ssize_t k = 0; k < n; ++k) {
    PyObject* name = PyTuple_GET_ITEM(kwnames, k);
    if (PyUnicode_CompareWithASCIIString(name, "force") != 0) {
      throw PythonError(PyExc_TypeError,
                        "unexpected keyword argument " + vornel::quoted(PyUnicode_AsUTF8(name)));
    }
    // Any true value counts, not just True; -1 means that finding the truth value itself raised an
    // exception.
    const int truth = PyObject_IsTrue(args[positional + k]);
    if (truth < 0) throw PythonErrorSet();
    force = truth == 1;
  }
  return force;
}

// pop(index=-1, *, force=False): removes the element and gives it (as it was: no longer
// part of the model).
PyObject* list_pop(PyObject* self, PyObject* const* args, Py_ssize_t count, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        // Strips the flag bit that the vectorcall convention may put in the count. Keyword
        // arguments are not part of this number.
        const Py_ssize_t positional = PyVectorcall_NARGS(count);
        if (positional > 1) throw PythonError(PyExc_TypeError, "pop() takes at most one index");
        const bool force = forced(kwnames, args, positional);
        Py_ssize_t i = -1;
        if (positional == 1) {
          i = PyNumber_AsSsize_t(args[0], PyExc_IndexError);
          if (i == -1 && PyErr_Occurred()) throw PythonErrorSet();
        }
        // Tested before position_of, which would otherwise report the default index -1 of an empty
        // list as out of range.
        if (items_of(self).empty()) throw PythonError(PyExc_IndexError, "pop from an empty list");
        const std::size_t at = position_of(self, i);
        // A copy, not a reference: remove_positions replaces the contents of the vector, and the
        // element still has to be wrapped afterwards.
        const vornel::Ref element = items_of(self)[at];
        remove_positions(self, {at}, force);
        return wrap(element);
      },
      static_cast<PyObject*>(nullptr));
}

// remove(object, *, force=False): removes the first element that is the object.
PyObject* list_remove(PyObject* self, PyObject* const* args, Py_ssize_t count, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        const Py_ssize_t positional = PyVectorcall_NARGS(count);
        if (positional != 1) throw PythonError(PyExc_TypeError, "remove() takes one object");
        const bool force = forced(kwnames, args, positional);
        const auto& items = items_of(self);
        // The type test in the loop condition sends a value that is not a tavex object straight to
        // the ValueError below, before ref_of is applied to it.
        for (std::size_t i = 0; is_object(args[0]) && i < items.size(); ++i) {
          if (items[i] == ref_of(args[0])) {
            remove_positions(self, {i}, force);
            // Returns at once because items has just been replaced by the shorter list; later
            // elements equal to the object stay.
            Py_RETURN_NONE;
          }
        }
        throw PythonError(PyExc_ValueError, "the object is not in the list");
      },
      static_cast<PyObject*>(nullptr));
}

// Gives L[key] its full range of keys and makes del possible; the sequence slots above have no
// deletion of their own.
PyMappingMethods list_mapping = [] {
  PyMappingMethods m{};
  m.mp_length = list_length;
  m.mp_subscript = list_subscript;
  m.mp_ass_subscript = list_ass_subscript;
  return m;
}();

// The flags must match each function's real parameters, since the casts hide them from the
// compiler. get has no METH_KEYWORDS, so its default can only be given by position: L.get("crank",
// x), not default=x.
PyMethodDef list_methods[] = {
    {"pop", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(list_pop)),
     METH_FASTCALL | METH_KEYWORDS,
     "pop(index=-1, *, force=False): takes the element out of the model's list and gives it.\n"
     "Every connection to the elements that stay is kept. A joint side elsewhere connected to\n"
     "it, or to what it holds, is a ValueError naming the sides, unless force=True, which\n"
     "leaves them unconnected."},
    {"remove", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(list_remove)),
     METH_FASTCALL | METH_KEYWORDS,
     "remove(object, *, force=False): takes the first element that is the object out of the\n"
     "model's list, as pop() does."},
    {"get", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(list_get)), METH_FASTCALL,
     "get(name, default=None): the element of that name where no other element has it, else\n"
     "default when none has it; LookupError when several have it."},
    {"index", list_index, METH_O, "The position of the first element that is the object."},
    {"count", list_count, METH_O, "How many elements are the object."},
    {"__reduce_ex__", list_reduce, METH_O, nullptr},
    // tavex.List[tavex.Body] in annotations, as for the sequences of the standard library.
    {"__class_getitem__", Py_GenericAlias, METH_O | METH_CLASS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

void define_type() {
  PyTypeObject& t = type_object;
  t.tp_name = "tavex.List";
  t.tp_basicsize = sizeof(ListData);
  // The sequence flag lets a List match sequence patterns in a match statement, such as case [a,
  // b].
  t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_SEQUENCE;
  t.tp_doc =
      "The objects of a list property as they were when it was read: an immutable sequence.\n\n"
      "L[i] and L[\"crank\"] give an element by position or by name (where the name is unique\n"
      "in the list: KeyError when no element has it, LookupError naming them when several\n"
      "have it); \"crank\" in L tells whether an element has the name, L.get(name) gives the\n"
      "element or None.\n\n"
      "Read the property again to see objects added since; assign a sequence of objects to the\n"
      "property to change it (the model stores copies). del L[i] (also L[a:b], L[\"crank\"]),\n"
      "L.pop(i) and L.remove(obj) take elements out of the model's list with every connection\n"
      "to those that stay kept; one into what is removed is a ValueError naming its sides,\n"
      "unless L.pop(i, force=True) or L.remove(obj, force=True) leaves them unconnected.\n"
      "List(objects) makes one from any iterable of tavex objects.";
  t.tp_new = list_new;
  t.tp_dealloc = list_dealloc;
  t.tp_as_sequence = &list_sequence;
  t.tp_as_mapping = &list_mapping;
  t.tp_richcompare = list_richcompare;
  // Equality compares contents, and those can change through del, pop and remove, so a hash could
  // not stay constant; Lists cannot be dictionary keys or set members.
  t.tp_hash = PyObject_HashNotImplemented;
  t.tp_repr = list_repr;
  t.tp_methods = list_methods;
}

}  // namespace

// The slots are filled in before the type is handed to add_type, which gets it complete.
void add_list_type(PyObject* module) {
  define_type();
  add_type(module, &type_object, "List");
}

// Gives a new reference and throws on failure instead of returning null, so call it where C++
// exceptions are caught, as inside guarded. The handles should be the property's current elements
// in order, because remove_positions compares the two before it removes anything.
PyObject* make_list(std::vector<vornel::Ref> handles, vornel::Ref owner, std::string property) {
  PyObject* self = type_object.tp_alloc(&type_object, 0);
  if (self == nullptr) throw PythonErrorSet();
  new (&items_of(self)) std::vector<vornel::Ref>(std::move(handles));
  new (&source_of(self)) ListSource{std::move(owner), std::move(property)};
  return self;
}

// The pointer leads into the Python object itself: it is valid only while value is alive, and what
// it points to changes when elements are removed. Null means that value is not a List, and no
// exception is set.
const std::vector<vornel::Ref>* list_items(PyObject* value) {
  return PyObject_TypeCheck(value, &type_object) ? &items_of(value) : nullptr;
}

}  // namespace tavex_python
