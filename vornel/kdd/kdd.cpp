// The host's object system: handles and their tree, classes, packages, methods, properties.
#include "kdd/kdd.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "kdd/class_types.hpp"

namespace {

std::atomic<long> live_handles{0};

// Registries are made on first use and never destroyed: module objects that unregister
// themselves at process end may outlive any static of this library.
std::vector<KDApplication*>& packages() {
  static auto* list = new std::vector<KDApplication*>;
  return *list;
}

template <typename T>
void erase_value(std::vector<T*>& list, const T* value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

// ---------------------------------------------------------------------------------------------

GenericException::GenericException(const char* message) : message_(message ? message : "") {}
GenericException::~GenericException() = default;

// ---------------------------------------------------------------------------------------------

KDInterface::KDInterface(void* object, KDClass* cls, void* database)
    : object_(object), class_(cls), database_(database) {
  live_handles.fetch_add(1, std::memory_order_relaxed);
}

KDInterface::~KDInterface() {
  live_handles.fetch_sub(1, std::memory_order_relaxed);
}

KDInterface* KDInterface::getReference() {
  ++references_;
  return this;
}

long KDInterface::liveCount() {
  return live_handles.load(std::memory_order_relaxed);
}

void KDInterface::Delete(KDInterface* handle) {
  // Destroying a handle gives back the reference it held on the handle above, which may
  // destroy that one in turn; a loop keeps deep trees off the call stack.
  while (handle != nullptr) {
    if (handle->references_ <= 0 || --handle->references_ > 0) return;
    if (handle->class_ != nullptr) {
      // Letting go cannot fail for the caller: the handle goes whatever its class reports.
      try {
        handle->class_->release_instance(handle);
      } catch (GenericException* e) {
        delete e;
      }
    }
    // A handle below holds a reference on this one, so none can be left; should a module
    // have broken that, the orphans are cut loose rather than left pointing at freed memory.
    for (KDInterface* child : handle->below_) {
      if (child != nullptr) child->above_ = nullptr;
    }
    KDInterface* above = handle->above_;
    handle->unlink_from_above();
    delete handle;
    handle = above;
  }
}

void KDInterface::unlink_from_above() {
  if (above_ == nullptr) return;
  above_->below_[below_position_] = nullptr;
  // Squeezed once half the list is gaps, so the list stays at most twice its size.
  if (++above_->below_gaps_ * 2 > above_->below_.size()) above_->squeeze_below();
  above_ = nullptr;
}

void KDInterface::squeeze_below() const {
  if (below_gaps_ == 0) return;
  std::size_t kept = 0;
  for (KDInterface* child : below_) {
    if (child == nullptr) continue;
    child->below_position_ = kept;
    below_[kept++] = child;
  }
  below_.resize(kept);
  below_gaps_ = 0;
}

const std::vector<KDInterface*>& KDInterface::below() const {
  squeeze_below();
  return below_;
}

void KDInterface::addBelow(KDInterface* parent) {
  if (parent == above_) return;
  // Only a handle with handles below it can be placed into its own subtree; a new handle,
  // the usual case, needs no walk up the tree.
  if (parent == this) throw new GenericException("A handle cannot be placed below itself.");
  if (!below_.empty()) {
    for (KDInterface* h = parent; h != nullptr; h = h->above_) {
      if (h == this) throw new GenericException("A handle cannot be placed below itself.");
    }
  }
  KDInterface* old = above_;
  if (parent != nullptr) {
    parent->below_.push_back(this);
    parent->getReference();
  }
  unlink_from_above();
  above_ = parent;
  if (parent != nullptr) below_position_ = parent->below_.size() - 1;
  Delete(old);
}

// ---------------------------------------------------------------------------------------------

Vector::Vector() = default;
Vector::~Vector() = default;
void Vector::addElement(KDInterface* handle) {
  elements_.push_back(handle);
}

VornelConversion::~VornelConversion() = default;

// ---------------------------------------------------------------------------------------------

KDMethodSignature::KDMethodSignature() = default;
KDMethodSignature::~KDMethodSignature() = default;
void KDMethodSignature::addArgument(KDDataType* type, const char* /*name*/) {
  arguments_.push_back(type);
}

KDMethodInfo::KDMethodInfo(bool is_static) : is_static_(is_static) {}
KDMethodInfo::~KDMethodInfo() {
  for (KDMethodSignature* s : signatures_) delete s;
}
void KDMethodInfo::setName(const char* name, bool /*copy*/) {
  name_ = name ? name : "";
}
void KDMethodInfo::addMethodSignature(KDMethodSignature* signature) {
  if (signature != nullptr) signatures_.push_back(signature);
}

KDPropInfo::KDPropInfo() = default;
KDPropInfo::~KDPropInfo() = default;
void KDPropInfo::setName(const char* name, bool /*copy*/) {
  name_ = name ? name : "";
}

KDPropInfoTemplate::KDPropInfoTemplate() = default;
KDPropInfoTemplate::~KDPropInfoTemplate() = default;

// ---------------------------------------------------------------------------------------------

KDClass::KDClass() = default;

KDClass::~KDClass() {
  kdd_internal::forget_class_types(this);
  for (KDMethodSignature* s : constructors_) delete s;
  for (KDPropInfo* p : properties_) delete p;
  for (KDMethodInfo* m : methods_) delete m;
}

void KDClass::setName(const char* name, bool /*copy*/) {
  name_ = name ? name : "";
}

void KDClass::setSuperClass(KDClass* super) {
  if (super != nullptr && super->isA(this)) {
    throw new GenericException("A class cannot be its own superclass.");
  }
  super_ = super;
}

void KDClass::addConstructorSignature(KDMethodSignature* signature) {
  if (signature != nullptr) constructors_.push_back(signature);
}
void KDClass::addProperty(KDPropInfo* property) {
  if (property != nullptr) properties_.push_back(property);
}
void KDClass::addMethod(KDMethodInfo* method) {
  if (method != nullptr) methods_.push_back(method);
}

namespace {
template <typename T>
T* find_named(const KDClass* cls, const char* name,
              const std::vector<T*>& (KDClass::*list)() const) {
  if (name == nullptr) return nullptr;
  for (const KDClass* c = cls; c != nullptr; c = c->getSuperClass()) {
    for (T* item : (c->*list)()) {
      if (std::strcmp(item->getName(), name) == 0) return item;
    }
  }
  return nullptr;
}
}  // namespace

KDPropInfo* KDClass::findProperty(const char* name) const {
  return find_named(this, name, &KDClass::properties);
}
KDMethodInfo* KDClass::findMethod(const char* name) const {
  return find_named(this, name, &KDClass::methods);
}

bool KDClass::isA(const KDClass* cls) const {
  if (cls == nullptr) return false;
  for (const KDClass* c = this; c != nullptr; c = c->super_) {
    if (c == cls) return true;
  }
  return false;
}

KDInterface* KDClass::create_instance(void* /*argument*/) {
  return nullptr;
}
void KDClass::release_instance(KDInterface* /*handle*/) {}

// ---------------------------------------------------------------------------------------------

KDApplication::KDApplication(const char* name, bool /*copy*/) : name_(name ? name : "") {
  packages().push_back(this);
}

KDApplication::~KDApplication() {
  erase_value(packages(), this);
}

void KDApplication::addClass(KDClass* cls) {
  if (cls != nullptr && std::find(classes_.begin(), classes_.end(), cls) == classes_.end()) {
    classes_.push_back(cls);
  }
}

KDClass* KDApplication::findClass(const char* name) const {
  if (name == nullptr) return nullptr;
  for (KDClass* c : classes_) {
    if (std::strcmp(c->getName(), name) == 0) return c;
  }
  return nullptr;
}

const std::vector<KDApplication*>& KDApplication::all() {
  return packages();
}

KDApplication* KDApplication::find(const char* name) {
  if (name == nullptr) return nullptr;
  for (KDApplication* p : packages()) {
    if (std::strcmp(p->getName(), name) == 0) return p;
  }
  return nullptr;
}
