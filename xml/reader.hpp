// Reads model objects from a packed document: the cursor that reading constructors use,
// the factory registry, and resolution of references at the end of a document.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xml/node.hpp"
#include "xml/packed_document.hpp"
#include "xml/read_observer.hpp"

namespace tavex {

class tavex_base;
class xml_reader;
using object_list = std::vector<tavex_base*>;

// Makes a new object of its class by the reading constructor; null only when out of memory.
using element_factory = tavex_base* (*)(tavex_base* parent, xml_reader& reader);
// Makes a new default object under the given parent (count 1, owned by the caller).
using default_factory = tavex_base* (*)(tavex_base* parent);
// Stores a resolved object (or null) in the target given when the reference was read.
using fixup_function = void (*)(void* target, tavex_base* object);
// Runs once after every fix-up of a document has run, with the targets of all the references
// read with it, in the order they were read: a check over all of them at once (that no
// reference closes a cycle, say) that may undo what their fix-ups did. It runs whenever the
// fix-ups have; one that throws must first make safe what it guards, and the read then
// fails with its exception once every other check has run. It sets undone[i] for each
// target whose fix-up it undid (undone holds one entry per target, all false).
using fixup_check = void (*)(std::span<void* const> targets, std::span<bool> undone);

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

  // The root object (count 1, owned by the caller) or null. The packed document is freed
  // before the references are resolved; when an exception passes through (a module_error
  // for a document beyond what is read, objects nested too deep among them), it is freed
  // too and no fix-up runs. The objects come from wherever new puts them: a caller that
  // wants them laid out in the order of the document opens an object_reading_scope around
  // the read.
  // An observer hears, as the read goes, of what it passes over and what it undoes (see
  // read_observer.hpp), the parser's findings among them.
  tavex_base* read_document(std::istream& in, read_observer* observer = nullptr);

  // Cursor operations for reading constructors; the current element is the innermost frame's.
  void select_leaf(std::string_view name);
  void clear_leaf();
  bool has_more();
  // The next value of the selected leaf; it stays valid while that leaf is selected.
  const xml_data* next_value();
  // The same value without a value object made of it: as a number (0 for a value that is
  // none, or when no value is left), or as a text put into `target` (left as it is for a
  // value that is not a string).
  double next_real();
  void next_text(std::string& target);
  void select_list(std::string_view name);
  void end_list();
  // The next object of the selected list, read at once (its own children still come later,
  // as below); null when the element yields none.
  tavex_base* read_child_object(tavex_base* parent);
  // The next object of the selected list, appended to `list` (or placed in `slot`) once the
  // reading constructor running now has returned: objects are read in a loop rather than
  // down the stack, so a document of any depth costs no call stack. The list takes a place
  // for the object at once, in file order, and loses it should the element yield none; a slot
  // stays null until then and takes a new default object from `fallback` when the element
  // yields none. An element that cannot be an object (an empty one) is passed over: the list
  // gains nothing, the slot takes its default at once.
  void read_child_into(tavex_base* parent, object_list& list);
  void read_child_into(tavex_base* parent, tavex_base*& slot, default_factory fallback);
  // How many objects the object being read is nested below the root object (0 for the root).
  int object_depth() const { return depth_; }
  void read_reference(void* target, fixup_function function, fixup_check check = nullptr);

  struct fixup {
    void* target;
    std::int32_t ref_number;
    fixup_function function;
    fixup_check check;
  };
  struct element_frame {
    const packed_element* list_position = nullptr;
    const packed_element* list_stop = nullptr;
    const packed_element* node = nullptr;
    bool list_selected = false;
    // For an observer: the selected list's name (the class's own text, which outlives the
    // read), the objects taken from it so far, and the element a reference was last read
    // from (passed over by no one).
    std::string_view list_name;
    std::uint32_t objects_taken = 0;
    const packed_element* reference_seen = nullptr;
  };

  // What the last document recorded, kept until the next read (diagnostics use them).
  const std::vector<std::pair<std::int32_t, tavex_base*>>& object_ids() const {
    return object_ids_;
  }
  const std::vector<fixup>& fixups() const { return fixups_; }

 private:
  class read_scope;

