// The host's object system: packages, classes, properties, methods, data types, handles.
// An extension module registers its classes here while it loads; the host side of each
// operation (lookup, instance creation, value conversion, invocation) lives in the runtime.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "vn/vn.h"

#if defined(_WIN32)
#if defined(KDD_BUILDING)
#define KDD_API __declspec(dllexport)
#else
#define KDD_API __declspec(dllimport)
#endif
#else
#define KDD_API __attribute__((visibility("default")))
#endif

class KDClass;
class KDDataType;
class KDInterface;

// The host's exception, thrown by pointer: `throw new GenericException("...")`.
class KDD_API GenericException {
 public:
  explicit GenericException(const char* message);
  virtual ~GenericException();
  const char* getMessage() const { return message_.c_str(); }

 private:
  std::string message_;
};

// A handle: the host's view of one object of an extension class. Counted by host
// references; when the last one goes the host destroys the handle, first calling its
// class object's release_instance.
class KDD_API KDInterface {
 public:
  // A handle for the object, carrying one host reference for the caller.
  KDInterface(void* object, KDClass* cls, void* database);
  // One more host reference; returns the same handle.
  KDInterface* getReference();
  // The handle's delete operation: gives one host reference back; null is allowed.
  static void Delete(KDInterface* handle);
  // Places the handle below a parent's; the handle holds one host reference on the parent
  // until it is destroyed. Placing it again moves it (and that reference); null places it at
  // the top. A place below itself or one of its own descendants is refused with a
  // GenericException.
  void addBelow(KDInterface* parent);
  // The object given at construction.
  virtual void* getObject() const { return object_; }
  KDClass* getClass() const { return class_; }
  KDInterface* above() const { return above_; }
  // The handles placed below this one, in the order placed.
  const std::vector<KDInterface*>& below() const;
  long referenceCount() const { return references_; }
  // Number of live handles in the process.
  static long liveCount();

 protected:
  virtual ~KDInterface();

 private:
  void* object_;
  KDClass* class_;
  void* database_;
  long references_ = 1;
  KDInterface* above_ = nullptr;
  // Handles that leave are blanked in place and squeezed out later, so that letting go of
  // many children of one handle costs no more than placing them did.
  mutable std::vector<KDInterface*> below_;
  mutable std::size_t below_gaps_ = 0;
  std::size_t below_position_ = 0;  // this handle's place in the below_ of the one above
  void unlink_from_above();
  void squeeze_below() const;
};

// An ordered collection of handles, used for list-valued properties. It does not own
// references: whoever fills it decides (the module gives one per element on get).
class KDD_API Vector {
 public:
  Vector();
  virtual ~Vector();
  void addElement(KDInterface* handle);
  std::size_t size() const { return elements_.size(); }
  KDInterface* elementAt(std::size_t i) const { return elements_[i]; }

 private:
  std::vector<KDInterface*> elements_;
};

// Converts between host arrays and a data type's values.
class KDD_API VornelConversion {
 public:
  virtual ~VornelConversion();
  // A new value of the data type from a host array; throws GenericException* when the
  // array does not fit. The value is released with the data type's releaseValue.
  virtual void* fromHost(const vnArray* array) = 0;
  // A new host array from a value (null gives zeros); the caller destroys it.
  virtual vnArray* toHost(const void* value) = 0;
  virtual int conversionFlags() { return 0; }
};

// The kinds of data type the host converts values for.
enum class KDTypeKind { string, real, interface, interface_vector, custom };

class KDD_API KDDataType {
 public:
  KDDataType();
  virtual ~KDDataType();
  virtual const char* getName() const = 0;
  virtual const char* getTypeName() const { return getName(); }
  virtual int getCategory() const { return 0; }
  virtual const char* getCategoryName() const { return ""; }
  virtual std::size_t getValueSize() const { return 0; }
  virtual std::size_t getScaledSize() const { return 0; }
  virtual bool isEqual(const void* a, const void* b) const { return a == b; }
  virtual int compare(const void* a, const void* b) const { return isEqual(a, b) ? 0 : 2; }
  virtual void* copyValue(const void* value) const { return const_cast<void*>(value); }
  virtual void releaseValue(void* /*value*/) const {}
  virtual VornelConversion* getConversion() const { return nullptr; }
  virtual bool isReadOnly() const { return false; }
  virtual bool isVariableSize() const { return false; }
  virtual const void* zeroValue() const { return nullptr; }
  virtual std::size_t hashCode(const void* value) const {
    return reinterpret_cast<std::size_t>(value);
  }
  // The host's own kinds; every module type is `custom` and converts through getConversion.
  virtual KDTypeKind kind() const { return KDTypeKind::custom; }
  // For interface and interface vector types: the class of the handles.
  virtual KDClass* interfaceClass() const { return nullptr; }
};

// Types by name: "string" and "double" are the host's own; modules add their own.
class KDD_API KDTypeRepository {
 public:
  // The type of that name, or null: no type is made for an unknown name, whatever create says.
  static KDDataType* getType(const char* name, bool create);
  // Registers a module type under its getName(); the first type of a name stays. A type
  // that is destroyed leaves the repository.
  static void addType(KDDataType* type);
};

