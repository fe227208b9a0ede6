// The counted base of every model object: parent link, lazily made host handle and the
// five operations every model class implements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/object_memory.hpp"

class KDInterface;
class KDClass;

namespace tavex {

class xml_writer;
class xml_reader;

class tavex_base {
 public:
  // Objects made while a reading scope is open are laid out in the order they are made
  // (see base/object_memory.hpp).
  static void* operator new(std::size_t size) { return object_memory::allocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept {
    object_memory::release(p, size);
  }

  explicit tavex_base(tavex_base* parent);
  // The base part of an object read from a file reads nothing.
  tavex_base(tavex_base* parent, xml_reader& /*reader*/) : tavex_base(parent) {}
  // The base part of a copy takes nothing from the source.
  tavex_base(tavex_base* parent, const tavex_base& source);
  tavex_base(const tavex_base&) = delete;
  tavex_base& operator=(const tavex_base&) = delete;

  tavex_base* retain() {
    ++refcount;
    return this;
  }
  // Gives back one counted reference; destroys the object when it was the last.
  // Destruction is iterative, so releasing a deep tree never exhausts the stack.
  static void release(tavex_base* object);

  // The object's host handle, made on first use below the parent's; the caller
  // receives one host reference.
  KDInterface* get_handle();
  // Called when the host destroys the handle: forgets it and gives back its reference.
  void drop_handle();

  // Slot 0: a deep copy under a new parent; count 1, no handle, owned by the caller.
  virtual tavex_base* clone(tavex_base* new_parent) const = 0;
  // Slot 1: adds the object's child elements to the element the writer has open.
  virtual void write(xml_writer& writer) const;
  // Slot 2: the element name, which also names the host class and the factory.
  virtual const char* element_name() const = 0;
  // Slot 3: the host class object.
  virtual KDClass* host_class() const = 0;
  // Slot 4.
  virtual ~tavex_base();

  std::int32_t refcount = 1;
  KDInterface* host_handle = nullptr;
  tavex_base* parent;
};

// Access modes of property access functions, named access_mode::get and access_mode::set
// so that the bare words stay free in this namespace.
namespace access_mode {
enum : int { get = 0, set = 1 };
}  // namespace access_mode
// Modes of list access functions.
enum list_mode : int {
  list_begin = 0,
  list_end = 1,
  list_add_new = 2,
  list_add_copy = 3,
  list_clear = 4
};

using object_list = std::vector<tavex_base*>;

// Access functions, one per host property. Each returns the field after the call; in get
// mode the value argument is neutral and ignored.
template <class Value, class Result>
using property_accessor = Result (*)(tavex_base* owner, int mode, Value value);
using text_accessor = property_accessor<const std::string&, std::string&>;
using real_accessor = property_accessor<double, double>;
using matrix_accessor = property_accessor<const double*, double*>;
using object_accessor = property_accessor<tavex_base*, tavex_base*>;
using list_accessor = object_list::iterator (*)(tavex_base* owner, int mode, tavex_base* object);

// The host class of an element name: the host binding installs the lookup at start-up.
// Until then (unit tests of the model alone) every class resolves to null.
using host_class_resolver = KDClass* (*)(const char* element_name);
void set_host_class_resolver(host_class_resolver resolver);
KDClass* resolve_host_class(const char* element_name);

// Number of model objects alive in the process (for leak checks in tests).
std::int64_t live_object_count();

}  // namespace tavex
