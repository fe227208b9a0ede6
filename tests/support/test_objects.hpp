// Small model classes for the reader and writer tests, a registry holding their factories,
// and helpers that build element trees directly.
//   Leaf  (name, position: three reals)
//   Group (name, items: a list of owned objects)
//   Link  (name, target: a counted reference resolved by a fix-up)
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/tavex_base.hpp"
#include "core/ownership.hpp"
#include "xml/node.hpp"
#include "xml/reader.hpp"
#include "xml/values.hpp"
#include "xml/writer.hpp"

namespace tavex_test {

using tavex::tavex_base;
using tavex::xml_reader;
using tavex::xml_writer;

// Reads a one-value text leaf; the field keeps its value when there is none.
inline void read_text(xml_reader& reader, std::string_view name, std::string& field) {
  reader.select_leaf(name);
  int count = 0;
  // Ends after one value or when the leaf runs out; with no value the body never runs and field is
  // not touched.
  while (count < 1 && reader.has_more())
    tavex::read_string_value(count, field, reader.next_value());
  reader.clear_leaf();
}

inline void write_text(xml_writer& writer, std::string_view name, const std::string& field) {
  int count = 0;
  writer.begin_leaf(name);
  writer.add_value(tavex::new_string_value(count, field));
  writer.end_leaf();
}

// Common part: a name, written first.
class named : public tavex_base {
 public:
  explicit named(tavex_base* parent) : tavex_base(parent) {}
  // The base constructor runs before a derived constructor's body, so the name is read before
  // position, items or target, in the order in which write puts them out.
  named(tavex_base* parent, xml_reader& reader) : tavex_base(parent) {
    read_text(reader, "name", name);
  }
  KDClass* host_class() const override { return nullptr; }
  void write(xml_writer& writer) const override {
    tavex_base::write(writer);
    write_text(writer, "name", name);
  }

  std::string name;
};

class leaf_object : public named {
 public:
  explicit leaf_object(tavex_base* parent, std::string n = {}) : named(parent) {
    name = std::move(n);
  }
  leaf_object(tavex_base* parent, xml_reader& reader) : named(parent, reader) {
    reader.select_leaf("position");
    // Takes at most three values. Missing ones leave the zeros of the member's initializer: a leaf
    // with 1, 2 gives position {1, 2, 0}, and a fourth value is not asked for.
    for (int i = 0; i < 3 && reader.has_more(); ++i) {
      position[i] = tavex::value_as_real(reader.next_value());
    }
    reader.clear_leaf();
  }
  // A real copy, unlike the clones of group_object and link_object, which return null. The name
  // goes through the constructor and position is copied by hand, so a new field has to be copied
  // here too.
  tavex_base* clone(tavex_base* new_parent) const override {
    auto* copy = new leaf_object(new_parent, name);
    for (int i = 0; i < 3; ++i) copy->position[i] = position[i];
    return copy;
  }
  const char* element_name() const override { return "Leaf"; }
  void write(xml_writer& writer) const override {
    named::write(writer);
    writer.begin_leaf("position");
    for (double v : position) writer.add_value(tavex::new_real_value(v));
    writer.end_leaf();
  }

  double position[3] = {0, 0, 0};
};

class group_object : public named {
 public:
  explicit group_object(tavex_base* parent, std::string n = {}) : named(parent) {
    name = std::move(n);
  }
  group_object(tavex_base* parent, xml_reader& reader) : named(parent, reader) {
    // A half-read group still frees what it read when a later child throws.
    try {
      reader.select_list("items");
      while (reader.has_more()) {
        if (tavex_base* item = reader.read_child_object(this)) items.push_back(item);
      }
      reader.end_list();
    } catch (...) {
      // The destructor does not run for an object whose constructor throws, so the children read
      // so far have to be released here.
      tavex::release_all_owned(this, items);
      throw;
    }
  }
  ~group_object() override { tavex::release_all_owned(this, items); }
  tavex_base* clone(tavex_base*) const override { return nullptr; }
  const char* element_name() const override { return "Group"; }
  void write(xml_writer& writer) const override {
    named::write(writer);
    writer.begin_element("items");
    for (const tavex_base* item : items) writer.write_object(item);
    writer.end_element();
  }
  // Appends a new child and returns it.
  template <class T>
  T* add(std::string n) {
    // The child is made with this group as its parent and stays in items, which the destructor
    // releases. T needs a constructor taking a parent and a string.
    auto* item = new T(this, std::move(n));
    items.push_back(item);
    return item;
  }

