// Conversion between host values and the values of a module's data types.
#include "runtime/conversion.hpp"

#include <exception>

#include "runtime/quoted.hpp"

namespace vornel::detail {

namespace {

// Words a value for the end of an "expects ..., got ..." message. Only what is unusual is added: a
// real 2x3 double matrix reads "a 2x3 matrix", a complex one "a 2x3 complex matrix".
std::string describe(const Value& value) {
  switch (value.kind()) {
    case ValueKind::empty:
      return "an empty value";
    case ValueKind::matrix: {
      const Matrix& m = value.as_matrix();
      return "a " + std::to_string(m.rows) + "x" + std::to_string(m.columns) +
             (m.imag.empty() ? "" : " complex") + " matrix" +
             (m.class_id == vnDOUBLE_CLASS ? "" : " of a class other than double");
    }
    case ValueKind::text:
      return "a text";
    case ValueKind::handle:
      return value.as_handle()
                 ? "a handle of class " + quoted(class_name(value.as_handle().class_of()))
                 : "an empty handle";
    case ValueKind::handles:
      return "a list of " + std::to_string(value.as_handles().size()) + " handles";
  }
  return "an unknown value";
}

std::string handle_misfit(const KDClass* wanted, const Ref& handle) {
  // With no wanted class, any handle that is not empty fits; an empty handle never does.
  if (handle && (wanted == nullptr || is_a(handle, wanted))) return {};
  return "expects a handle of class " + quoted(class_name(wanted)) + ", got " +
         (handle ? "a handle of class " + quoted(class_name(handle.class_of()))
                 : "an empty handle");
}

}  // namespace

// Returns an empty string when the value fits, otherwise a phrase without a subject that the
// caller completes, as in "argument 2 expects a text, got an empty value". It runs no conversion,
// so it can be used to compare signatures before anything is made.
std::string misfit(const KDDataType* type, const Value& value) {
  if (type == nullptr) return "has no data type";
  const ValueKind kind = value.kind();
  switch (type->kind()) {
    case KDTypeKind::real: {
      if (kind == ValueKind::matrix) {
        const Matrix& m = value.as_matrix();
        if (m.rows == 1 && m.columns == 1 && m.class_id == vnDOUBLE_CLASS && m.imag.empty()) {
          return {};
        }
      }
      return "expects a real 1x1 double matrix, got " + describe(value);
    }
    case KDTypeKind::string:
      if (kind != ValueKind::text) return "expects a text, got " + describe(value);
      // The module reads NUL-terminated characters: anything after a NUL would be lost.
      if (value.as_text().find('\0') != std::string::npos) {
        return "expects a text without NUL characters";
      }
      return {};
    case KDTypeKind::interface:
      if (kind != ValueKind::handle) {
        return "expects a handle of class " + quoted(class_name(type->interfaceClass())) +
               ", got " + describe(value);
      }
      return handle_misfit(type->interfaceClass(), value.as_handle());
    case KDTypeKind::interface_vector: {
      if (kind != ValueKind::handles) {
        return "expects a list of handles of class " + quoted(class_name(type->interfaceClass())) +
               ", got " + describe(value);
      }
      const auto& handles = value.as_handles();
      for (std::size_t i = 0; i < handles.size(); ++i) {
        std::string why = handle_misfit(type->interfaceClass(), handles[i]);
        // Only the first element that does not fit is named, counted from one. An empty list fits.
        if (!why.empty()) return "element " + std::to_string(i + 1) + " " + why;
      }
      return {};
    }
    case KDTypeKind::custom:
      if (type->getConversion() == nullptr) {
        return "has the type " + quoted(type->getName()) + ", which the host cannot convert";
      }
      if (kind != ValueKind::matrix) return "expects a matrix, got " + describe(value);
      // Only the kind is checked for a custom type. Whether the shape and numbers suit it is known
      // to fromHost alone, which throws when they do not, so a value that passes here can still be
      // refused in add.
      return {};
  }
  return "has a data type of an unknown kind";
}

// Expects raw to be non-null, since the real and vector cases read through it at once; callers
// deal with a null value first.
Value to_host(const KDDataType* type, const void* raw) {
  switch (type->kind()) {
    case KDTypeKind::real:
      return Value::from_scalar(*static_cast<const double*>(raw));
    case KDTypeKind::string:
      return Value::from_text(static_cast<const char*>(raw));
    case KDTypeKind::interface:
      // Shared, not adopted: the reference that came with a property value is given back by the
      // releaseValue that follows in read_value, so the result needs one of its own.
      return Value::from_handle(Ref::share(static_cast<KDInterface*>(const_cast<void*>(raw))));
    case KDTypeKind::interface_vector: {
      const auto* vector = static_cast<const Vector*>(raw);
      std::vector<Ref> handles;
      handles.reserve(vector->size());
      for (std::size_t i = 0; i < vector->size(); ++i) {
        handles.push_back(Ref::share(vector->elementAt(i)));
      }
      return Value::from_handles(std::move(handles));
    }
    case KDTypeKind::custom: {
      VornelConversion* conversion = type->getConversion();
      if (conversion == nullptr) {
        throw Error("the type " + quoted(type->getName()) + " has no conversion to host values");
      }
      // The array belongs to the caller of toHost, so it is held by an owner that also covers a
      // failure in from_array.
      ArrayPtr array(call_module([&] { return conversion->toHost(raw); }));
      if (!array) {
        throw Error("the type " + quoted(type->getName()) + " gave no host array");
      }
      return Value::from_array(array.get());
    }
  }
  throw Error("a data type of an unknown kind");
}

void* ModuleArguments::add(KDDataType* type, const Value& value, const std::string& what) {
  // Repeated here even when the caller has checked already, because the accessors and casts below
  // rely on the kind being right.
  std::string why = misfit(type, value);
  if (!why.empty()) throw Error(what + " " + why);
  switch (type->kind()) {
    case KDTypeKind::real:
      reals_.push_back(value.as_scalar());
      // The module gets the address of the stored double, so elements of reals_ must stay where
      // they are when later arguments are added.
      return &reals_.back();
    case KDTypeKind::string:
      // Points into the value's own text and records nothing, so the value must outlive the module
      // call. The same holds for the handles in the next two cases, which are passed without
      // taking a reference.
      return const_cast<char*>(value.as_text().c_str());
    case KDTypeKind::interface:
      return value.as_handle().get();
    case KDTypeKind::interface_vector: {
      auto vector = std::make_unique<Vector>();
      for (const Ref& handle : value.as_handles()) vector->addElement(handle.get());
      vectors_.push_back(std::move(vector));
      return vectors_.back().get();
    }
    case KDTypeKind::custom: {
      ArrayPtr array = value.to_array();
      // Done before fromHost because a value that could not be recorded afterwards would have
      // nobody to release it.
      converted_.reserve(converted_.size() + 1);  // so that recording cannot fail
      void* converted = call_module([&] { return type->getConversion()->fromHost(array.get()); });
      if (converted == nullptr) {
        throw Error(what + ": the type " + quoted(type->getName()) + " gave no value");
      }
      converted_.emplace_back(type, converted);
      return converted;
    }
  }
  throw Error(what + " has a data type of an unknown kind");
}

// Releases every converted value even when one of them fails, then reports the first failure. The
// lists are cleared before the rethrow, so the destructor that runs later finds nothing left and
// no value is released twice.
void ModuleArguments::release() {
  std::exception_ptr failure;
  for (auto& entry : converted_) {
    try {
      call_module([&] { entry.first->releaseValue(entry.second); });
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  converted_.clear();
  vectors_.clear();
  if (failure) std::rethrow_exception(failure);
}

ModuleArguments::~ModuleArguments() {
  try {
    release();
  } catch (...) {
    // Only reached when the call itself already failed; that failure is the one reported.
  }
}

}  // namespace vornel::detail
