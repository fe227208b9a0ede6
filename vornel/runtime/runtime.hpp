// The host runtime: the plain C++ interface through which a front end (the command-line
// tool, the Octave front end) drives any extension module of the host's kind. It loads a
// module, finds its packages and classes, creates instances, reads and sets properties with
// host values, invokes methods and walks the handle tree; all conversion between host values
// and a module's data types happens here, on the host's side of the boundary.
//
// Failures reach the caller as vornel::Error. A module's GenericException (thrown by pointer)
// becomes an Error whose what() is the module's message, unchanged; the exception object is
// deleted. Standard exceptions thrown by a module pass through as they are.
//
// Threads: once loading is done, threads that share no handle may use the runtime at once;
// it keeps no state besides the registry of loaded modules and the host's own registries of
// packages and types, which only loading changes. Calls of load_module are serialised
// against each other, but a module registers its classes while it loads, so no other thread
// may use the runtime meanwhile. Handle reference counts are not atomic, so a handle (and
// every Ref or Value holding it) belongs to one thread at a time.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kdd/kdd.hpp"
#include "vn/vn.h"

namespace vornel {

// Every failure of the runtime: unknown package, class, property or method; no matching
// signature; a value of the wrong kind or shape; a handle of the wrong class; a module's
// GenericException (its message carried unchanged).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Owner of one host reference to a handle. Copying takes another reference, destruction
// gives it back. An empty Ref holds none.
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller already owns (for example the one a new handle has).
  static Ref adopt(KDInterface* handle) { return Ref(handle); }
  // Takes one more reference on the handle; null gives an empty Ref.
  static Ref share(KDInterface* handle);

  Ref(const Ref& other);
  Ref(Ref&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Ref& operator=(const Ref& other);
  Ref& operator=(Ref&& other) noexcept;
  ~Ref() { reset(); }

  KDInterface* get() const { return handle_; }
  // The handle's class, or null for an empty Ref.
  KDClass* class_of() const { return handle_ == nullptr ? nullptr : handle_->getClass(); }
  // Hands the reference to the caller, leaving this Ref empty.
  KDInterface* release() noexcept;
  // Gives the reference back, leaving this Ref empty.
  void reset() noexcept;
  explicit operator bool() const { return handle_ != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.handle_ == b.handle_; }

 private:
  explicit Ref(KDInterface* handle) : handle_(handle) {}
  KDInterface* handle_ = nullptr;
};

// Destroys a vnArray.
struct ArrayDeleter {
  void operator()(vnArray* array) const { vnDestroyArray(array); }
};
using ArrayPtr = std::unique_ptr<vnArray, ArrayDeleter>;

// A matrix as the host holds it: rows x columns values, column by column; imag is empty for
// a real matrix, else as long as real.
struct Matrix {
  int rows = 0;
  int columns = 0;
  vnClassID class_id = vnDOUBLE_CLASS;
  std::vector<double> real;
  std::vector<double> imag;
};

enum class ValueKind { empty, matrix, text, handle, handles };

// A host value: empty, a matrix, a text, a handle, or a list of handles. Copyable; copies of
// handle values take their own references.
class Value {
 public:
  // The empty value.
  Value() = default;
  // A matrix; Error when the data does not fit the dimensions.
  static Value from_matrix(Matrix matrix);
  // A 1 x 1 double matrix.
  static Value from_scalar(double value);
  // A real double matrix from column-major data; Error when the sizes do not fit.
  static Value from_doubles(int rows, int columns, std::vector<double> column_major);
  // A copy of a host array's class, dimensions and data.
  static Value from_array(const vnArray* array);
  static Value from_text(std::string text);
  static Value from_handle(Ref handle);
  static Value from_handles(std::vector<Ref> handles);

  ValueKind kind() const { return static_cast<ValueKind>(data_.index()); }
  bool empty() const { return kind() == ValueKind::empty; }

  // Accessors of each kind; Error when the value is of another kind. On a temporary Value
  // (get(object, "bodies").as_handles() in a range-for) they hand back what it held, moved
  // out, so that nothing refers into the Value once it is gone.
  const Matrix& as_matrix() const&;
  Matrix as_matrix() &&;
  // The value of a real 1 x 1 double matrix; Error for anything else.
  double as_scalar() const;
  const std::string& as_text() const&;
  std::string as_text() &&;
  const Ref& as_handle() const&;
  Ref as_handle() &&;
  const std::vector<Ref>& as_handles() const&;
  std::vector<Ref> as_handles() &&;
  // A new host array holding the matrix; Error for other kinds or when memory runs out.
  ArrayPtr to_array() const;

 private:
  std::variant<std::monostate, Matrix, std::string, Ref, std::vector<Ref>> data_;
};

// A name for each kind, for messages: "empty", "matrix", "text", "handle", "handles".
const char* kind_name(ValueKind kind);

// A loaded extension module.
class Module {
 public:
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module() = default;

