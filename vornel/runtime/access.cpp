// The host's operations on instances: create, read and set properties, invoke methods.
#include <algorithm>
#include <exception>

#include "runtime/conversion.hpp"
#include "runtime/quoted.hpp"
#include "runtime/runtime.hpp"

namespace vornel {

using detail::call_module;

namespace {

// The class of a receiving object; Error for an empty handle or one without a class.
KDClass* receiver_class(const Ref& object, const std::string& what) {
  if (!object) throw Error(what + " needs an object, got an empty handle");
  // The class is fetched once and handed back, so callers can use it for lookups and messages
  // without testing for null again.
  KDClass* cls = object.class_of();
  if (cls == nullptr) throw Error(what + " needs an object of a class, got a handle of none");
  return cls;
}

std::string property_text(const std::string& property, const KDClass* cls) {
  return "property " + quoted(property) + " of class " + quoted(class_name(cls));
}

// The module's value of a property, given to take (null for no value) and then released
// whatever happens in take; a failure of take is the one reported.
template <typename Take>
auto read_value(const Ref& object, KDPropInfo* info, Take&& take) {
  // The value taken here must go back through releaseValue on the same property and object. A null
  // is no value, so it goes straight to take and nothing is released.
  void* raw = call_module([&] { return info->getValue(nullptr, object.get()); });
  if (raw == nullptr) return take(raw);
  // The result is made empty first and assigned inside the try, so take's return type must be
  // default constructible and assignable. It must also hold nothing that points into raw, which is
  // released before the result is returned.
  decltype(take(raw)) result{};
  std::exception_ptr failure;
  try {
    result = take(raw);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    call_module([&] { info->releaseValue(nullptr, object.get(), raw); });
  } catch (...) {
    // A failure of the release is kept only when take succeeded; otherwise the earlier failure
    // stays and this one is dropped.
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace

// Makes an instance through create_instance with a null argument, which is why the class must have
// registered a constructor signature with no arguments. A class with no constructor signatures at
// all is refused too, since any_of over an empty list is false.
Ref create(KDClass* cls) {
  if (cls == nullptr) throw Error("no class given to create an instance of");
  const auto& constructors = cls->constructorSignatures();
  const bool argument_free = std::any_of(constructors.begin(), constructors.end(),
                                         [](const auto* s) { return s->arguments().empty(); });
  if (!argument_free) {
    throw Error("class " + quoted(class_name(cls)) + " offers no constructor without arguments");
  }
  // create_instance returns a handle that already carries one host reference for the caller, so it
  // is adopted rather than shared; sharing would count one reference too many and keep the handle
  // alive.
  Ref instance = Ref::adopt(call_module([&] { return cls->create_instance(nullptr); }));
  if (!instance) throw Error("class " + quoted(class_name(cls)) + " made no instance");
  // The module decides what create_instance returns, so the class is checked before the handle
  // goes out. An instance of a subclass of cls passes.
  if (!is_a(instance, cls)) {
    throw Error("class " + quoted(class_name(cls)) + " made an instance of class " +
                quoted(class_name(instance.class_of())));
  }
  return instance;
}

// Reads one property in the order lookup, type checks, getValue, conversion, releaseValue. A
// property that holds no value gives an empty Value rather than an error.
Value get(const Ref& object, const std::string& property) {
  KDClass* cls = receiver_class(object, "reading " + quoted(property));
  KDPropInfo* info = find_property(cls, property);
  const KDDataType* type = info->getDataType();
  if (type == nullptr) throw Error(property_text(property, cls) + " has no data type");
  // Only custom types convert through getConversion; the host's own kinds are handled directly in
  // to_host. Testing this before the read means the module is not asked for a value that could not
  // be converted.
  if (type->kind() == KDTypeKind::custom && type->getConversion() == nullptr) {
    throw Error(property_text(property, cls) + " has the type " + quoted(type->getName()) +
                ", which the host cannot convert");
  }
  return read_value(object, info, [&](void* raw) {
    return raw == nullptr ? Value() : detail::to_host(type, raw);
  });
}

void set(const Ref& object, const std::string& property, const Value& value) {
  KDClass* cls = receiver_class(object, "setting " + quoted(property));
  KDPropInfo* info = find_property(cls, property);
  // Tested before the value is converted, so a refused set runs no module code for the conversion
  // or the setter.
  if (info->isReadOnly()) throw Error(property_text(property, cls) + " is read-only");
  detail::ModuleArguments arguments;
  // A property without a data type needs no test of its own here, unlike in get: add runs misfit
  // first, which reports a null type as an Error.
  void* raw = arguments.add(info->getDataType(), value, property_text(property, cls));
  call_module([&] { info->setValue(nullptr, object.get(), raw); });
  // Released explicitly so that a failure to release reaches the caller; the destructor of
  // arguments swallows such failures. If setValue throws, that destructor does the release
  // instead.
  arguments.release();
}

namespace {

// The property of each class met by a bulk access, looked up once per class and checked to
// be numeric (and writable, for setting).
class NumericProperty {
 public:
  // Keeps a reference to the property name, not a copy, so the string must outlive this object.
  // Both bulk functions pass their own parameter, which does.
  NumericProperty(const std::string& property, bool for_setting)
      : property_(property),
        for_setting_(for_setting),
        what_((for_setting ? "setting " : "reading ") + quoted(property)) {}

  KDPropInfo* of(const Ref& object) {
    KDClass* cls = receiver_class(object, what_);
    // Remembers only the last class. A list grouped by class costs one lookup per group, while
    // objects A, B, A cost three. The remembered entry has already passed the checks below, so it
    // is returned without repeating them.
    if (cls == class_) return info_;
    KDPropInfo* info = find_property(cls, property_);
    const KDDataType* type = info->getDataType();
    const bool numeric = type != nullptr &&
                         (type->kind() == KDTypeKind::real ||
                          (type->kind() == KDTypeKind::custom && type->getConversion() != nullptr));
    if (!numeric) {
      throw Error(property_text(property_, cls) + " holds no numbers" +
                  (type == nullptr ? "" : " but values of type " + quoted(type->getName())));
    }
    if (for_setting_ && info->isReadOnly()) {
      throw Error(property_text(property_, cls) + " is read-only");
    }
    // The three fields change together and only after every check has passed, so real() and text()
    // describe the same property that of() last returned.
    class_ = cls;
    info_ = info;
    real_ = type->kind() == KDTypeKind::real;
    return info;
  }
  // True when the property last looked up is of the host's real type.
  bool real() const { return real_; }
  std::string text() const { return property_text(property_, class_); }

 private:
  const std::string& property_;
  bool for_setting_;
  std::string what_;
  KDClass* class_ = nullptr;
  KDPropInfo* info_ = nullptr;
  bool real_ = false;
};

// Turns a zero-based index into a one-based position for messages: index 0 of 3 reads "object 1 of
// 3".
std::string object_text(std::size_t i, std::size_t count) {
  return "object " + std::to_string(i + 1) + " of " + std::to_string(count);
}

}  // namespace

// Lays the values of all objects side by side in one matrix, in list order. Three objects that
// each give a 2x2 value make a 2x6 result of 12 numbers, with the second object's numbers at
// indexes 4 to 7. Any object without a value, or with a different shape, fails the whole read.
Matrix get_numbers(const std::vector<Ref>& objects, const std::string& property) {
  Matrix result;
  result.real.reserve(objects.size());
  int columns = 0;  // of one object's value
  NumericProperty lookup(property, false);
  // Each value's shape must be the first one's.
  auto take_shape = [&](std::size_t i, int rows, int cols) {
    if (i == 0) {
      result.rows = rows;
      columns = cols;
    } else if (rows != result.rows || cols != columns) [[unlikely]] {
      throw Error(lookup.text() + ": " + object_text(i, objects.size()) + " gives a " +
                  std::to_string(rows) + "x" + std::to_string(cols) +
                  " value, the objects before it " + std::to_string(result.rows) + "x" +
                  std::to_string(columns));
    }
    // Columns add up while rows stay those of the first value, which matches appending each
    // value's numbers at the end of result.real.
    result.columns += cols;
  };
  auto no_value = [&](std::size_t i) {
    return Error(lookup.text() + ": " + object_text(i, objects.size()) + " has no value");
  };
  for (std::size_t i = 0; i < objects.size(); ++i) {
    KDPropInfo* info = lookup.of(objects[i]);
    if (lookup.real()) {
      // The module's double read in place (reading it cannot fail): no host value made.
      KDInterface* handle = objects[i].get();
      void* raw = call_module([&] { return info->getValue(nullptr, handle); });
      if (raw == nullptr) [[unlikely]]
        throw no_value(i);
      // The number is copied out before releaseValue, after which raw may no longer be read.
      result.real.push_back(*static_cast<const double*>(raw));
      call_module([&] { info->releaseValue(nullptr, handle, raw); });
      take_shape(i, 1, 1);
      continue;
    }
    const KDDataType* type = info->getDataType();
    const Value value = read_value(objects[i], info, [&](void* raw) {
      return raw == nullptr ? Value() : detail::to_host(type, raw);
    });
    // A null from the module became an empty Value above, so this test is what reports it, with
    // the object's position in the list.
    if (value.kind() != ValueKind::matrix) throw no_value(i);
    const Matrix& m = value.as_matrix();
    // The result carries only real doubles, so a complex value or one of another numeric class is
    // refused rather than having its imaginary part or class dropped.
    if (m.class_id != vnDOUBLE_CLASS || !m.imag.empty()) {
      throw Error(lookup.text() + ": " + object_text(i, objects.size()) +
                  " gives a value that is not a real double matrix");
    }
    take_shape(i, m.rows, m.columns);
    result.real.insert(result.real.end(), m.real.begin(), m.real.end());
  }
  return result;
}

// Gives each object an equal block of consecutive columns. With 2x6 values and three objects, each
// gets a 2x2 block: size is 4, and the object at index 1 takes the numbers at indexes 4 to 7.
void set_numbers(const std::vector<Ref>& objects, const std::string& property,
                 const Matrix& values) {
  const std::size_t count = objects.size();
  // part copies ranges out of these vectors by offsets computed from the dimensions, so the
  // vectors must be exactly as long as the dimensions say. An empty imag means real values and is
  // accepted.
  if (static_cast<std::size_t>(values.rows) * static_cast<std::size_t>(values.columns) !=
          values.real.size() ||
      (!values.imag.empty() && values.imag.size() != values.real.size())) {
    throw Error("setting " + quoted(property) + ": the values do not fit their dimensions");
  }
  // Handled before the division below, which would otherwise divide by zero. No objects with zero
  // columns is a valid call that does nothing.
  if (count == 0) {
    if (values.columns != 0) {
      throw Error("setting " + quoted(property) + ": values given for no objects");
    }
    return;
  }
  // Each object must get a whole number of columns: 6 columns among 3 objects give 2 each, 7 are
  // refused.
  if (values.columns < 0 || static_cast<std::size_t>(values.columns) % count != 0) {
    throw Error("setting " + quoted(property) + ": " + std::to_string(values.columns) +
                " columns of values do not divide among " + std::to_string(count) + " objects");
  }
  const int columns = static_cast<int>(static_cast<std::size_t>(values.columns) / count);
  const std::size_t size =
      static_cast<std::size_t>(values.rows) * static_cast<std::size_t>(columns);
  auto part = [&](std::size_t i) {
    Matrix m{values.rows, columns, values.class_id, {}, {}};
    const auto from = static_cast<std::ptrdiff_t>(i * size);
    const auto to = from + static_cast<std::ptrdiff_t>(size);
    m.real.assign(values.real.begin() + from, values.real.begin() + to);
    if (!values.imag.empty()) m.imag.assign(values.imag.begin() + from, values.imag.begin() + to);
    return Value::from_matrix(std::move(m));
  };

  // Every object's property checked, and the shape against each type the host checks
  // itself, before anything is set.
  NumericProperty lookup(property, true);
  // One part can stand for all of them in the check: every part has the same rows, columns and
  // class, and either all or none have an imaginary part.
  const Value first = part(0);
  const KDDataType* checked = nullptr;
  for (const Ref& object : objects) {
    KDDataType* type = lookup.of(object)->getDataType();
    // Neighbouring objects with the same type are checked once. The first object is never skipped,
    // because checked starts as null and of() refuses a property without a type.
    if (type == checked) continue;
    if (std::string why = detail::misfit(type, first); !why.empty()) {
      throw Error(lookup.text() + " " + why);
    }
    checked = type;
  }

  // The second pass does the setting. A module can still refuse a value here, in fromHost or
  // setValue, and the objects before it then keep what they were given.
  for (std::size_t i = 0; i < count; ++i) {
    KDPropInfo* info = lookup.of(objects[i]);
    KDDataType* type = info->getDataType();
    if (type->kind() == KDTypeKind::real) {
      // Indexing by object is in range because the first pass accepted a real type only for a 1x1
      // part, which means one number per object. The copy gives setValue a writable double, as
      // values is const.
      double value = values.real[i];
      call_module([&] { info->setValue(nullptr, objects[i].get(), &value); });
      continue;
    }
    detail::ModuleArguments arguments;
    void* raw = arguments.add(type, part(i), lookup.text());
    call_module([&] { info->setValue(nullptr, objects[i].get(), raw); });
    arguments.release();
  }
}

namespace {

// The result kinds the host can take from a method: none, a handle, a text.
bool result_supported(const KDDataType* type) {
  // A null type stands for a method that returns nothing.
  return type == nullptr || type->kind() == KDTypeKind::interface ||
         type->kind() == KDTypeKind::string;
}

std::string method_text(const std::string& method, const KDClass* cls) {
  return "method " + quoted(method) + " of class " + quoted(class_name(cls));
}

// The first signature that fits the receiver and arguments; Error saying why none does.
KDMethodSignature* choose_signature(const KDMethodInfo* info, const std::string& what,
                                    const Ref& receiver, const std::vector<Value>& args) {
  const Value receiver_value = Value::from_handle(receiver);
  std::vector<std::string> reasons;
  std::vector<std::size_t> counts;
  for (KDMethodSignature* signature : info->signatures()) {
    const auto& types = signature->arguments();
    if (types.empty()) {
      counts.push_back(0);
      continue;
    }
    counts.push_back(types.size() - 1);
    // The first declared type is the receiver's, so a signature of three types takes two
    // arguments. A wrong count is left out of reasons, which therefore stays empty unless some
    // signature had the right count.
    if (types.size() != args.size() + 1) continue;
    std::string why = detail::misfit(types[0], receiver_value);
    if (!why.empty()) why = "the receiving object " + why;
    // Stops at the first misfit, so each signature gives one reason; when the receiver does not
    // fit, the arguments are not looked at.
    for (std::size_t i = 0; why.empty() && i < args.size(); ++i) {
      why = detail::misfit(types[i + 1], args[i]);
      if (!why.empty()) why = "argument " + std::to_string(i + 1) + " " + why;
    }
    if (why.empty()) return signature;
    reasons.push_back(std::move(why));
  }
  // No signature had the right count, so the message lists the counts on offer, sorted and without
  // repeats. Counts 2, 1, 2 read "1 or 2"; counts 3, 1, 2 read "1, 2 or 3".
  if (reasons.empty()) {
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    std::string takes;
    for (std::size_t i = 0; i < counts.size(); ++i) {
      takes += (i == 0 ? "" : i + 1 == counts.size() ? " or " : ", ") + std::to_string(counts[i]);
    }
    if (counts.empty()) throw Error(what + " has no signature");
    throw Error(what + " takes " + takes + " argument(s), not " + std::to_string(args.size()));
  }
  std::string message = what + ": ";
  for (std::size_t i = 0; i < reasons.size(); ++i) message += (i == 0 ? "" : "; or ") + reasons[i];
  throw Error(message);
}

}  // namespace

Value invoke(const Ref& receiver, const std::string& method, const std::vector<Value>& args) {
  KDClass* cls = receiver_class(receiver, "invoking " + quoted(method));
  KDMethodInfo* info = find_method(cls, method);
  const std::string what = method_text(method, cls);
  KDMethodSignature* signature = choose_signature(info, what, receiver, args);
  const KDDataType* result_type = signature->getResultType();
  // Refused before the call, since afterwards the method would already have run and left a result
  // the host has no way to take or release.
  if (!result_supported(result_type)) {
    throw Error(what + " returns the type " + quoted(result_type->getName()) +
                ", which the host cannot take");
  }

  // Owns what the arguments are converted to. If a later argument fails to convert, its destructor
  // releases the ones already made.
  detail::ModuleArguments arguments;
  std::vector<void*> argv;
  argv.reserve(args.size() + 1);
  argv.push_back(receiver.get());
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The index is shifted by one because the signature's first type is the receiver's.
    // choose_signature has made sure there are args.size() + 1 types.
    argv.push_back(arguments.add(signature->arguments()[i + 1], args[i],
                                 what + ": argument " + std::to_string(i + 1)));
  }
  // Methods fill slot 0; the spare slots keep a module that writes one too many in bounds.
  void* results[4] = {};
  const bool handle_result = result_type != nullptr && result_type->kind() == KDTypeKind::interface;
  try {
    call_module([&] { info->invoke(signature, results, argv.data()); });
  } catch (...) {
    // A handle result carries a reference for the caller, who will never see it.
    if (handle_result) KDInterface::Delete(static_cast<KDInterface*>(results[0]));
    throw;
  }
  Value result;
  if (handle_result) {
    result = Value::from_handle(Ref::adopt(static_cast<KDInterface*>(results[0])));
    // A method that declares a handle but leaves slot 0 null gives an empty Value, not a Value
    // holding an empty handle.
    if (!result.as_handle()) result = Value();
  } else if (result_type != nullptr && results[0] != nullptr) {
    result = Value::from_text(static_cast<const char*>(results[0]));
  }
  // Comes after the result has been taken, so the converted arguments are still alive while slot 0
  // is read.
  arguments.release();
  return result;
}

}  // namespace vornel
