// A small extension module of the host's kind, loaded by the runtime tests. Its package
// "toy" holds:
//   Thing    weight ("double"), label ("string"), offset (3-vector type "toy_vector3"),
//            partner (a Thing), items (Things); methods adjust, make_child, describe
//   Widget   a Thing; its own read-only weight, colour ("string"), best (a Widget)
//   Gadget   unrelated to Thing
//   Abstract has a constructor, but making one fails
//   Hidden   offers no constructor
// Objects are counted; a handle holds one reference to its object, and a child's handle is
// placed below its parent's.
#include "toy_module.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "kdd/kdd.hpp"

namespace {

// Shared by all the code below and reached from outside through toy_stats().
ToyStats stats;

// A reference-counted object with at most one current handle. The count starts at 1 for whoever
// created it; the handle, a parent's children list, and the partner, best and items fields each
// account for one more. The pointer to the parent is not counted, so parent and child do not keep
// each other alive.
class ToyObject {
 public:
  explicit ToyObject(KDClass* cls, ToyObject* parent = nullptr) : cls_(cls), parent_(parent) {
    ++stats.live_objects;
  }
  ToyObject(const ToyObject&) = delete;
  ToyObject& operator=(const ToyObject&) = delete;

  void retain() { ++references_; }
  void release() {
    if (--references_ == 0) delete this;
  }

  // One host reference for the caller: a new handle's first, or one more of the existing.
  KDInterface* get_handle() {
    if (handle_ != nullptr) return handle_->getReference();
    // From here the handle itself owns a reference to the object, taken by the retain() that
    // follows and given back in drop_handle().
    handle_ = new KDInterface(this, cls_, nullptr);
    retain();
    if (parent_ != nullptr) {
      // The parent's handle is made on demand, and by the same path those of its own ancestors.
      // The reference obtained here serves just the addBelow() call and is dropped right after it.
      KDInterface* above = parent_->get_handle();
      handle_->addBelow(above);
      KDInterface::Delete(above);
    }
    return handle_;
  }
  // Called when the host lets go of the handle. The pointer is cleared first because release() may
  // delete the object; if the object lives on, the next get_handle() builds a fresh handle.
  void drop_handle() {
    handle_ = nullptr;
    release();
  }

  // An owner letting go of its child first makes it an orphan.
  void adopt_child(ToyObject* child) { children.push_back(child); }

  double weight = 0;
  std::string label;
  std::string colour;
  double offset[3] = {0, 0, 0};
  ToyObject* partner = nullptr;      // shared, counted
  ToyObject* best = nullptr;         // shared, counted
  std::vector<ToyObject*> items;     // shared, counted
  std::vector<ToyObject*> children;  // owned, counted

 private:
  // Private, so that release() is the way to destroy an object and none can be placed on the
  // stack.
  ~ToyObject() {
    for (ToyObject* child : children) {
      // A child can outlive its parent, for instance through a handle. Without this its next
      // get_handle() would follow a pointer to a destroyed parent.
      if (child->parent_ == this) child->parent_ = nullptr;
      child->release();
    }
    for (ToyObject* item : items) item->release();
    if (partner != nullptr) partner->release();
    if (best != nullptr) best->release();
    --stats.live_objects;
  }

