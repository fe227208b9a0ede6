// __tavex__: the one compiled function of the Octave front end. The +tavex package calls it
// as __tavex__(COMMAND, ...); each command translates its Octave arguments to host values,
// makes one runtime call and translates the result back. Failures of the module or the
// runtime become Octave errors (identifier "tavex:error") with their message unchanged.
#include <octave/interpreter.h>
#include <octave/oct.h>
#include <octave/ov-struct.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/connection_check.hpp"
#include "frontend/list_removal.hpp"
#include "frontend/object_path.hpp"
#include "frontend/parse_reason.hpp"
#include "frontend/property.hpp"
#include "frontend/read_findings.hpp"
#include "frontend/saved_model.hpp"
#include "frontend/unkept_texts.hpp"
#include "list_memo.hpp"
#include "module_place.hpp"
#include "runtime/quoted.hpp"
#include "summary.hpp"
#include "values.hpp"
#include "wrappers.hpp"

namespace tavex_octave {

namespace {

using Command = octave_value_list (*)(const octave_value_list& args);
using tavex::frontend::apply_saved_values;
using tavex::frontend::save_model;

[[noreturn]] void fail(const std::string& message) {
  throw std::runtime_error(message);
}

const octave_value& arg(const octave_value_list& args, int i, const char* what) {
  if (i >= args.length()) fail(std::string("missing argument: ") + what);
  return args(i);
}

std::string text_arg(const octave_value_list& args, int i, const char* what) {
  const octave_value& v = arg(args, i, what);
  if (!v.is_string() || v.rows() > 1) fail(std::string(what) + " must be a text");
  return v.string_value();
}

Cell names(const std::vector<std::string>& list) {
  Cell cell(static_cast<octave_idx_type>(list.size()), 1);
  for (std::size_t i = 0; i < list.size(); ++i) {
    cell(static_cast<octave_idx_type>(i)) = octave_value(list[i]);
  }
  return cell;
}

template <typename Item>
Cell own_names(const std::vector<Item*>& items) {
  std::vector<std::string> list;
  for (const Item* item : items) list.emplace_back(item->getName());
  return names(list);
}

// True when some signature of the method gives a result: an empty result is then [], while
// a method without one gives no value at all.
bool has_result(const KDMethodInfo* method) {
  for (const KDMethodSignature* s : method->signatures()) {
    if (s->getResultType() != nullptr) return true;
  }
  return false;
}

Cell invoke(const vornel::Ref& object, const std::string& name, const Cell& call_args) {
  const vornel::Value result = vornel::invoke(object, name, to_host_list(call_args));
  if (result.empty() && !has_result(vornel::find_method(object.class_of(), name))) return Cell();
  return Cell(to_octave(result));
}

Expect expected_by(const KDPropInfo* property) {
  const KDDataType* type = property->getDataType();
  if (type == nullptr) return Expect::value;
  if (type->kind() == KDTypeKind::interface) return Expect::handle;
  if (type->kind() == KDTypeKind::interface_vector) return Expect::handles;
  return Expect::value;
}

// ---- lists ---------------------------------------------------------------------------

// The 1-based positions of an index vector into a list of n elements; std::runtime_error
// for positions outside it.
std::vector<std::size_t> positions(const octave_value& index, std::size_t n) {
  if (index.is_magic_colon() || (index.is_string() && index.string_value() == ":")) {
    std::vector<std::size_t> all(n);
    for (std::size_t i = 0; i < n; ++i) all[i] = i;
    return all;
  }
  if (index.islogical()) {
    const boolNDArray mask = index.bool_array_value();
    if (static_cast<std::size_t>(mask.numel()) > n) {
      fail("the logical index has " + std::to_string(mask.numel()) + " elements, the list only " +
           std::to_string(n));
    }
    std::vector<std::size_t> chosen;
    for (octave_idx_type i = 0; i < mask.numel(); ++i) {
      if (mask(i)) chosen.push_back(static_cast<std::size_t>(i));
    }
    return chosen;
  }
  if (!index.isnumeric() || index.iscomplex())
    fail("a list is indexed by positions 1 to its length");
  const NDArray values = index.array_value();
  std::vector<std::size_t> chosen;
  chosen.reserve(values.numel());
  for (octave_idx_type i = 0; i < values.numel(); ++i) {
    const double v = values(i);
    if (v != std::floor(v) || v < 1) {
      fail("index (" + std::to_string(v) + "): positions in a list are whole numbers from 1");
    }
    if (v > static_cast<double>(n)) {
      fail("index (" + std::to_string(static_cast<long long>(v)) +
           "): out of bound; the list has " + std::to_string(n) + " element(s)");
    }
    chosen.push_back(static_cast<std::size_t>(v) - 1);
  }
  return chosen;
}

// True for an index that is a name: a text other than ":".
bool is_name(const octave_value& index) {
  return index.is_string() && index.rows() <= 1 && index.string_value() != ":";
}

// The 0-based positions an index chooses in a list of n elements (n may be one past the end,
// for an element to be set there): a name chooses the one element of that name, as a path
// does by name; any other index is positions.
std::vector<std::size_t> chosen(const Snapshot& list, const octave_value& index, std::size_t n) {
  if (!is_name(index)) return positions(index, n);
  const auto element =
      tavex::frontend::element_named(list->elements, index.string_value(),
                                     list->property.empty() ? "the list" : list->property, 1);
  if (element.found != tavex::frontend::named_element::outcome::one) fail(element.why);
  return {element.position};
}

Snapshot list_arg(const octave_value_list& args, int i) {
  return unwrap_list(arg(args, i, "the list"));
}

Snapshot with_elements(const Snapshot& from, std::vector<vornel::Ref> elements) {
  auto list = std::make_shared<ListSnapshot>();
  list->owner = from->owner;
  list->property = from->property;
  list->elements = std::move(elements);
  return list;
}

// The objects a bulk call works on: a list, a cell array of objects, or one object.
std::vector<vornel::Ref> targets_of(const octave_value& v) {
  if (is_list(v)) return unwrap_list(v)->elements;
  if (v.iscell()) {
    const vornel::Value handles = to_host(v);
    return handles.as_handles();
  }
  return {unwrap(v)};
}

// count(LIST)
octave_value_list count(const octave_value_list& args) {
  return ovl(static_cast<double>(list_arg(args, 0)->elements.size()));
}

// element(LIST, I): the wrapper of one element.
octave_value_list element(const octave_value_list& args) {
  const Snapshot list = list_arg(args, 0);
  const std::vector<std::size_t> at =
      chosen(list, arg(args, 1, "the index"), list->elements.size());
  if (at.size() != 1) {
    fail("LIST{...} gives one object here, and this index chooses " + std::to_string(at.size()) +
         " (Octave cannot give several from one index); use LIST(...) for a shorter list or "
         "cell(LIST) for a cell array");
  }
  return ovl(wrap(list->elements[at[0]]));
}

// element_get(LIST, I, NAME): the property NAME of element I and true, without making the
// element's wrapper (LIST{i}.mass); [] and false when NAME is no property of it.
octave_value_list element_get(const octave_value_list& args);

// has_name(LIST, NAMES): for each name of a text or a cell array of texts, true when an
// element of the list has it (once or more: asking is no choice between them).
octave_value_list has_name(const octave_value_list& args) {
  const Snapshot list = list_arg(args, 0);
  const octave_value& names = arg(args, 1, "the names");
  if (!names.is_string() && !names.iscellstr())
    fail("ismember(NAME, LIST) takes a text or a cell array of texts");
  const Array<std::string> each = names.is_string()
                                      ? Array<std::string>(dim_vector(1, 1), names.string_value())
                                      : names.cellstr_value();
  boolNDArray found(each.dims());
  for (octave_idx_type i = 0; i < each.numel(); ++i) {
    found(i) = tavex::frontend::element_named(list->elements, each(i), "the list").found !=
               tavex::frontend::named_element::outcome::none;
  }
  return ovl(found);
}

// pick(LIST, INDEX): the chosen elements as a new list.
octave_value_list pick(const octave_value_list& args) {
  const Snapshot list = list_arg(args, 0);
  std::vector<vornel::Ref> picked;
  for (std::size_t i : chosen(list, arg(args, 1, "the index"), list->elements.size())) {
    picked.push_back(list->elements[i]);
  }
  return ovl(wrap_list(with_elements(list, std::move(picked))));
}

// replace(LIST, I, OBJECT): a new list with element I (which may be one past the end) set.
octave_value_list replace(const octave_value_list& args) {
  const Snapshot list = list_arg(args, 0);
  const std::size_t n = list->elements.size();
  const std::vector<std::size_t> at = chosen(list, arg(args, 1, "the index"), n + 1);
  if (at.size() != 1) fail("one element of a list is assigned at a time");
  std::vector<vornel::Ref> elements = list->elements;
  vornel::Ref object = unwrap(arg(args, 2, "the object"));
  if (at[0] == n) {
    elements.push_back(std::move(object));
  } else {
    elements[at[0]] = std::move(object);
  }
  return ovl(wrap_list(with_elements(list, std::move(elements))));
}

// remove(LIST, INDEX [, FORCE]): a new list without the chosen elements. Set where the list
// was read, it takes them out of the model there (see set_property).
octave_value_list remove(const octave_value_list& args) {
  const Snapshot list = list_arg(args, 0);
  std::vector<bool> gone(list->elements.size(), false);
  for (std::size_t i : chosen(list, arg(args, 1, "the index"), gone.size())) gone[i] = true;
  std::vector<vornel::Ref> kept;
  std::vector<std::size_t> removed;
  // Taken out of a list that was itself made by taking out: the positions in the list read.
  const Snapshot read = list->removed_from ? list->removed_from : list;
  std::vector<std::size_t> read_positions;
  for (std::size_t i = 0, r = 0; r < read->elements.size(); ++r) {
    if (list->removed_from &&
        std::find(list->removed.begin(), list->removed.end(), r) != list->removed.end()) {
      removed.push_back(r);
      continue;
    }
    if (gone[i]) {
      removed.push_back(r);
    } else {
      kept.push_back(list->elements[i]);
    }
    ++i;
  }
  auto made = std::make_shared<ListSnapshot>();
  made->owner = list->owner;
  made->property = list->property;
  made->elements = std::move(kept);
  if (list->owner) {
    made->removed_from = read;
    made->removed = std::move(removed);
    made->force = list->force || (args.length() > 2 && args(2).is_true());
  }
  return ovl(wrap_list(std::move(made)));
}

// cell(LIST): a 1 x n cell array of the elements' wrappers.
octave_value_list cell_of(const octave_value_list& args) {
  const Snapshot list = list_arg(args, 0);
  Cell cell(1, static_cast<octave_idx_type>(list->elements.size()));
  for (std::size_t i = 0; i < list->elements.size(); ++i) {
    cell(static_cast<octave_idx_type>(i)) = wrap(list->elements[i]);
  }
  return ovl(cell);
}

// list_text(LIST): what disp shows of a list.
octave_value_list list_text(const octave_value_list& args) {
  const Snapshot list = list_arg(args, 0);
  const std::size_t n = list->elements.size();
  std::string text = "  1x" + std::to_string(n) + " tavex.List" +
                     (list->owner ? " (" + list->property + " of " + object_text(list->owner) + ")"
                                  : std::string()) +
                     (n == 0 ? "\n" : ":\n");
  return ovl(text + list_summary(list->elements, "    "));
}

// ---- reading and setting -------------------------------------------------------------

// The value of a property; a list comes as a tavex.List.
octave_value property_value(const vornel::Ref& object, const std::string& name,
                            const KDPropInfo* property) {
  if (tavex::frontend::kind_of(property) == tavex::field_kind::list) {
    return wrap_list(list_memo().read(object, name));
  }
  return to_octave(vornel::get(object, name));
}

// get(OBJ, NAME)
octave_value_list get(const octave_value_list& args) {
  const vornel::Ref object = unwrap(arg(args, 0, "the object"));
  const std::string name = text_arg(args, 1, "the property name");
  return ovl(property_value(object, name, vornel::find_property(object.class_of(), name)));
}

// The top of the model an object belongs to.
vornel::Ref model_root(vornel::Ref object) {
  for (vornel::Ref above = vornel::above(object); above; above = vornel::above(object)) {
    object = std::move(above);
  }
  return object;
}

// A list made by taking elements out of the property's list as it still is: they are taken
// out of the model with the front-end layer's removal, which keeps every connection to the
// elements that stay. A joint side connected into what goes is an error naming the sides,
// unless the list was made with "force". False when the list is no such list.
bool removed_in_place(const vornel::Ref& object, const std::string& name, const octave_value& v) {
  if (!is_list(v)) return false;
  const Snapshot list = unwrap_list(v);
  const Snapshot& read = list->removed_from;
  if (!read || !(read->owner == object) || read->property != name) return false;
  if (vornel::get(object, name).as_handles() != read->elements) return false;
  tavex::frontend::list_removal removal(model_root(object), object, name, list->removed);
  const std::vector<std::string>& cut = removal.cut_sides();
  if (!cut.empty() && !list->force) {
    std::string names;
    for (const std::string& side : cut) names += "\n  " + side;
    fail(std::to_string(cut.size()) +
         (cut.size() == 1 ? " joint side connects" : " joint sides connect") +
         " to what is removed from " + name +
         " or to what it holds (tavex.remove(LIST, I, "
         "\"force\") removes it and leaves them unconnected):" +
         names);
  }
  list_memo().forget_owner(object.get());
  removal.apply();
  return true;
}

// Sets one property, adding to a refusal what was given.
void set_property(const vornel::Ref& object, const std::string& name, const octave_value& v) {
  if (removed_in_place(object, name, v)) return;
  const KDPropInfo* property = vornel::find_property(object.class_of(), name);
  const std::optional<tavex::field_kind> kind = tavex::frontend::kind_of(property);
  const bool holds_objects = kind == tavex::field_kind::object || kind == tavex::field_kind::list;
  try {
    vornel::Value value = to_host(v, expected_by(property));
    if (holds_objects) list_memo().forget_owner(object.get());
    vornel::set(object, name, value);
  } catch (const std::exception& e) {
    fail(std::string(e.what()) + " (got " + describe(v) + ")");
  }
}

octave_value_list element_get(const octave_value_list& args) {
  const Snapshot list = list_arg(args, 0);
  const std::vector<std::size_t> at =
      chosen(list, arg(args, 1, "the index"), list->elements.size());
  const std::string name = text_arg(args, 2, "the property name");
  if (at.size() != 1) return ovl(Matrix(), false);
  const vornel::Ref& object = list->elements[at[0]];
  const KDClass* cls = object.class_of();
  const KDPropInfo* property = cls == nullptr ? nullptr : cls->findProperty(name.c_str());
  if (property == nullptr) return ovl(Matrix(), false);
  return ovl(property_value(object, name, property), true);
}

// set(OBJ, NAME, VALUE)
octave_value_list set(const octave_value_list& args) {
  const vornel::Ref object = unwrap(arg(args, 0, "the object"));
  set_property(object, text_arg(args, 1, "the property name"), arg(args, 2, "the value"));
  return octave_value_list();
}

// unchanged(BEFORE, AFTER): true when AFTER is the object BEFORE is (the same host handle)
// or the very list BEFORE is, as a nested assignment such as m.subsystem.tag = 1 leaves
// the part it changed in place; tavex.Object's subsasgn then sets nothing back.
octave_value_list unchanged(const octave_value_list& args) {
  const octave_value& before = arg(args, 0, "the value read");
  const octave_value& after = arg(args, 1, "the value assigned");
  if (is_wrapper(before) && is_wrapper(after)) return ovl(unwrap(before) == unwrap(after));
  if (is_list(before) && is_list(after)) return ovl(unwrap_list(before) == unwrap_list(after));
  return ovl(false);
}

// call(OBJ, NAME, ARGS...): the result, or nothing for a method without one.
octave_value_list call(const octave_value_list& args) {
  const vornel::Ref object = unwrap(arg(args, 0, "the object"));
  const std::string name = text_arg(args, 1, "the method name");
  Cell call_args(1, std::max<octave_idx_type>(0, args.length() - 2));
  for (int i = 2; i < args.length(); ++i) call_args(i - 2) = args(i);
  list_memo().forget_owner(object.get());
  const Cell result = invoke(object, name, call_args);
  if (result.numel() == 0) return octave_value_list();
  return ovl(result(0));
}

// ---- bulk access ---------------------------------------------------------------------

// Values of one property of many objects as one Octave array: reals as a column, rows of
// a 1 x k matrix as an n x k matrix, other matrices stacked along the third dimension,
// anything else as an n x 1 cell array.
octave_value stacked(const std::vector<vornel::Value>& values) {
  const std::size_t n = values.size();
  const auto on = static_cast<octave_idx_type>(n);
  bool matrices = n > 0;
  for (const vornel::Value& v : values) {
    if (v.kind() != vornel::ValueKind::matrix || !v.as_matrix().imag.empty() ||
        v.as_matrix().class_id != vnDOUBLE_CLASS ||
        v.as_matrix().rows != values[0].as_matrix().rows ||
        v.as_matrix().columns != values[0].as_matrix().columns) {
      matrices = false;
      break;
    }
  }
  if (!matrices) {
    Cell cell(on, 1);
    for (std::size_t i = 0; i < n; ++i)
      cell(static_cast<octave_idx_type>(i)) = to_octave(values[i]);
    return n == 0 ? octave_value(Matrix(0, 1)) : octave_value(cell);
  }
  const int rows = values[0].as_matrix().rows;
  const int columns = values[0].as_matrix().columns;
  const std::size_t size = static_cast<std::size_t>(rows) * columns;
  if (rows == 1) {
    Matrix out(on, columns);
    for (std::size_t i = 0; i < n; ++i) {
      for (int c = 0; c < columns; ++c) {
        out(static_cast<octave_idx_type>(i), c) = values[i].as_matrix().real[c];
      }
    }
    return out;
  }
  NDArray out(dim_vector(rows, columns, on));
  double* data = out.fortran_vec();
  for (std::size_t i = 0; i < n; ++i) {
    std::copy(values[i].as_matrix().real.begin(), values[i].as_matrix().real.end(),
              data + i * size);
  }
  return out;
}

// bulk_get(TARGET, NAME)
octave_value_list bulk_get(const octave_value_list& args) {
  const std::vector<vornel::Ref> targets = targets_of(arg(args, 0, "the list"));
  const std::string name = text_arg(args, 1, "the property name");
  std::vector<vornel::Value> values;
  values.reserve(targets.size());
  for (const vornel::Ref& target : targets) values.push_back(vornel::get(target, name));
  return ovl(stacked(values));
}

// The value for element i of n from a bulk value: a row of a matrix with n rows (k columns
// for elements of 1 x k values), a page of an r x c x n array, an element of a cell array
// of n, or the whole value for every element.
octave_value part_for(const octave_value& v, std::size_t i, std::size_t n,
                      const vornel::Value& now) {
  const auto on = static_cast<octave_idx_type>(n);
  const auto oi = static_cast<octave_idx_type>(i);
  if (v.iscell() && !is_list(v)) {
    const Cell cell = v.cell_value();
    if (cell.numel() != on) {
      fail("a cell array of " + std::to_string(cell.numel()) + " values for " + std::to_string(n) +
           " objects");
    }
    return cell(oi);
  }
  if (!v.isnumeric() || v.is_string()) return v;
  if (v.iscomplex()) return v;  // refused, with its reason, when it is set
  const dim_vector d = v.dims();
  int rows = 1, columns = 1;
  if (now.kind() == vornel::ValueKind::matrix) {
    rows = now.as_matrix().rows;
    columns = now.as_matrix().columns;
  }
  const octave_idx_type per = static_cast<octave_idx_type>(rows) * columns;
  if (v.numel() == per) return v;  // one value for all
  const NDArray data = v.array_value();
  if (per == 1 && v.numel() == on && (d.ndims() == 2 && (d(0) == 1 || d(1) == 1))) {
    return octave_value(data(oi));
  }
  if (rows == 1 && d.ndims() == 2 && d(0) == on && d(1) == columns) {
    Matrix row(1, columns);
    for (int c = 0; c < columns; ++c) row(0, c) = data(oi + on * c);
    return row;
  }
  if (d.ndims() == 3 && d(0) == rows && d(1) == columns && d(2) == on) {
    Matrix page(rows, columns);
    for (octave_idx_type k = 0; k < per; ++k) page(k) = data(oi * per + k);
    return page;
  }
  fail("a value of " + describe(v) + " fits neither one object nor " + std::to_string(n) +
       " objects of " + std::to_string(rows) + "x" + std::to_string(columns) + " values");
}

// bulk_set(TARGET, NAME, VALUE): every value is checked before any is set.
octave_value_list bulk_set(const octave_value_list& args) {
  const std::vector<vornel::Ref> targets = targets_of(arg(args, 0, "the list"));
  const std::string name = text_arg(args, 1, "the property name");
  const octave_value& v = arg(args, 2, "the values");
  if (v.iscomplex())
    fail("tavex takes real numbers only, not complex ones (got " + describe(v) + ")");
  std::vector<octave_value> parts;
  parts.reserve(targets.size());
  // The shape of one value now tells how the values are laid out.
  const vornel::Value now = targets.empty() ? vornel::Value() : vornel::get(targets[0], name);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    parts.push_back(part_for(v, i, targets.size(), now));
  }
  for (std::size_t i = 0; i < targets.size(); ++i) {
    try {
      set_property(targets[i], name, parts[i]);
    } catch (const std::exception& e) {
      fail("element " + std::to_string(i + 1) + " of " + std::to_string(targets.size()) + ": " +
           e.what() + (i > 0 ? "; the elements before it are set" : ""));
    }
  }
  return octave_value_list();
}

// ---- whole models ----------------------------------------------------------------------

octave_value struct_of(const vornel::Ref& object);

octave_value struct_part(const vornel::Ref& owner, const vornel::Ref& child) {
  if (!child) return Matrix();
  if (!tavex::frontend::owned_by(child, owner)) return octave_value("<" + object_text(child) + ">");
  return struct_of(child);
}

// A plain struct of the object's properties: owned objects as nested structs, lists as
// 1 x n cell arrays, references to objects elsewhere as the text <Frame "CS1">.
octave_value struct_of(const vornel::Ref& object) {
  octave_scalar_map map;
  for (const KDPropInfo* property : vornel::all_properties(object.class_of())) {
    const std::string name = property->getName();
    const vornel::Value value = vornel::get(object, name);
    switch (value.kind()) {
      case vornel::ValueKind::handle:
        map.setfield(name, struct_part(object, value.as_handle()));
        break;
      case vornel::ValueKind::handles: {
        const auto& list = value.as_handles();
        Cell cell(1, static_cast<octave_idx_type>(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) {
          cell(static_cast<octave_idx_type>(i)) = struct_part(object, list[i]);
        }
        map.setfield(name, cell);
        break;
      }
      default:
        map.setfield(name, to_octave(value));
    }
  }
  return map;
}

// struct(OBJ)
octave_value_list as_struct(const octave_value_list& args) {
  return ovl(struct_of(unwrap(arg(args, 0, "the object"))));
}

void warn_each(const char* id, const std::string& prefix, const tavex::frontend::notes& notes) {
  for (const std::string& note : notes) {
    warning_with_id(id, "%s%s", prefix.c_str(), note.c_str());
  }
}

// The root object of a file or [], and why there is none ("" when there is one), also as a
// warning naming the function called.
octave_value_list parse_for(const char* who, const octave_value_list& args) {
  const std::string file = text_arg(args, 0, "the file name");
  module_link();  // a module that does not load is an error
  std::string why = tavex::frontend::reason_not_to_read(file);
  octave_value root = Matrix();
  if (why.empty()) {
    // The model's sides that its read leaves unconnected are noted, for emit and save.
    const vornel::Ref parsed = tavex::frontend::parse_model(file);
    if (parsed) root = to_octave(vornel::Value::from_handle(parsed));
    if (!is_wrapper(root)) why = tavex::frontend::reason_not_a_model(file, module_link().package());
  }
  if (!why.empty()) {
    warning_with_id("tavex:parse", "%s: \"%s\": %s", who, file.c_str(), why.c_str());
  }
  return ovl(root, why);
}

// parse(FILE)
octave_value_list parse(const octave_value_list& args) {
  return parse_for("tavex.parse", args);
}

// The references the document written from root cannot hold, as warnings.
void warn_outside_references(const vornel::Ref& root, const char* id, const std::string& file) {
  std::vector<tavex::frontend::outside_reference> outside;
  try {
    outside = tavex::frontend::references_outside(root);
  } catch (const std::exception& e) {
    // The check must not keep a document from being written; say it could not be made.
    warning_with_id(id, "tavex.emit: \"%s\": the connections were not checked: %s", file.c_str(),
                    e.what());
  }
  for (const tavex::frontend::outside_reference& reference : outside) {
    warning_with_id(
        id,
        "tavex.emit: \"%s\": %s refers to %s, which is not part of the written document; "
        "the file holds no connection there",
        file.c_str(), reference.path.c_str(), object_text(reference.target).c_str());
  }
}

// What else the document written from root does not keep, as warnings: sides its read left
// unconnected (a cycle), and, for emit, texts that read back otherwise.
void warn_write_losses(const vornel::Ref& root, const char* id, const char* who,
                       const std::string& file, bool texts) {
  for (const auto& side : tavex::frontend::sides_read_unconnected(root)) {
    warning_with_id(id,
                    "%s: \"%s\": %s: its connection to %s closes a cycle of ownership and "
                    "connections and was not read; the file holds the side unconnected",
                    who, file.c_str(), side.path.c_str(), side.target.c_str());
  }
  if (!texts) return;
  for (const auto& text : tavex::frontend::unkept_texts(root)) {
    warning_with_id(id,
                    "%s: \"%s\": %s: the text %s cannot be written as it is; the file gives it "
                    "back as %s",
                    who, file.c_str(), text.path.c_str(), vornel::quoted(text.text).c_str(),
                    vornel::quoted(text.reads_back).c_str());
  }
}

// emit(ROOT, FILE [, NAME, WORD, LITERAL])
octave_value_list emit(const octave_value_list& args) {
  std::vector<vornel::Value> values;
  for (int i = 0; i < args.length(); ++i) values.push_back(to_host(args(i)));
  if (args.length() >= 2 && is_wrapper(args(0)) && args(1).is_string()) {
    warn_outside_references(values[0].as_handle(), "tavex:emit", args(1).string_value());
    warn_write_losses(values[0].as_handle(), "tavex:emit", "tavex.emit", args(1).string_value(),
                      true);
  }
  vornel::invoke(module_link().xml(), "emit", values);
  return octave_value_list();
}

// save(OBJ, FILE [, FORCE])
octave_value_list save(const octave_value_list& args) {
  const vornel::Ref object = unwrap(arg(args, 0, "the object"));
  const std::string file = text_arg(args, 1, "the file name");
  const bool force = args.length() > 2 && args(2).is_true();
  tavex::frontend::notes notes;
  warn_write_losses(object, "tavex:save", "tavex.save_model", file, false);
  save_model(object, file, notes, force);
  warn_each("tavex:save", "tavex.save_model: \"" + file + "\": ", notes);
  return octave_value_list();
}

// load(FILE): the model saved, or [] and why there is none.
octave_value_list load(const octave_value_list& args) {
  octave_value_list parsed = parse_for("tavex.load_model", args);
  if (is_wrapper(parsed(0))) {
    tavex::frontend::notes notes;
    const std::string file = text_arg(args, 0, "the file name");
    apply_saved_values(unwrap(parsed(0)), file, notes);
    warn_each("tavex:load", "tavex.load_model: \"" + file + "\": ", notes);
  }
  return parsed;
}

// new(OCTAVE_CLASS [, ARGS...]): the wrapper of a new host object, for a constructor.
octave_value_list make_new(const octave_value_list& args) {
  const std::string cls = text_arg(args, 0, "the class name");
  return ovl(tavex_octave::make_new(cls, args.slice(1, args.length() - 1)));
}

// properties(OBJ): the host property names, the superclasses' first, as a column.
octave_value_list properties(const octave_value_list& args) {
  return ovl(names(vornel::property_names(unwrap(arg(args, 0, "the object")).class_of())));
}

// summary(OBJ): the text disp shows.
octave_value_list summary(const octave_value_list& args) {
  const octave_value& v = arg(args, 0, "the object");
  return ovl(tavex_octave::summary(unwrap(v), v.class_name()));
}

// same(A, B): true when both are wrappers of the same handle.
octave_value_list same(const octave_value_list& args) {
  const octave_value& a = arg(args, 0, "the first value");
  const octave_value& b = arg(args, 1, "the second value");
  if (!is_wrapper(a) || !is_wrapper(b)) return ovl(false);
  return ovl(unwrap(a) == unwrap(b));
}

// What a property holds, for help texts: "real", "text", "3-vector", "list of Frame".
std::string type_text(const KDPropInfo* property) {
  const KDDataType* type = property->getDataType();
  if (type == nullptr) return "?";
  const std::string name = type->getName();
  switch (type->kind()) {
    case KDTypeKind::string:
      return "text";
    case KDTypeKind::real:
      return "real";
    case KDTypeKind::interface:
      return vornel::class_name(type->interfaceClass()) + " object";
    case KDTypeKind::interface_vector:
      return "list of " + vornel::class_name(type->interfaceClass());
    case KDTypeKind::custom:
      if (name == "three_vector") return "3-vector (1x3 double)";
      if (name == "three_by_three") return "3x3 double matrix";
      if (name == "double") return "real";
      return name;
  }
  return name;
}

// classes(): the package's classes as a struct array (name, superclass, own properties with
// their types, own methods and whether each gives a result), in the order the module made
// them; the Octave classes are generated from it.
octave_value_list classes(const octave_value_list&) {
  const auto& all = module_link().package()->classes();
  const dim_vector dims(1, static_cast<octave_idx_type>(all.size()));
  Cell name(dims), superclass(dims), props(dims), types(dims), methods(dims), results(dims);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const KDClass* cls = all[i];
    const auto k = static_cast<octave_idx_type>(i);
    name(k) = octave_value(cls->getName());
    superclass(k) = octave_value(cls->getSuperClass() ? cls->getSuperClass()->getName() : "");
    props(k) = own_names(cls->properties());
    std::vector<std::string> type_list;
    for (const KDPropInfo* p : cls->properties()) type_list.push_back(type_text(p));
    types(k) = names(type_list);
    methods(k) = own_names(cls->methods());
    boolNDArray gives(dim_vector(static_cast<octave_idx_type>(cls->methods().size()), 1));
    for (std::size_t m = 0; m < cls->methods().size(); ++m) {
      gives(static_cast<octave_idx_type>(m)) = has_result(cls->methods()[m]);
    }
    results(k) = gives;
  }
  octave_map map(dims);
  map.setfield("name", name);
  map.setfield("superclass", superclass);
  map.setfield("properties", props);
  map.setfield("types", types);
  map.setfield("methods", methods);
  map.setfield("results", results);
  return ovl(map);
}

octave_value_list live_handles(const octave_value_list&) {
  return ovl(static_cast<double>(vornel::live_handles()));
}

octave_value_list live_arrays(const octave_value_list&) {
  return ovl(static_cast<double>(vnLiveArrayCount()));
}

octave_value_list held(const octave_value_list&) {
  return ovl(static_cast<double>(held_count()));
}

// The module's own count of live model objects, when it exports one (NaN otherwise).
octave_value_list live_objects(const octave_value_list&) {
  const long long count = module_link().live_objects();
  return ovl(count < 0 ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(count));
}

octave_value_list version(const octave_value_list&) {
  return ovl(std::string(TAVEX_VERSION));
}

octave_value_list module(const octave_value_list&) {
  return ovl(module_link().path());
}

const std::map<std::string, Command>& commands() {
  static const std::map<std::string, Command> table = {
      {"parse", parse},
      {"emit", emit},
      {"save", save},
      {"load", load},
      {"new", make_new},
      {"get", get},
      {"set", set},
      {"call", call},
      {"count", count},
      {"element", element},
      {"element_get", element_get},
      {"pick", pick},
      {"has_name", has_name},
      {"replace", replace},
      {"remove", remove},
      {"cell", cell_of},
      {"list_text", list_text},
      {"bulk_get", bulk_get},
      {"bulk_set", bulk_set},
      {"struct", as_struct},
      {"properties", properties},
      {"summary", summary},
      {"same", same},
      {"unchanged", unchanged},
      {"classes", classes},
      {"live_handles", live_handles},  // handles alive in the process
      {"live_arrays", live_arrays},    // host matrices alive in the process
      {"live_objects", live_objects},  // model objects alive in the module
      {"held", held},                  // references held by wrappers
      {"module", module},              // the path of the module loaded
      {"version", version},
  };
  return table;
}

}  // namespace

}  // namespace tavex_octave

