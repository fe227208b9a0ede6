// Reads model objects from an element tree: the cursor that reading constructors use,
// the factory registry, and resolution of references at the end of a document.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "xml/node.hpp"

namespace tavex {

class tavex_base;
class xml_reader;

// Makes a new object of its class by the reading constructor; null only when out of memory.
using element_factory = tavex_base* (*)(tavex_base* parent, xml_reader& reader);
// Stores a resolved object (or null) in the target given when the reference was read.
using fixup_function = void (*)(void* target, tavex_base* object);

// Element name -> factory, byte-wise ordered. The module fills the process-wide one at
// load; tests may fill their own.
class element_factory_registry {
 public:
  static element_factory_registry& instance();
  // True when the name was new; false keeps the first factory.
  bool register_factory(std::string_view name, element_factory factory);
  element_factory lookup(std::string_view name) const;
  const std::map<std::string, element_factory, std::less<>>& factories() const { return map_; }

 private:
  std::map<std::string, element_factory, std::less<>> map_;
};

class xml_reader {
 public:
  explicit xml_reader(
      const element_factory_registry& registry = element_factory_registry::instance());
  xml_reader(const xml_reader&) = delete;
  xml_reader& operator=(const xml_reader&) = delete;

  // The root object (count 1, owned by the caller) or null. The element tree is freed
  // before the references are resolved; when an exception passes through, the tree is
  // freed too and no fix-up runs.
  tavex_base* read_document(std::istream& in);
  // The same from a tree the caller already has (borrowed, not freed).
  tavex_base* read_tree(const xml_node* root);

  // Cursor operations for reading constructors; the current element is the innermost frame's.
  void select_leaf(std::string_view name);
  void clear_leaf();
  bool has_more();
  const xml_data* next_value();
  void select_list(std::string_view name);
  void end_list();
  tavex_base* read_child_object(tavex_base* parent);
  void read_reference(void* target, fixup_function function);

  struct fixup {
    void* target;
    std::int32_t ref_number;
    fixup_function function;
  };
  struct element_frame {
    std::vector<xml_node*>::const_iterator list_position{};
    std::vector<xml_node*>::const_iterator list_stop{};
    const xml_node* node = nullptr;
    bool list_selected = false;
  };

  // What the last document recorded, kept until the next read (diagnostics use them).
  const std::vector<std::pair<std::int32_t, tavex_base*>>& object_ids() const {
    return object_ids_;
  }
  const std::vector<fixup>& fixups() const { return fixups_; }

 private:
  class read_scope;

  void start();
  void finish();
  void release_recorded();
  tavex_base* read_root(const xml_node* root_element);
  const xml_node* list_child();
  bool is_readable(const xml_node* element);
  tavex_base* create_object(tavex_base* parent, const xml_node* element);
  void resolve_references();

  const element_factory_registry& registry_;
  std::vector<std::pair<std::int32_t, tavex_base*>> object_ids_;
  std::vector<fixup> fixups_;
  const xml_terminal_node* leaf_ = nullptr;
  std::deque<element_frame> frames_;
  std::vector<xml_data*>::const_iterator value_position_{}, value_end_{};
  bool holds_recorded_ = false;  // one counted reference per object_ids_ entry
  const xml_node* looked_up_node_ = nullptr;
  element_factory looked_up_factory_ = nullptr;
};

}  // namespace tavex
