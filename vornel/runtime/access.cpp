// The host's operations on instances: create, read and set properties, invoke methods.
#include <algorithm>
#include <exception>

#include "runtime/conversion.hpp"
#include "runtime/runtime.hpp"

namespace vornel {

using detail::call_module;

namespace {

std::string quoted(const std::string& name) {
  return "'" + name + "'";
}

// The class of a receiving object; Error for an empty handle or one without a class.
KDClass* receiver_class(const Ref& object, const std::string& what) {
  if (!object) throw Error(what + " needs an object, got an empty handle");
  KDClass* cls = object.class_of();
  if (cls == nullptr) throw Error(what + " needs an object of a class, got a handle of none");
  return cls;
}

std::string property_text(const std::string& property, const KDClass* cls) {
  return "property " + quoted(property) + " of class " + quoted(class_name(cls));
}

}  // namespace

Ref create(KDClass* cls) {
  if (cls == nullptr) throw Error("no class given to create an instance of");
  const auto& constructors = cls->constructorSignatures();
  const bool argument_free = std::any_of(constructors.begin(), constructors.end(),
                                         [](const auto* s) { return s->arguments().empty(); });
  if (!argument_free) {
    throw Error("class " + quoted(class_name(cls)) + " offers no constructor without arguments");
  }
  Ref instance = Ref::adopt(call_module([&] { return cls->create_instance(nullptr); }));
  if (!instance) throw Error("class " + quoted(class_name(cls)) + " made no instance");
  if (!is_a(instance, cls)) {
    throw Error("class " + quoted(class_name(cls)) + " made an instance of class " +
                quoted(class_name(instance.class_of())));
  }
  return instance;
}

Value get(const Ref& object, const std::string& property) {
  KDClass* cls = receiver_class(object, "reading " + quoted(property));
  KDPropInfo* info = find_property(cls, property);
  const KDDataType* type = info->getDataType();
  if (type == nullptr) throw Error(property_text(property, cls) + " has no data type");
  if (type->kind() == KDTypeKind::custom && type->getConversion() == nullptr) {
    throw Error(property_text(property, cls) + " has the type '" + type->getName() +
                "', which the host cannot convert");
  }
  void* raw = call_module([&] { return info->getValue(nullptr, object.get()); });
  if (raw == nullptr) return Value();
  // The module's value is released whatever happens to the conversion; a failure of the
  // conversion is the one reported.
  Value result;
  std::exception_ptr failure;
  try {
    result = detail::to_host(type, raw);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    call_module([&] { info->releaseValue(nullptr, object.get(), raw); });
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  return result;
}

void set(const Ref& object, const std::string& property, const Value& value) {
  KDClass* cls = receiver_class(object, "setting " + quoted(property));
  KDPropInfo* info = find_property(cls, property);
  if (info->isReadOnly()) throw Error(property_text(property, cls) + " is read-only");
  detail::ModuleArguments arguments;
  void* raw = arguments.add(info->getDataType(), value, property_text(property, cls));
  call_module([&] { info->setValue(nullptr, object.get(), raw); });
  arguments.release();
}

namespace {

// The result kinds the host can take from a method: none, a handle, a text.
bool result_supported(const KDDataType* type) {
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
    if (types.size() != args.size() + 1) continue;
    std::string why = detail::misfit(types[0], receiver_value);
    if (!why.empty()) why = "the receiving object " + why;
    for (std::size_t i = 0; why.empty() && i < args.size(); ++i) {
      why = detail::misfit(types[i + 1], args[i]);
      if (!why.empty()) why = "argument " + std::to_string(i + 1) + " " + why;
    }
    if (why.empty()) return signature;
    reasons.push_back(std::move(why));
  }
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
  if (!result_supported(result_type)) {
    throw Error(what + " returns the type '" + result_type->getName() +
                "', which the host cannot take");
  }

  detail::ModuleArguments arguments;
  std::vector<void*> argv;
  argv.reserve(args.size() + 1);
  argv.push_back(receiver.get());
  for (std::size_t i = 0; i < args.size(); ++i) {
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
    if (!result.as_handle()) result = Value();
  } else if (result_type != nullptr && results[0] != nullptr) {
    result = Value::from_text(static_cast<const char*>(results[0]));
  }
  arguments.release();
  return result;
}

}  // namespace vornel
