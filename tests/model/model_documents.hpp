// Reading and writing model documents in tests: a registry holding the model's factories,
// owning pointers to model objects, and document texts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <typeinfo>

#include "base/object_memory.hpp"
#include "base/tavex_base.hpp"
#include "model/class_table.hpp"
#include "support/document_text.hpp"
#include "xml/parser.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace tavex_test {

struct releaser {
  void operator()(tavex::tavex_base* object) const { tavex::tavex_base::release(object); }
};
// Holds the creator's counted reference.
using object_ptr = std::unique_ptr<tavex::tavex_base, releaser>;

inline const tavex::element_factory_registry& model_registry() {
  static const tavex::element_factory_registry registry = [] {
    tavex::element_factory_registry r;
    tavex::register_model_factories(r);
    return r;
  }();
  return registry;
}

// The root object of a document text, or null.
inline object_ptr read_text(std::string_view text) {
  std::istringstream in{std::string(text)};
  // Laid out in the order of the document, as the module's parse lays them out.
  const tavex::object_reading_scope objects;
  tavex::xml_reader reader(model_registry());
  return object_ptr(reader.read_document(in));
}

constexpr std::string_view declaration = "<?xml version=\"1.0\"?>\n";

// The document text of an object tree, declaration included.
inline std::string write_text(const tavex::tavex_base* root) {
  return tavex_test::document_text(root);
}

// The element text alone, without the declaration.
inline std::string element_text(const tavex::tavex_base* root) {
  std::string text = write_text(root);
  return text.starts_with(declaration) ? text.substr(declaration.size()) : text;
}

// The object as its own class; fails the test when it is of another.
template <class T>
T& as(const tavex::tavex_base* object) {
  auto* typed = dynamic_cast<const T*>(object);
  if (typed == nullptr) {
    ADD_FAILURE() << "object is " << (object ? object->element_name() : "null");
    throw std::bad_cast();
  }
  return const_cast<T&>(*typed);
}

// Counts model objects alive across a test: the tree must free everything it made.
class leak_check {
 public:
  leak_check() : before_(tavex::live_object_count()) {}
  ~leak_check() { EXPECT_EQ(tavex::live_object_count(), before_) << "model objects leaked"; }

 private:
  std::int64_t before_;
};

}  // namespace tavex_test