DEFMETHOD_DLD(__tavex__, interp, args, ,
              "-*- texinfo -*-\n"
              "@deftypefn {} {@dots{} =} __tavex__ (@var{command}, @dots{})\n"
              "Internal to the tavex package: use @code{tavex.parse}, @code{tavex.emit} and "
              "the classes of @code{tavex}.\n"
              "@end deftypefn") {
  // Wrappers keep ids into this oct-file's table: it must stay loaded as long as Octave runs.
  static bool locked = false;
  if (!locked) {
    interp.mlock();
    locked = true;
  }
  std::string failure;
  try {
    if (args.length() < 1 || !args(0).is_string()) {
      failure = "__tavex__: the first argument names a command";
    } else {
      const std::string name = args(0).string_value();
      const auto& table = tavex_octave::commands();
      auto it = table.find(name);
      if (it == table.end()) {
        failure = "__tavex__: unknown command " + vornel::quoted(name);
      } else {
        return it->second(args.slice(1, args.length() - 1));
      }
    }
  } catch (const octave::execution_exception&) {
    throw;
  } catch (const octave::interrupt_exception&) {
    throw;
  } catch (const octave::exit_exception&) {
    throw;
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "the module failed with an exception of unknown type";
  }
  error_with_id("tavex:error", "%s", failure.c_str());
}