  tavex::object_list items;
};

class link_object : public named {
 public:
  explicit link_object(tavex_base* parent, std::string n = {}) : named(parent) {
    name = std::move(n);
  }
  link_object(tavex_base* parent, xml_reader& reader) : named(parent, reader) {
    reader.select_list("target");
    // The pointer goes in as tavex_base* because set_target turns the void* back into that type
    // first; passing a link_object* would not match that cast. The target stays null until
    // set_target is called.
    if (reader.has_more()) reader.read_reference(static_cast<tavex_base*>(this), &set_target);
    reader.end_list();
  }
  // Gives back the count that set_target took with retain.
  ~link_object() override { tavex_base::release(target); }
  tavex_base* clone(tavex_base*) const override { return nullptr; }
  const char* element_name() const override { return "Link"; }
  void write(xml_writer& writer) const override {
    named::write(writer);
    writer.begin_element("target");
    writer.write_reference(target);
    writer.end_element();
  }

  static void set_target(void* self, tavex_base* object) {
    auto* link = static_cast<link_object*>(static_cast<tavex_base*>(self));
    // The new object is retained before the old one is released: when both are the same object,
    // releasing first could drop its last count and destroy it.
    if (object != nullptr) object->retain();
    tavex_base::release(link->target);
    link->target = object;
  }
  void point_at(tavex_base* object) { set_target(static_cast<tavex_base*>(this), object); }

  tavex_base* target = nullptr;
};

template <class T>
tavex_base* make(tavex_base* parent, xml_reader& reader) {
  return new T(parent, reader);
}

inline tavex::element_factory_registry& test_registry() {
  // Built once, on the first call, and shared by reference afterwards, so a factory added by one
  // test stays for later tests in the process.
  static tavex::element_factory_registry registry = [] {
    tavex::element_factory_registry r;
    // The names are the same strings that element_name() returns; change both together.
    r.register_factory("Leaf", &make<leaf_object>);
    r.register_factory("Group", &make<group_object>);
    r.register_factory("Link", &make<link_object>);
    return r;
  }();
  return registry;
}

// ---------------------------------------------------------------------------------------------
// Element trees built directly.

using node_ptr = std::unique_ptr<tavex::xml_node>;

inline node_ptr leaf(std::string name, std::initializer_list<double> reals = {}) {
  auto node = std::make_unique<tavex::xml_terminal_node>(std::move(name), 0);
  for (double v : reals) node->values.push_back(new tavex::xml_real_data(v));
  return node;
}

inline node_ptr text_leaf(std::string name, std::string text) {
  auto node = std::make_unique<tavex::xml_terminal_node>(std::move(name), 0);
  node->values.push_back(new tavex::xml_string_data(std::move(text)));
  return node;
}

inline node_ptr compound(std::string name, std::int32_t ref = 0,
                         std::vector<node_ptr> children = {}) {
  auto node = std::make_unique<tavex::xml_compound_node>(std::move(name), ref);
  // release() gives the pointer up to the node's raw list and leaves null in the vector; with
  // get() the vector would free the children on return.
  for (node_ptr& child : children) node->children.push_back(child.release());
  return node;
}

template <class... Nodes>
std::vector<node_ptr> nodes(Nodes&&... n) {
  // Filled by push_back, in argument order, because a unique_ptr cannot be copied out of an
  // initializer list.
  std::vector<node_ptr> list;
  (list.push_back(std::forward<Nodes>(n)), ...);
  return list;
}

// An object element: the name leaf first, then the given children.
template <class... Nodes>
node_ptr object_element(std::string kind, std::string name, std::int32_t ref, Nodes&&... n) {
  return compound(std::move(kind), ref,
                  nodes(text_leaf("name", std::move(name)), std::forward<Nodes>(n)...));
}

// The cast is not checked: node has to hold a compound node. Ownership stays with node.
inline tavex::xml_compound_node* as_compound(const node_ptr& node) {
  return static_cast<tavex::xml_compound_node*>(node.get());
}

}  // namespace tavex_test
