// Data types: the host's own ("string", "double"), the repository of types by name, and the
// per-class interface and interface vector types.
//
// The per-class types are named "interface<C>" and "interface_vector<C>" after the class C
// they carry, with the class's name as it was when the type was first asked for.
#include <map>
#include <memory>
#include <string>

#include "kdd/class_types.hpp"
#include "kdd/kdd.hpp"

namespace {

class BuiltinType final : public KDDataType {
 public:
  BuiltinType(const char* name, KDTypeKind kind) : name_(name), kind_(kind) {}
  const char* getName() const override { return name_; }
  KDTypeKind kind() const override { return kind_; }

 private:
  const char* name_;
  KDTypeKind kind_;
};

class ClassType final : public KDDataType {
 public:
  ClassType(KDClass* cls, KDTypeKind kind)
      : cls_(cls),
        kind_(kind),
        name_(std::string(kind == KDTypeKind::interface ? "interface<" : "interface_vector<") +
              cls->getName() + ">") {}
  const char* getName() const override { return name_.c_str(); }
  KDTypeKind kind() const override { return kind_; }
  KDClass* interfaceClass() const override { return cls_; }

 private:
  KDClass* cls_;
  KDTypeKind kind_;
  std::string name_;
};

struct Repository {
  BuiltinType string_type{"string", KDTypeKind::string};
  BuiltinType double_type{"double", KDTypeKind::real};
  std::map<std::string, KDDataType*, std::less<>> by_name{{"string", &string_type},
                                                          {"double", &double_type}};
  std::map<const KDClass*, std::unique_ptr<ClassType>> interfaces;
  std::map<const KDClass*, std::unique_ptr<ClassType>> interface_vectors;
};

// Made on first use and never destroyed: module types unregister themselves when they go,
// which may be after every static of this library is gone.
Repository& repository() {
  static auto* r = new Repository;
  return *r;
}

KDDataType* class_type(std::map<const KDClass*, std::unique_ptr<ClassType>>& cache, KDClass* cls,
                       KDTypeKind kind) {
  if (cls == nullptr) return nullptr;
  auto& slot = cache[cls];
  if (!slot) slot = std::make_unique<ClassType>(cls, kind);
  return slot.get();
}

}  // namespace

KDDataType::KDDataType() = default;

KDDataType::~KDDataType() {
  // A module type that goes away takes its name out of the repository, so a lookup never
  // returns a destroyed type.
  auto& by_name = repository().by_name;
  for (auto it = by_name.begin(); it != by_name.end(); ++it) {
    if (it->second == this) {
      by_name.erase(it);
      break;
    }
  }
}

KDDataType* KDTypeRepository::getType(const char* name, bool /*create*/) {
  if (name == nullptr) return nullptr;
  auto& by_name = repository().by_name;
  auto it = by_name.find(std::string_view(name));
  return it == by_name.end() ? nullptr : it->second;
}

void KDTypeRepository::addType(KDDataType* type) {
  if (type == nullptr || type->getName() == nullptr) return;
  // The first type of a name stays: a module cannot replace the host's own types.
  repository().by_name.emplace(type->getName(), type);
}

KDDataType* StringType::getType() {
  return &repository().string_type;
}

KDDataType* KDInterfaceType::getType(KDClass* cls) {
  return class_type(repository().interfaces, cls, KDTypeKind::interface);
}

KDDataType* KDInterfaceVectorType::getType(KDClass* cls) {
  return class_type(repository().interface_vectors, cls, KDTypeKind::interface_vector);
}

void kdd_internal::forget_class_types(const KDClass* cls) {
  repository().interfaces.erase(cls);
  repository().interface_vectors.erase(cls);
}