  void start(const packed_document* document);
  void finish();
  void release_recorded();
  tavex_base* read_root(const packed_element* root_element);
  std::uint32_t name_number(std::string_view name) const;
  const packed_element* child_named(std::string_view name) const;
  const packed_element* list_child();
  element_factory factory_of(const packed_element& element);
  tavex_base* create_object(tavex_base* parent, const packed_element* element);
  const packed_element* next_child_object();
  void read_pending(std::size_t from);
  void resolve_references();
  bool next_packed(packed_value& v) {
    if (leaf_ == nullptr || values_left_ == 0) return false;
    --values_left_;
    value_position_ = packed_values::decode(value_position_, v);
    return true;
  }

  // For an observer. Each object read has a step of its path: the object it was read from,
  // its field, and its index there (none in a slot).
  struct path_step {
    std::uint32_t owner;
    std::string_view field;
    std::uint32_t index;
    bool in_slot;
  };
  static constexpr std::uint32_t no_path = UINT32_MAX;
  std::uint32_t next_step(bool in_slot);
  std::string path_of(std::uint32_t step) const;
  void tell(read_event_kind kind, std::string_view path, std::string_view name,
            std::string_view detail = {});
  void leave_leaf();
  void child_looked_at(const packed_element* child);
  void tell_unread_children(const packed_element* element);
  void tell_unread_in_list(const element_frame& frame);

  // An object whose element is known and whose reading waits for the constructor that asked
  // for it to return; once read, the entry stays until everything below it is read.
  struct pending_object {
    const packed_element* element;
    tavex_base* parent;
    object_list* list;  // with index; or null for a slot
    std::size_t index;
    tavex_base** slot;
    default_factory fallback;
    int depth;
    std::uint32_t step = no_path;  // with an observer
    tavex_base* made = nullptr;
    bool read = false;
  };

  read_observer* observer_ = nullptr;
  read_event_kinds kinds_ = 0;                // those observer_ is told of
  read_observer* unread_observer_ = nullptr;  // observer_, where it is told of content passed over
  // With an observer: the path steps of the objects read (the root's first), the one of the
  // object being read, those of the objects recorded with ref numbers (in step with
  // object_ids_), where each reference was read and by what name (in step with fixups_),
  // and, per frame, which children of its element were looked at.
  std::vector<path_step> steps_;
  std::uint32_t current_step_ = 0;
  std::vector<std::uint32_t> object_steps_;
  std::vector<std::pair<std::uint32_t, std::string_view>> fixup_steps_;
  std::vector<std::vector<bool>> looked_at_;

  const element_factory_registry& registry_;
  std::vector<std::pair<std::int32_t, tavex_base*>> object_ids_;
  std::vector<fixup> fixups_;
  const packed_element* leaf_ = nullptr;
  std::vector<element_frame> frames_;
  std::vector<pending_object> pending_;
  std::vector<object_list*> holes_;  // lists that kept a place for an object not made
  int depth_ = 0;
  const unsigned char* value_position_ = nullptr;
  std::uint32_t values_left_ = 0;  // of the selected leaf
  bool holds_recorded_ = false;    // one counted reference per object_ids_ entry
  const packed_document* document_ = nullptr;
  // Names asked for lately and their numbers in the document.
  struct name_slot {
    const char* data = nullptr;
    std::uint32_t number = packed_element::no_name;
  };
  static constexpr int name_slot_bits = 8;
  mutable name_slot names_[std::size_t{1} << name_slot_bits];
  // The factory of each name of the document, looked up once: known_ marks the names
  // looked up so far.
  std::vector<element_factory> factories_;
  std::vector<bool> known_;
  // The values of the selected leaf read so far as value objects, one per position and
  // never moved, so that each stays where it was handed out: the first few made together
  // when a value object is first asked for (the leaf rules ask for none), those after them
  // as they are first needed (a leaf may hold millions of values, of which classes read a
  // few).
  template <class Data>
  struct value_slots {
    static constexpr std::size_t few = 16;
    std::vector<Data> first;
    std::unique_ptr<std::deque<Data>> more;  // made when first needed: a deque allocates
    Data& at(std::size_t position) {
      if (position < few) {
        if (first.empty()) first.assign(few, Data(decltype(Data::value){}));
        return first[position];
      }
      if (!more) more = std::make_unique<std::deque<Data>>();
      while (more->size() <= position - few) more->emplace_back(decltype(Data::value){});
      return (*more)[position - few];
    }
  };
  value_slots<xml_real_data> reals_;
  value_slots<xml_integer_data> integers_;
  value_slots<xml_string_data> strings_;
};

}  // namespace tavex