  // The path the module was first loaded by.
  const std::string& path() const { return path_; }
  // The packages made while the module loaded, in the order made.
  const std::vector<KDApplication*>& packages() const { return packages_; }
  // The address of an exported symbol, or null when the module has none of that name.
  void* symbol(const std::string& name) const;

 private:
  friend Module& load_module(const std::string& path);
  Module(std::string path, void* library, std::vector<KDApplication*> packages)
      : path_(std::move(path)), library_(library), packages_(std::move(packages)) {}
  std::string path_;
  void* library_;
  std::vector<KDApplication*> packages_;
};

// Loads an extension module; its static initialisers register its packages and classes.
// Loading a library that is already loaded (by this or another path) returns the same Module.
// Modules are never unloaded: their objects run the module's code as long as they live.
// Error with the loader's message when the library cannot be loaded.
Module& load_module(const std::string& path);

// Every package of the process, in the order made.
const std::vector<KDApplication*>& packages();
// The package of that name; Error when there is none.
KDApplication* find_package(const std::string& name);
// The class of that name in a package; Error when there is none.
KDClass* find_class(const KDApplication* package, const std::string& name);
KDClass* find_class(const std::string& package, const std::string& name);

// A property or method by name, the class's own first, then its superclasses'; Error when
// the class has none of that name.
KDPropInfo* find_property(const KDClass* cls, const std::string& name);
KDMethodInfo* find_method(const KDClass* cls, const std::string& name);
// A class's properties (methods), the superclasses' included: the topmost superclass's first,
// each class's own in the order added. A name a subclass declares again is listed once, in
// its superclass's place, and stands for the subclass's declaration, as lookups find it.
std::vector<KDPropInfo*> all_properties(const KDClass* cls);
std::vector<KDMethodInfo*> all_methods(const KDClass* cls);
// The names of all_properties (all_methods), in the same order.
std::vector<std::string> property_names(const KDClass* cls);
std::vector<std::string> method_names(const KDClass* cls);

// A new instance through the class object's create_instance. Error when the class offers no
// constructor without arguments, or the module makes no handle of the class.
Ref create(KDClass* cls);

// Reads a property of an object, converting the module's value to a host value:
//   "double"           -> 1 x 1 double matrix
//   "string"           -> text
//   a matrix type       -> matrix, through the type's conversion
//   interface type      -> handle (the Value holds its own reference)
//   interface vector    -> handles
// No value from the module gives an empty Value. The property's release is called after
// every read that gave a value.
Value get(const Ref& object, const std::string& property);
// Sets a property of an object from a host value, converting as get does the other way. The
// value must be of the property's kind ("double" takes a real 1 x 1 double matrix, a text
// must hold no NUL character); every handle given must be of the property's class or a
// subclass, else Error naming both classes, and the module is not called.
void set(const Ref& object, const std::string& property, const Value& value);

// One numeric property (a "double" or a matrix type) of many objects at once, for front ends
// that hand their users a whole column of values: the same conversions and checks as get
// and set, with the property looked up once per class met and no host value made per
// object for a "double".
//
// get_numbers: every object's value must be a real double matrix, all of one shape r x c
// (1 x 1 for a "double"). The result has r rows and objects.size() * c columns, object i's
// value in columns i*c to i*c + c - 1; no objects give a 0 x 0 matrix. Error when an
// object gives no value, a value of another shape, or the property is not numeric.
Matrix get_numbers(const std::vector<Ref>& objects, const std::string& property);
// set_numbers: the other way. values.columns must be a multiple of objects.size(); object i
// takes columns i*c to i*c + c - 1 as set would take that matrix. Each object's class is
// checked to have the property, writable and numeric, and the shape to fit a "double",
// before the first is set; a value the module refuses stops the call at that object, with
// the objects before it set.
void set_numbers(const std::vector<Ref>& objects, const std::string& property,
                 const Matrix& values);

// Invokes a method on an object. The signature chosen is the first whose arguments after the
// receiver match args in number and kind (text for "string", real 1 x 1 double matrix for
// "double", handle of the class or a subclass for an interface type, handles for an interface
// vector type, matrix for a matrix type); the receiver must fit the signature's first
// argument. A handle result comes with a reference for the caller; a method without a result
// type gives an empty Value; a "string" result is copied.
Value invoke(const Ref& receiver, const std::string& method, const std::vector<Value>& args);

// The handle tree that addBelow builds: the handle above (empty at the top) and those below,
// in the order placed. Error for an empty handle.
Ref above(const Ref& handle);
std::vector<Ref> below(const Ref& handle);

// Number of live handles in the process.
long live_handles();

// True when the handle is of the class or one of its subclasses.
bool is_a(const Ref& handle, const KDClass* cls);
// The class's name, or "(none)" for null.
std::string class_name(const KDClass* cls);

}  // namespace vornel