  KDClass* cls_;
  ToyObject* parent_;
  KDInterface* handle_ = nullptr;
  long references_ = 1;
};

ToyObject* object_of(KDInterface* handle) {
  return static_cast<ToyObject*>(handle->getObject());
}

// Retaining before releasing matters when both are the same object: with a count of 1, the other
// order would destroy it before it is stored again. A null value empties the slot.
void replace(ToyObject*& slot, ToyObject* value) {
  if (value != nullptr) value->retain();
  if (slot != nullptr) slot->release();
  slot = value;
}

// Classes whose instances are toy objects.
class ToyClass : public KDClass {
 public:
  explicit ToyClass(const char* name) {
    setName(name, true);
    // An empty signature offers construction without arguments. Hidden is a plain KDClass that
    // never gets one.
    addConstructorSignature(new KDMethodSignature);
  }
  KDInterface* create_instance(void*) override {
    auto* object = new ToyObject(this);
    KDInterface* handle = object->get_handle();
    // Drops the creator's reference: the count went from 1 to 2 in get_handle() and is now 1, so
    // the handle alone keeps the object alive.
    object->release();
    return handle;
  }
  void release_instance(KDInterface* handle) override {
    ++stats.released_instances;
    object_of(handle)->drop_handle();
  }
};

// Inherits the constructor and with it the empty signature, so the class looks constructible until
// an instance is requested.
class FailingClass : public ToyClass {
 public:
  using ToyClass::ToyClass;
  KDInterface* create_instance(void*) override {
    // What is thrown is a pointer to a heap object, so a handler has to catch the pointer type.
    throw new GenericException("Abstract things cannot be made.");
  }
};

// 3-vectors: a block of three doubles; from any double array of three values.
class VectorConversion : public VornelConversion {
 public:
  void* fromHost(const vnArray* array) override {
    // The product of the dimensions is compared, so a 1 by 3 row and a 3 by 1 column both pass.
    if (vnGetClassID(array) != vnDOUBLE_CLASS || vnGetDimensions(array)[0] * vnGetN(array) != 3) {
      char message[1024];
      std::snprintf(message, sizeof message, "Parameter must be double array of length %d.", 3);
      throw new GenericException(message);
    }
    // Ownership goes to the caller; VectorType::releaseValue() is the counterpart that frees the
    // block with delete[] and lowers the counter.
    auto* block = new double[3];
    for (int i = 0; i < 3; ++i) block[i] = vnGetPr(array)[i];
    ++stats.live_converted;
    return block;
  }
  vnArray* toHost(const void* value) override {
    vnArray* array = vnCreateDoubleMatrix(1, 3, vnREAL);
    for (int i = 0; i < 3; ++i) {
      // A null value becomes three zeros rather than an error.
      vnGetPr(array)[i] = value == nullptr ? 0 : static_cast<const double*>(value)[i];
    }
    return array;
  }
};

class VectorType : public KDDataType {
 public:
  const char* getName() const override { return "toy_vector3"; }
  void releaseValue(void* value) const override {
    // Null was never counted as a converted value, so it must leave the counter alone.
    if (value == nullptr) return;
    --stats.live_converted;
    delete[] static_cast<double*>(value);
  }
  VornelConversion* getConversion() const override { return &conversion_; }

 private:
  // Mutable because getConversion() is const but has to return a pointer to a non-const
  // conversion.
  mutable VectorConversion conversion_;
};

// Property adapters, one per kind of value; each reaches its field through a member pointer.
class RealProperty : public KDPropInfoTemplate {
 public:
  RealProperty(const char* name, double ToyObject::*field, bool read_only = false) : field_(field) {
    setName(name, true);
    setDataType(KDTypeRepository::getType("double", true));
    setReadOnly(read_only);
  }
  // Hands out a heap copy, so later changes to the field don't affect it; each copy must come back
  // through releaseValue(), which deletes it and evens out live_reals.
  void* getValue(void*, KDInterface* object) override {
    ++stats.live_reals;
    return new double(object_of(object)->*field_);
  }
  void setValue(void*, KDInterface* object, void* value) override {
    if (value != nullptr) object_of(object)->*field_ = *static_cast<double*>(value);
  }
  void releaseValue(void*, KDInterface*, void* value) override {
    --stats.live_reals;
    delete static_cast<double*>(value);
  }

 private:
  double ToyObject::*field_;
};

// Reading lends the string's own buffer instead of a copy, which is why releaseValue() has nothing
// to free. The pointer holds until the string is changed or its object destroyed. Writing copies
// the characters.
class TextProperty : public KDPropInfoTemplate {
 public:
  TextProperty(const char* name, std::string ToyObject::*field) : field_(field) {
    setName(name, true);
    setDataType(StringType::getType());
  }
  void* getValue(void*, KDInterface* object) override {
    return const_cast<char*>((object_of(object)->*field_).c_str());
  }
  void setValue(void*, KDInterface* object, void* value) override {
    if (value != nullptr) object_of(object)->*field_ = static_cast<const char*>(value);
  }
  void releaseValue(void*, KDInterface*, void*) override {}

