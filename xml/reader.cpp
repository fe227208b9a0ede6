// Reading model objects from an element tree: the factory registry, the cursor that the
// reading constructors drive, and the resolution of references once a document is read.
#include "xml/reader.hpp"

#include <memory>

#include "core/tavex_base.hpp"
#include "xml/parser.hpp"

namespace tavex {

namespace {

const xml_compound_node* as_compound(const xml_node* node) {
  return node != nullptr && node->kind() == 2 ? static_cast<const xml_compound_node*>(node)
                                              : nullptr;
}

struct object_releaser {
  void operator()(tavex_base* object) const { tavex_base::release(object); }
};
using owned_object = std::unique_ptr<tavex_base, object_releaser>;

}  // namespace

// ---------------------------------------------------------------------------------------------

element_factory_registry& element_factory_registry::instance() {
  // Never destroyed: factories may be looked up while other statics go away at exit.
  static auto* registry = new element_factory_registry;
  return *registry;
}

bool element_factory_registry::register_factory(std::string_view name, element_factory factory) {
  // A name registered without a factory would make its elements look readable to the list
  // walk and then have nothing to read them with.
  if (factory == nullptr) return false;
  return map_.try_emplace(std::string(name), factory).second;
}

element_factory element_factory_registry::lookup(std::string_view name) const {
  auto it = map_.find(name);
  return it == map_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------

// Puts the reader back to a clean state when a read ends, normally or by an exception.
// While a document is read the reader holds one counted reference on every object it has
// recorded under a ref number, so that a reading constructor that lets go of a child it
// read cannot leave the resolution step with a freed object.
class xml_reader::read_scope {
 public:
  explicit read_scope(xml_reader& reader) : reader_(reader) { reader_.start(); }
  read_scope(const read_scope&) = delete;
  read_scope& operator=(const read_scope&) = delete;
  ~read_scope() { reader_.finish(); }

 private:
  xml_reader& reader_;
};

xml_reader::xml_reader(const element_factory_registry& registry) : registry_(registry) {}

void xml_reader::start() {
  frames_.clear();
  object_ids_.clear();
  fixups_.clear();
  leaf_ = nullptr;
  value_position_ = value_end_ = {};
  looked_up_node_ = nullptr;
  looked_up_factory_ = nullptr;
  holds_recorded_ = true;
}

void xml_reader::finish() {
  frames_.clear();
  leaf_ = nullptr;
  value_position_ = value_end_ = {};
  looked_up_node_ = nullptr;
  looked_up_factory_ = nullptr;
  release_recorded();
}

void xml_reader::release_recorded() {
  if (!holds_recorded_) return;
  holds_recorded_ = false;
  for (const auto& entry : object_ids_) tavex_base::release(entry.second);
}

tavex_base* xml_reader::read_document(std::istream& in) {
  std::unique_ptr<xml_node> tree(parse_document(in));
  read_scope scope(*this);
  owned_object root(read_root(tree.get()));
  // The tree is no longer needed: free it before the references are resolved.
  tree.reset();
  resolve_references();
  return root.release();
}

tavex_base* xml_reader::read_tree(const xml_node* root_element) {
  read_scope scope(*this);
  owned_object root(read_root(root_element));
  resolve_references();
  return root.release();
}

tavex_base* xml_reader::read_root(const xml_node* root_element) {
  // Only a compound element can be an object; an empty root element reads as a leaf.
  if (as_compound(root_element) == nullptr) return nullptr;
  return create_object(nullptr, root_element);
}

// ---------------------------------------------------------------------------------------------

void xml_reader::select_leaf(std::string_view name) {
  leaf_ = nullptr;
  if (frames_.empty()) return;
  const xml_compound_node* element = as_compound(frames_.back().node);
  if (element == nullptr) return;
  for (const xml_node* child : element->children) {
    if (child == nullptr || child->name != name) continue;
    // Only the first child of that name counts, whatever its kind.
    if (child->kind() == 1) {
      leaf_ = static_cast<const xml_terminal_node*>(child);
      value_position_ = leaf_->values.begin();
      value_end_ = leaf_->values.end();
    }
    return;
  }
}

void xml_reader::clear_leaf() {
  leaf_ = nullptr;
}

bool xml_reader::has_more() {
  if (leaf_ != nullptr) return value_position_ != value_end_;
  if (frames_.empty()) return false;
  element_frame& frame = frames_.back();
  if (!frame.list_selected) return false;
  // Children no factory can read are passed over for good.
  while (frame.list_position != frame.list_stop && !is_readable(*frame.list_position)) {
    ++frame.list_position;
  }
  return frame.list_position != frame.list_stop;
}

const xml_data* xml_reader::next_value() {
  if (leaf_ == nullptr || value_position_ == value_end_) return nullptr;
  return *value_position_++;
}

void xml_reader::select_list(std::string_view name) {
  leaf_ = nullptr;
  if (frames_.empty()) return;
  element_frame& frame = frames_.back();
  frame.list_selected = false;
  const xml_compound_node* element = as_compound(frame.node);
  if (element == nullptr) return;
  for (const xml_node* child : element->children) {
    if (child == nullptr || child->name != name) continue;
    if (const xml_compound_node* list = as_compound(child)) {
      frame.list_position = list->children.begin();
      frame.list_stop = list->children.end();
      frame.list_selected = true;
    }
    return;
  }
}

void xml_reader::end_list() {
  if (!frames_.empty()) frames_.back().list_selected = false;
}

const xml_node* xml_reader::list_child() {
  // has_more can be true through a selected leaf; the list itself must have a child left.
  if (!has_more() || frames_.empty()) return nullptr;
  const element_frame& frame = frames_.back();
  if (!frame.list_selected || frame.list_position == frame.list_stop) return nullptr;
  return *frame.list_position;
}

tavex_base* xml_reader::read_child_object(tavex_base* parent) {
  const xml_node* child = list_child();
  if (child == nullptr) return nullptr;
  element_frame& frame = frames_.back();
  // An empty element (a leaf) cannot be an object; stepping past it lets every list loop
  // end, whatever the input holds.
  ++frame.list_position;
  if (child->kind() != 2) return nullptr;

  const std::int32_t ref = child->ref_number;
  tavex_base* object = create_object(parent, child);
  if (ref != 0 && object != nullptr) {
    // Recorded after the object and everything below it are read: children come first.
    try {
      object_ids_.emplace_back(ref, object);
    } catch (...) {
      tavex_base::release(object);
      throw;
    }
    object->retain();
  }
  return object;
}

void xml_reader::read_reference(void* target, fixup_function function) {
  const xml_node* child = list_child();
  if (child == nullptr || child->ref_number == 0) return;
  fixups_.push_back(fixup{target, child->ref_number, function});
  ++frames_.back().list_position;
}

// ---------------------------------------------------------------------------------------------

bool xml_reader::is_readable(const xml_node* element) {
  if (element == nullptr) return false;
  // The list walk asks about the same child several times (has_more, then the read);
  // one lookup serves them all.
  if (element != looked_up_node_) {
    looked_up_factory_ = registry_.lookup(element->name);
    looked_up_node_ = element;
  }
  return looked_up_factory_ != nullptr;
}

tavex_base* xml_reader::create_object(tavex_base* parent, const xml_node* element) {
  if (!is_readable(element)) return nullptr;
  element_factory factory = looked_up_factory_;

  element_frame frame;
  frame.node = element;
  frames_.push_back(frame);
  struct frame_pop {
    std::deque<element_frame>& frames;
    ~frame_pop() { frames.pop_back(); }
  } pop{frames_};

  tavex_base* object = factory(parent, *this);
  // Every class ends its reading with clear_leaf; should one not, its leaf must not stay
  // selected for the parent, whose list walk would otherwise never end.
  leaf_ = nullptr;
  return object;
}

void xml_reader::resolve_references() {
  // Entry i holds the object recorded last under ref number i; numbers outside the table
  // (negative, or beyond the number of recorded objects) belong to no object.
  const std::size_t size = object_ids_.size() + 1;
  auto in_table = [size](std::int32_t ref) {
    return ref >= 0 && static_cast<std::size_t>(ref) < size;
  };
  std::vector<tavex_base*> table(size, nullptr);
  for (const auto& [ref, object] : object_ids_) {
    if (in_table(ref)) table[static_cast<std::size_t>(ref)] = object;
  }
  for (const fixup& f : fixups_) {
    if (f.function == nullptr) continue;
    f.function(f.target,
               in_table(f.ref_number) ? table[static_cast<std::size_t>(f.ref_number)] : nullptr);
  }
  release_recorded();
}

}  // namespace tavex