// A handle of a class (or a subclass): the value is a KDInterface*. One type per class,
// named "interface<C>" after the class C.
class KDD_API KDInterfaceType {
 public:
  static KDDataType* getType(KDClass* cls);
};
// A vector of handles of a class: the value is a Vector*. One type per class, named
// "interface_vector<C>".
class KDD_API KDInterfaceVectorType {
 public:
  static KDDataType* getType(KDClass* cls);
};
// NUL-terminated byte strings: the value is a const char*.
class KDD_API StringType {
 public:
  static KDDataType* getType();
};

class KDD_API KDMethodSignature {
 public:
  KDMethodSignature();
  virtual ~KDMethodSignature();
  void addArgument(KDDataType* type, const char* name);
  virtual void setResultType(KDDataType* type) { result_ = type; }
  KDDataType* getResultType() const { return result_; }
  const std::vector<KDDataType*>& arguments() const { return arguments_; }

 private:
  std::vector<KDDataType*> arguments_;
  KDDataType* result_ = nullptr;
};

class KDD_API KDMethodInfo {
 public:
  explicit KDMethodInfo(bool is_static);
  virtual ~KDMethodInfo();
  void setName(const char* name, bool copy);
  const char* getName() const { return name_.c_str(); }
  void addMethodSignature(KDMethodSignature* signature);
  const std::vector<KDMethodSignature*>& signatures() const { return signatures_; }
  // Invoked with the matched signature; results[0] takes the result (a handle for an
  // interface result type); args[0] is the receiving handle, then the declared
  // arguments: strings as const char*, objects as KDInterface*, reals as double*.
  virtual void invoke(KDMethodSignature* matched, void** results, void** args) = 0;

 private:
  std::string name_;
  bool is_static_;
  std::vector<KDMethodSignature*> signatures_;
};

class KDD_API KDPropInfo {
 public:
  KDPropInfo();
  virtual ~KDPropInfo();
  void setName(const char* name, bool copy);
  const char* getName() const { return name_.c_str(); }
  void setDataType(KDDataType* type) { type_ = type; }
  KDDataType* getDataType() const { return type_; }
  void setReadOnly(bool read_only) { read_only_ = read_only; }
  bool isReadOnly() const { return read_only_; }
  // The host's value entry points. Values: const char* for "string", double* for
  // "double", a value of the data type for module types, KDInterface* for interface types,
  // Vector* for interface vector types; null for "no value".
  virtual void* getValue(void* client, KDInterface* object) = 0;
  virtual void setValue(void* client, KDInterface* object, void* value) = 0;
  virtual void releaseValue(void* client, KDInterface* object, void* value) = 0;

 private:
  std::string name_;
  KDDataType* type_ = nullptr;
  bool read_only_ = false;
};

// Base of module property adapters.
class KDD_API KDPropInfoTemplate : public KDPropInfo {
 public:
  KDPropInfoTemplate();
  ~KDPropInfoTemplate() override;
};

class KDD_API KDClass {
 public:
  KDClass();
  virtual ~KDClass();
  void setName(const char* name, bool copy);
  const char* getName() const { return name_.c_str(); }
  void setSuperClass(KDClass* super);
  KDClass* getSuperClass() const { return super_; }
  void addConstructorSignature(KDMethodSignature* signature);
  void addProperty(KDPropInfo* property);
  void addMethod(KDMethodInfo* method);
  const std::vector<KDMethodSignature*>& constructorSignatures() const { return constructors_; }
  // Own properties and methods, in the order added.
  const std::vector<KDPropInfo*>& properties() const { return properties_; }
  const std::vector<KDMethodInfo*>& methods() const { return methods_; }
  // Lookup by name, own first, then the superclass chain; null when none.
  KDPropInfo* findProperty(const char* name) const;
  KDMethodInfo* findMethod(const char* name) const;
  // True when this class is cls or one of its subclasses.
  bool isA(const KDClass* cls) const;

  // A new instance handle for the host (one host reference), or null.
  virtual KDInterface* create_instance(void* argument);
  // The host lets go of an instance handle of this class.
  virtual void release_instance(KDInterface* handle);
  // The three-argument form passes its first argument on.
  virtual KDInterface* createInstance(void* a, void* /*b*/, void* /*c*/) {
    return create_instance(a);
  }

 private:
  std::string name_;
  KDClass* super_ = nullptr;
  std::vector<KDMethodSignature*> constructors_;
  std::vector<KDPropInfo*> properties_;
  std::vector<KDMethodInfo*> methods_;
};

// A package of classes, in the order they were added.
class KDD_API KDApplication {
 public:
  KDApplication(const char* name, bool copy);
  virtual ~KDApplication();
  virtual void addClass(KDClass* cls);
  const char* getName() const { return name_.c_str(); }
  const std::vector<KDClass*>& classes() const { return classes_; }
  KDClass* findClass(const char* name) const;
  // Every package made in the process, in the order made.
  static const std::vector<KDApplication*>& all();
  static KDApplication* find(const char* name);

 private:
  std::string name_;
  std::vector<KDClass*> classes_;
};