 private:
  std::string ToyObject::*field_;
};

class OffsetProperty : public KDPropInfoTemplate {
 public:
  explicit OffsetProperty(KDDataType* type) {
    setName("offset", true);
    setDataType(type);
  }
  // Lends the object's own array, so a write to the field shows through the pointer, and
  // releaseValue() must not free it.
  void* getValue(void*, KDInterface* object) override { return object_of(object)->offset; }
  void setValue(void*, KDInterface* object, void* value) override {
    if (value == nullptr) return;
    for (int i = 0; i < 3; ++i) object_of(object)->offset[i] = static_cast<double*>(value)[i];
  }
  void releaseValue(void*, KDInterface*, void*) override {}
};

// Reading gives the host one reference to the handle of the object in the field, which
// releaseValue() gives back. Writing stores the object behind the handle and counts it on its own,
// so the field stays valid after the handle is released.
class ObjectProperty : public KDPropInfoTemplate {
 public:
  ObjectProperty(const char* name, KDClass* cls, ToyObject* ToyObject::*field) : field_(field) {
    setName(name, true);
    setDataType(KDInterfaceType::getType(cls));
  }
  void* getValue(void*, KDInterface* object) override {
    ToyObject* value = object_of(object)->*field_;
    return value == nullptr ? nullptr : value->get_handle();
  }
  void setValue(void*, KDInterface* object, void* value) override {
    // Null is ignored here and the old object stays, whereas a null list in ItemsProperty empties
    // the list.
    if (value != nullptr)
      replace(object_of(object)->*field_, object_of(static_cast<KDInterface*>(value)));
  }
  void releaseValue(void*, KDInterface*, void* value) override {
    KDInterface::Delete(static_cast<KDInterface*>(value));
  }

 private:
  ToyObject* ToyObject::*field_;
};

class ItemsProperty : public KDPropInfoTemplate {
 public:
  explicit ItemsProperty(KDClass* cls) {
    setName("items", true);
    setDataType(KDInterfaceVectorType::getType(cls));
  }
  void* getValue(void*, KDInterface* object) override {
    auto* vector = new Vector;
    // Each element carries its own host reference, even when the same item occurs twice;
    // releaseValue() drops them one by one before deleting the vector.
    for (ToyObject* item : object_of(object)->items) vector->addElement(item->get_handle());
    ++stats.live_vectors;
    return vector;
  }
  void setValue(void*, KDInterface* object, void* value) override {
    ToyObject* owner = object_of(object);
    // An item present in both the old and the new list survives this loop, because its handle in
    // the vector still holds a reference to it.
    for (ToyObject* item : owner->items) item->release();
    owner->items.clear();
    if (value == nullptr) return;
    const auto* vector = static_cast<Vector*>(value);
    for (std::size_t i = 0; i < vector->size(); ++i) {
      ToyObject* item = object_of(vector->elementAt(i));
      item->retain();
      owner->items.push_back(item);
    }
  }
  void releaseValue(void*, KDInterface*, void* value) override {
    auto* vector = static_cast<Vector*>(value);
    for (std::size_t i = 0; i < vector->size(); ++i) KDInterface::Delete(vector->elementAt(i));
    delete vector;
    --stats.live_vectors;
  }
};

// Argument types are added in call order, the receiver first; without a result type the signature
// is left without one.
KDMethodSignature* signature(std::vector<KDDataType*> arguments, KDDataType* result = nullptr) {
  auto* s = new KDMethodSignature;
  for (KDDataType* type : arguments) s->addArgument(type, nullptr);
  if (result != nullptr) s->setResultType(result);
  return s;
}

// adjust(Thing, double): weight *= factor; adjust(Thing, string): label = text;
// adjust(Thing, Thing, double): weight = other's weight * factor;
// adjust(Thing, toy_vector3): offset = the vector.
class AdjustMethod : public KDMethodInfo {
 public:
  // The order of these four registrations fixes the index that invoke() switches on, and the one
  // reported in last_signature; a new signature belongs at the end, with its own case.
  AdjustMethod(KDDataType* thing, KDDataType* vector) : KDMethodInfo(false) {
    setName("adjust", true);
    addMethodSignature(signature({thing, KDTypeRepository::getType("double", true)}));
    addMethodSignature(signature({thing, StringType::getType()}));
    addMethodSignature(signature({thing, thing, KDTypeRepository::getType("double", true)}));
    addMethodSignature(signature({thing, vector}));
  }
  // The signature is found by pointer identity, not by comparing types. The search has no end
  // check, so matched must be one of those registered in the constructor.
  void invoke(KDMethodSignature* matched, void**, void** args) override {
    const auto& all = signatures();
    int index = 0;
    while (all[index] != matched) ++index;
    stats.last_signature = index;
    ToyObject* self = object_of(static_cast<KDInterface*>(args[0]));
    switch (index) {
      case 0:
        self->weight *= *static_cast<double*>(args[1]);
        break;
      case 1:
        self->label = static_cast<const char*>(args[1]);
        break;
      case 2:
        // Overwrites the receiver's weight instead of scaling it: with another weight of 4 and a
        // factor of 0.5 it becomes 2, whatever it was before.
        self->weight =
            object_of(static_cast<KDInterface*>(args[1]))->weight * *static_cast<double*>(args[2]);
        break;
      case 3:
        for (int i = 0; i < 3; ++i) self->offset[i] = static_cast<double*>(args[1])[i];
        break;
    }
  }
};

// make_child(Thing) -> Thing: a new child owned by the receiver, its handle below the
// receiver's.
class MakeChildMethod : public KDMethodInfo {
 public:
  MakeChildMethod(KDClass* cls, KDDataType* thing) : KDMethodInfo(false), cls_(cls) {
    setName("make_child", true);
    addMethodSignature(signature({thing}, thing));
  }
  void invoke(KDMethodSignature*, void** results, void** args) override {
    ToyObject* self = object_of(static_cast<KDInterface*>(args[0]));
    // Created with a count of 1, which adopt_child() takes over; get_handle() raises it to 2. When
    // the host releases the handle, the parent's reference keeps the child. Its class is the one
    // given at registration, even if the receiver is a Widget.
    auto* child = new ToyObject(cls_, self);
    self->adopt_child(child);
    results[0] = child->get_handle();
  }

