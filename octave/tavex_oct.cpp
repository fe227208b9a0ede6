// __tavex__: the one compiled function of the Octave front end. The +tavex package calls it
// as __tavex__(COMMAND, ...); each command translates its Octave arguments to host values,
// makes one runtime call and translates the result back. Failures of the module or the
// runtime become Octave errors (identifier "tavex:error") with their message unchanged.
#include <octave/interpreter.h>
#include <octave/oct.h>
#include <octave/ov-struct.h>

#include <cstdint>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>
#include <string>

#include "module_link.hpp"
#include "summary.hpp"
#include "values.hpp"
#include "wrappers.hpp"

namespace tavex_octave {

namespace {

using Command = octave_value_list (*)(const octave_value_list& args);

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

std::uint64_t id_arg(const octave_value_list& args, int i) {
  const octave_value& v = arg(args, i, "id");
  if (!v.is_uint64_type() || v.numel() != 1) return 0;
  return v.uint64_scalar_value().value();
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

Cell call_args_of(const octave_value_list& args, int i) {
  if (i >= args.length()) return Cell();
  if (!args(i).iscell()) fail("the arguments of a method call must come as a cell array");
  return args(i).cell_value();
}

// ---- commands ------------------------------------------------------------------------

// parse(FILE): the root object, or [].
octave_value_list parse(const octave_value_list& args) {
  const std::string file = text_arg(args, 0, "the file name");
  return ovl(to_octave(
      vornel::invoke(ModuleLink::get().xml(), "parse", {vornel::Value::from_text(file)})));
}

// emit(ROOT, FILE [, NAME, WORD, LITERAL])
octave_value_list emit(const octave_value_list& args) {
  std::vector<vornel::Value> values;
  for (int i = 0; i < args.length(); ++i) values.push_back(to_host(args(i)));
  vornel::invoke(ModuleLink::get().xml(), "emit", values);
  return octave_value_list();
}

// bind(OCTAVE_CLASS [, TOKEN]): the id a wrapper under construction keeps.
octave_value_list bind(const octave_value_list& args) {
  const std::string cls = text_arg(args, 0, "the class name");
  return ovl(octave_uint64(tavex_octave::bind(cls, args.slice(1, args.length() - 1))));
}

// release(ID)
octave_value_list release(const octave_value_list& args) {
  tavex_octave::release(id_arg(args, 0));
  return octave_value_list();
}

// member(OBJ, NAME [, ARGS]): {value} of the property NAME, or of the method NAME called with
// the cell ARGS (none when not given); {} for a method without a result. The second result
// is true when ARGS were used by a method call.
octave_value_list member(const octave_value_list& args) {
  const vornel::Ref object = unwrap(arg(args, 0, "the object"));
  const std::string name = text_arg(args, 1, "the member name");
  const KDClass* cls = object.class_of();
  if (cls != nullptr && cls->findProperty(name.c_str()) != nullptr) {
    return ovl(Cell(to_octave(vornel::get(object, name))), false);
  }
  if (cls != nullptr && cls->findMethod(name.c_str()) != nullptr) {
    return ovl(invoke(object, name, call_args_of(args, 2)), args.length() > 2);
  }
  fail("class '" + vornel::class_name(cls) + "' has no property or method '" + name + "'");
}

// set(OBJ, NAME, VALUE)
octave_value_list set(const octave_value_list& args) {
  const vornel::Ref object = unwrap(arg(args, 0, "the object"));
  const std::string name = text_arg(args, 1, "the property name");
  const KDPropInfo* property = vornel::find_property(object.class_of(), name);
  vornel::set(object, name, to_host(arg(args, 2, "the value"), expected_by(property)));
  return octave_value_list();
}

// call(OBJ, NAME, ARGS): {result} or {}.
octave_value_list call(const octave_value_list& args) {
  const vornel::Ref object = unwrap(arg(args, 0, "the object"));
  return ovl(invoke(object, text_arg(args, 1, "the method name"), call_args_of(args, 2)));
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

// classes(): the package's classes as a struct array (name, superclass, own properties and
// methods), in the order the module made them; the Octave classes are generated from it.
octave_value_list classes(const octave_value_list&) {
  const auto& all = ModuleLink::get().package()->classes();
  const dim_vector dims(1, static_cast<octave_idx_type>(all.size()));
  Cell name(dims), superclass(dims), props(dims), methods(dims);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const KDClass* cls = all[i];
    const auto k = static_cast<octave_idx_type>(i);
    name(k) = octave_value(cls->getName());
    superclass(k) = octave_value(cls->getSuperClass() ? cls->getSuperClass()->getName() : "");
    props(k) = own_names(cls->properties());
    methods(k) = own_names(cls->methods());
  }
  octave_map map(dims);
  map.setfield("name", name);
  map.setfield("superclass", superclass);
  map.setfield("properties", props);
  map.setfield("methods", methods);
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
  using Count = long long (*)();
  auto count =
      reinterpret_cast<Count>(ModuleLink::get().module().symbol("tavex_live_object_count"));
  return ovl(count == nullptr ? std::numeric_limits<double>::quiet_NaN()
                              : static_cast<double>(count()));
}

octave_value_list module(const octave_value_list&) {
  return ovl(ModuleLink::get().module_path());
}

const std::map<std::string, Command>& commands() {
  static const std::map<std::string, Command> table = {
      {"parse", parse},
      {"emit", emit},
      {"bind", bind},
      {"release", release},
      {"member", member},
      {"set", set},
      {"call", call},
      {"properties", properties},
      {"summary", summary},
      {"same", same},
      {"classes", classes},
      {"live_handles", live_handles},  // handles alive in the process
      {"live_arrays", live_arrays},    // host matrices alive in the process
      {"live_objects", live_objects},  // model objects alive in the module
      {"held", held},                  // references held by wrappers
      {"module", module},              // the path of the module loaded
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
        failure = "__tavex__: unknown command '" + name + "'";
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