 private:
  KDClass* cls_;
};

// describe(Thing) -> string: the label, borrowed.
class DescribeMethod : public KDMethodInfo {
 public:
  explicit DescribeMethod(KDDataType* thing) : KDMethodInfo(false) {
    setName("describe", true);
    addMethodSignature(signature({thing}, StringType::getType()));
  }
  void invoke(KDMethodSignature*, void** results, void** args) override {
    // Valid until the label changes or the receiver is destroyed, so a caller that needs it longer
    // has to copy it.
    results[0] = const_cast<char*>(object_of(static_cast<KDInterface*>(args[0]))->label.c_str());
  }
};

bool register_toy() {
  // Made once and never destroyed, as the host expects of a module's registrations.
  auto* package = new KDApplication("toy", true);
  auto* vector_type = new VectorType;
  // Must come before the lookup of "toy_vector3" for the offset property below.
  KDTypeRepository::addType(vector_type);

  auto* thing = new ToyClass("Thing");
  auto* widget = new ToyClass("Widget");
  auto* gadget = new ToyClass("Gadget");
  auto* abstract = new FailingClass("Abstract");
  auto* hidden = new KDClass;
  hidden->setName("Hidden", true);
  for (KDClass* cls : {static_cast<KDClass*>(thing), static_cast<KDClass*>(widget),
                       static_cast<KDClass*>(gadget), static_cast<KDClass*>(abstract), hidden}) {
    package->addClass(cls);
  }

  KDDataType* thing_type = KDInterfaceType::getType(thing);
  thing->addProperty(new RealProperty("weight", &ToyObject::weight));
  thing->addProperty(new TextProperty("label", &ToyObject::label));
  thing->addProperty(new OffsetProperty(KDTypeRepository::getType("toy_vector3", true)));
  thing->addProperty(new ObjectProperty("partner", thing, &ToyObject::partner));
  thing->addProperty(new ItemsProperty(thing));
  thing->addMethod(new AdjustMethod(thing_type, vector_type));
  thing->addMethod(new MakeChildMethod(thing, thing_type));
  thing->addMethod(new DescribeMethod(thing_type));

  widget->setSuperClass(thing);
  widget->addProperty(new TextProperty("colour", &ToyObject::colour));
  // Same name and same field as the weight of Thing, but read-only, so the two classes differ just
  // in whether it may be set.
  widget->addProperty(new RealProperty("weight", &ToyObject::weight, true));
  widget->addProperty(new ObjectProperty("best", widget, &ToyObject::best));
  return true;
}

// The initializer runs while the module is being loaded, so loading alone is enough to register
// the package.
const bool registered = register_toy();

}  // namespace

// C linkage keeps the name unmangled for lookup by name, and the attribute exports it even if the
// module is built with hidden visibility.
extern "C" __attribute__((visibility("default"))) ToyStats* toy_stats() {
  return registered ? &stats : nullptr;
}
