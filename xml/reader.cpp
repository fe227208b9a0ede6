// Reading model objects from a packed document: the factory registry, the cursor that the
// reading constructors drive, and the resolution of references once a document is read.
#include "xml/reader.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "base/tavex_base.hpp"
#include "xml/parser.hpp"

namespace tavex {

namespace {

// The writer's form of no reference: an empty element of this name, which no class reads.
constexpr std::string_view no_reference_element = "tavex_base";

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
// read cannot leave the resolution step with a freed object. Where the objects are laid
// out is the caller's choice (object_reading_scope), made where a read begins.
class xml_reader::read_scope {
 public:
  read_scope(xml_reader& reader, const packed_document* document) : reader_(reader) {
    reader_.start(document);
  }
  read_scope(const read_scope&) = delete;
  read_scope& operator=(const read_scope&) = delete;
  ~read_scope() { reader_.finish(); }

 private:
  xml_reader& reader_;
};

xml_reader::xml_reader(const element_factory_registry& registry) : registry_(registry) {}

void xml_reader::start(const packed_document* document) {
  frames_.clear();
  pending_.clear();
  holes_.clear();
  depth_ = 0;
  object_ids_.clear();
  fixups_.clear();
  steps_.clear();
  object_steps_.clear();
  fixup_steps_.clear();
  current_step_ = 0;
  if (observer_ != nullptr) steps_.push_back({no_path, {}, 0, true});
  leaf_ = nullptr;
  value_position_ = nullptr;
  values_left_ = 0;
  document_ = document;
  for (name_slot& slot : names_) slot = {};
  const std::size_t names = document != nullptr ? document->name_count() : 0;
  factories_.assign(names, nullptr);
  known_.assign(names, false);
  holds_recorded_ = true;
}

void xml_reader::finish() {
  frames_.clear();
  pending_.clear();
  holes_.clear();
  leaf_ = nullptr;
  value_position_ = nullptr;
  values_left_ = 0;
  document_ = nullptr;
  release_recorded();
}

void xml_reader::release_recorded() {
  if (!holds_recorded_) return;
  holds_recorded_ = false;
  for (const auto& entry : object_ids_) tavex_base::release(entry.second);
}

tavex_base* xml_reader::read_document(std::istream& in, read_observer* observer) {
  observer_ = observer;
  // Content passed over is looked for only for an observer told of it.
  constexpr read_event_kinds unread =
      kind_bit(read_event_kind::unread_element) | kind_bit(read_event_kind::unread_values);
  kinds_ = observer != nullptr ? observer->kinds() : 0;
  unread_observer_ = (kinds_ & unread) != 0 ? observer : nullptr;
  struct observer_reset {
    read_observer*& observer;
    read_observer*& unread_observer;
    ~observer_reset() { observer = unread_observer = nullptr; }
  } reset{observer_, unread_observer_};
  const bool hand_over = observer != nullptr && observer->wants_document();
  std::unique_ptr<packed_document> document = parse_packed_document(in, observer, hand_over);
  if (hand_over && document != nullptr) observer->parsed(*document);
  read_scope scope(*this, document.get());
  owned_object root(read_root(document != nullptr ? document->root() : nullptr));
  // The document is no longer needed: free it before the references are resolved.
  document_ = nullptr;
  document.reset();
  resolve_references();
  return root.release();
}

tavex_base* xml_reader::read_root(const packed_element* root_element) {
  // Only a compound element can be an object; an empty root element reads as a leaf.
  if (root_element == nullptr || root_element->kind() != node_kind::compound) return nullptr;
  depth_ = 0;
  current_step_ = 0;
  owned_object root(create_object(nullptr, root_element));
  std::reverse(pending_.begin(), pending_.end());
  read_pending(0);
  return root.release();
}

// ---------------------------------------------------------------------------------------------

std::uint32_t xml_reader::name_number(std::string_view name) const {
  // Classes ask by the same few names, kept where they stand: one slot per place, checked
  // against the text, spares the search. The place is mixed by a multiplication and the
  // slot taken from its high bits, so that where the linker happens to put the names does
  // not decide which of them share a slot (and fall back to the search in turn).
  const std::uint64_t place =
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(name.data()));
  name_slot& slot = names_[(place * 0x9E3779B97F4A7C15u) >> (64 - name_slot_bits)];
  if (slot.data == name.data() && slot.number != packed_element::no_name &&
      document_->is(slot.number, name)) {
    return slot.number;
  }
  const std::uint32_t number = document_->find_name(name);
  slot = {name.data(), number};
  return number;
}

const packed_element* xml_reader::child_named(std::string_view name) const {
  if (frames_.empty()) return nullptr;
  const packed_element* element = frames_.back().node;
  if (element->kind() != node_kind::compound) return nullptr;
  // Names are compared by their numbers; a name no element of the document has is none.
  const std::uint32_t number = name_number(name);
  if (number == packed_element::no_name) return nullptr;
  const packed_element* child = element->children();
  for (const packed_element* end = child + element->count; child != end; ++child) {
    if (child->name() == number) return child;
  }
  return nullptr;
}

void xml_reader::child_looked_at(const packed_element* child) {
  if (unread_observer_ == nullptr || child == nullptr) return;
  const packed_element* element = frames_.back().node;
  looked_at_[frames_.size() - 1][static_cast<std::size_t>(child - element->children())] = true;
}

void xml_reader::select_leaf(std::string_view name) {
  if (unread_observer_ != nullptr && leaf_ != nullptr) leave_leaf();
  leaf_ = nullptr;
  // Only the first child of that name counts, whatever its kind.
  const packed_element* child = child_named(name);
  if (child == nullptr || child->kind() != node_kind::leaf) return;
  child_looked_at(child);
  leaf_ = child;
  value_position_ = child->values();
  values_left_ = child->count;
}

void xml_reader::clear_leaf() {
  if (unread_observer_ != nullptr && leaf_ != nullptr) leave_leaf();
  leaf_ = nullptr;
}

void xml_reader::leave_leaf() {
  if (values_left_ == 0) return;
  tell(read_event_kind::unread_values, path_of(current_step_), document_->name(leaf_->name()),
       std::to_string(values_left_));
  values_left_ = 0;
}

bool xml_reader::has_more() {
  if (leaf_ != nullptr) return values_left_ != 0;
  if (frames_.empty()) return false;
  element_frame& frame = frames_.back();
  if (!frame.list_selected) return false;
  // Children no factory can read are passed over for good.
  while (frame.list_position != frame.list_stop && factory_of(*frame.list_position) == nullptr) {
    if (unread_observer_ != nullptr) tell_unread_in_list(frame);
    ++frame.list_position;
  }
  return frame.list_position != frame.list_stop;
}

const xml_data* xml_reader::next_value() {
  if (leaf_ == nullptr || values_left_ == 0) return nullptr;
  const std::size_t position = leaf_->count - values_left_--;
  packed_value v;
  value_position_ = packed_values::decode(value_position_, v);
  switch (v.kind) {
    case packed_value::real_value: {
      xml_real_data& real = reals_.at(position);
      real.value = v.real;
      return &real;
    }
    case packed_value::integer_value: {
      xml_integer_data& integer = integers_.at(position);
      integer.value = v.integer;
      return &integer;
    }
    case packed_value::string_value: {
      xml_string_data& string = strings_.at(position);
      string.value.assign(v.text, v.length);
      return &string;
    }
    default:
      return v.borrowed;
  }
}

double xml_reader::next_real() {
  packed_value v;
  if (!next_packed(v)) return 0.0;
  switch (v.kind) {
    case packed_value::real_value:
      return v.real;
    case packed_value::integer_value:
      return v.integer;
    case packed_value::string_value:
      return 0.0;
    default:
      return value_as_real(v.borrowed);
  }
}

void xml_reader::next_text(std::string& target) {
  packed_value v;
  if (!next_packed(v)) return;
  if (v.kind == packed_value::string_value) {
    target.assign(v.text, v.length);
  } else if (v.kind == packed_value::borrowed_value && v.borrowed != nullptr &&
             v.borrowed->kind() == value_kind::string) {
    target = static_cast<const xml_string_data*>(v.borrowed)->value;
  }
}

void xml_reader::select_list(std::string_view name) {
  if (unread_observer_ != nullptr && leaf_ != nullptr) leave_leaf();
  leaf_ = nullptr;
  if (frames_.empty()) return;
  frames_.back().list_selected = false;
  const packed_element* child = child_named(name);
  // An empty list is an element without content, which the parser makes a leaf.
  if (child != nullptr && (child->kind() == node_kind::compound || child->count == 0)) {
    child_looked_at(child);
  }
  if (child == nullptr || child->kind() != node_kind::compound) return;
  element_frame& frame = frames_.back();
  frame.list_position = child->children();
  frame.list_stop = frame.list_position + child->count;
  frame.list_selected = true;
  frame.list_name = name;
  frame.objects_taken = 0;
  frame.reference_seen = nullptr;
}

void xml_reader::end_list() {
  if (frames_.empty()) return;
  element_frame& frame = frames_.back();
  // What a list loop left: the objects after a slot's one, or after a reference.
  if (unread_observer_ != nullptr && frame.list_selected) {
    for (; frame.list_position != frame.list_stop; ++frame.list_position) {
      if (frame.list_position != frame.reference_seen) tell_unread_in_list(frame);
    }
  }
  frame.list_selected = false;
}

const packed_element* xml_reader::list_child() {
  // has_more can be true through a selected leaf; the list itself must have a child left.
  if (!has_more() || frames_.empty()) return nullptr;
  const element_frame& frame = frames_.back();
  if (!frame.list_selected || frame.list_position == frame.list_stop) return nullptr;
  return frame.list_position;
}

// The next child of the selected list, stepped past; null when it cannot be an object.
const packed_element* xml_reader::next_child_object() {
  const packed_element* child = list_child();
  if (child == nullptr) return nullptr;
  // An empty element (a leaf) cannot be an object; stepping past it lets every list loop
  // end, whatever the input holds.
  if (unread_observer_ != nullptr && child->kind() != node_kind::compound) {
    tell_unread_in_list(frames_.back());
  }
  ++frames_.back().list_position;
  return child->kind() == node_kind::compound ? child : nullptr;
}

std::uint32_t xml_reader::next_step(bool in_slot) {
  element_frame& frame = frames_.back();
  const std::uint32_t index = frame.objects_taken++;
  if (observer_ == nullptr) return no_path;
  steps_.push_back({current_step_, frame.list_name, index, in_slot});
  return static_cast<std::uint32_t>(steps_.size() - 1);
}

tavex_base* xml_reader::read_child_object(tavex_base* parent) {
  const packed_element* child = next_child_object();
  if (child == nullptr) return nullptr;

  const std::int32_t ref = child->ref_number();
  const int depth = depth_;
  const std::size_t mark = pending_.size();
  const std::uint32_t step = next_step(false);
  const std::uint32_t reading = current_step_;
  const std::size_t holes = holes_.size();
  depth_ = depth + 1;
  current_step_ = step;
  owned_object object;
  try {
    object.reset(create_object(parent, child));
    std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
    read_pending(mark);
  } catch (...) {
    // What waits below the object goes with it: a constructor that catches the failure and
    // reads on must not meet it.
    object.reset();
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
    holes_.resize(holes);
    depth_ = depth;
    current_step_ = reading;
    throw;
  }
  depth_ = depth;
  current_step_ = reading;
  if (ref != 0 && object != nullptr) {
    // Recorded after the object and everything below it are read: children come first.
    if (observer_ != nullptr) object_steps_.push_back(step);
    object_ids_.emplace_back(ref, object.get());
    object->retain();
  }
  return object.release();
}

void xml_reader::read_child_into(tavex_base* parent, object_list& list) {
  const packed_element* child = next_child_object();
  if (child == nullptr) return;
  const std::uint32_t step = next_step(false);
  list.push_back(nullptr);
  try {
    pending_.push_back({child, parent, &list, list.size() - 1, nullptr, nullptr, depth_ + 1, step});
  } catch (...) {
    list.pop_back();
    throw;
  }
}

namespace {

// Places an owned object in a slot, orphaning and releasing what the slot held.
void place_in_slot(const tavex_base* owner, tavex_base*& slot, tavex_base* object) {
  tavex_base* old = slot;
  slot = object;
  if (old == nullptr) return;
  if (old->parent == owner) old->parent = nullptr;
  tavex_base::release(old);
}

}  // namespace

void xml_reader::read_child_into(tavex_base* parent, tavex_base*& slot, default_factory fallback) {
  const packed_element* child = next_child_object();
  if (child == nullptr) {
    place_in_slot(parent, slot, fallback(parent));
    return;
  }
  pending_.push_back({child, parent, nullptr, 0, &slot, fallback, depth_ + 1, next_step(true)});
}

// Reads the objects waiting from `from` on, each with everything below it, in file order:
// the last entry is the next to read, and the entries the constructor of an object adds
// above it are turned round so that its first child comes next. An entry read stays where
// it is until the objects above it are read, and is then done with.
void xml_reader::read_pending(std::size_t from) {
  const std::size_t first_hole = holes_.size();
  while (pending_.size() > from) {
    const std::size_t at = pending_.size() - 1;
    if (pending_[at].read) {
      const pending_object done = pending_[at];
      pending_.pop_back();
      const std::int32_t ref = done.element->ref_number();
      if (ref != 0 && done.made != nullptr) {
        // Recorded after the object and everything below it are read: children come first.
        if (observer_ != nullptr) object_steps_.push_back(done.step);
        object_ids_.emplace_back(ref, done.made);
        done.made->retain();
      }
      continue;
    }
    pending_[at].read = true;
    depth_ = pending_[at].depth;
    current_step_ = pending_[at].step;
    tavex_base* object = create_object(pending_[at].parent, pending_[at].element);
    pending_object& entry = pending_[at];
    entry.made = object;
    if (entry.list != nullptr) {
      (*entry.list)[entry.index] = object;
      if (object == nullptr) holes_.push_back(entry.list);
    } else {
      // A default object in its place carries no ref number of the element's.
      place_in_slot(entry.parent, *entry.slot,
                    object != nullptr ? object : entry.fallback(entry.parent));
    }
    std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(at) + 1, pending_.end());
  }
  // The places kept for objects that were not made go; every list they are in is complete.
  for (std::size_t i = first_hole; i < holes_.size(); ++i) {
    object_list& list = *holes_[i];
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
  }
  holes_.resize(first_hole);
}

void xml_reader::read_reference(void* target, fixup_function function, fixup_check check) {
  const packed_element* child = list_child();
  if (child != nullptr) frames_.back().reference_seen = child;
  const std::int32_t ref = child != nullptr ? child->ref_number() : 0;
  if (ref == 0) return;
  if (observer_ != nullptr) fixup_steps_.emplace_back(current_step_, frames_.back().list_name);
  fixups_.push_back(fixup{target, ref, function, check});
  ++frames_.back().list_position;
}

// ---------------------------------------------------------------------------------------------

void xml_reader::tell(read_event_kind kind, std::string_view path, std::string_view name,
                      std::string_view detail) {
  if ((kinds_ & kind_bit(kind)) != 0) tavex::tell(*observer_, kind, path, name, detail);
}

std::string xml_reader::path_of(std::uint32_t step) const {
  std::vector<const path_step*> way;
  for (std::uint32_t s = step; s != no_path && steps_[s].owner != no_path; s = steps_[s].owner) {
    way.push_back(&steps_[s]);
  }
  std::string path;
  for (auto it = way.rbegin(); it != way.rend(); ++it) {
    if (!path.empty()) path += '.';
    path += (*it)->field;
    if (!(*it)->in_slot) path += '[' + std::to_string((*it)->index) + ']';
  }
  return path;
}

void xml_reader::tell_unread_in_list(const element_frame& frame) {
  const packed_element& child = *frame.list_position;
  const std::string_view name = document_->name(child.name());
  // The writer's form of no reference is read as just that.
  if (name == no_reference_element && child.kind() == node_kind::leaf && child.count == 0) return;
  std::string path = path_of(current_step_);
  if (!path.empty()) path += '.';
  path += frame.list_name;
  tell(read_event_kind::unread_element, path, name);
}

void xml_reader::tell_unread_children(const packed_element* element) {
  if (element->kind() != node_kind::compound) return;
  const std::vector<bool>& looked = looked_at_[frames_.size() - 1];
  std::string path;
  bool path_made = false;
  for (std::uint32_t i = 0; i < element->count; ++i) {
    if (looked[i]) continue;
    if (!path_made) path = path_of(current_step_);
    path_made = true;
    tell(read_event_kind::unread_element, path, document_->name(element->children()[i].name()));
  }
}

// ---------------------------------------------------------------------------------------------

element_factory xml_reader::factory_of(const packed_element& element) {
  const std::uint32_t name = element.name();
  if (name == packed_element::no_name) return nullptr;
  // Each name is looked up in the registry once per document.
  if (!known_[name]) {
    factories_[name] = registry_.lookup(document_->name(name));
    known_[name] = true;
  }
  return factories_[name];
}

tavex_base* xml_reader::create_object(tavex_base* parent, const packed_element* element) {
  element_factory factory = factory_of(*element);
  if (factory == nullptr) return nullptr;

  element_frame frame;
  frame.node = element;
  frames_.push_back(frame);
  struct frame_pop {
    std::vector<element_frame>& frames;
    ~frame_pop() { frames.pop_back(); }
  } pop{frames_};
  if (unread_observer_ != nullptr) {
    if (looked_at_.size() < frames_.size()) looked_at_.resize(frames_.size());
    looked_at_[frames_.size() - 1].assign(element->count, false);
  }

  tavex_base* object = factory(parent, *this);
  // Every class ends its reading with clear_leaf; should one not, its leaf must not stay
  // selected for the parent, whose list walk would otherwise never end.
  if (unread_observer_ != nullptr) {
    if (leaf_ != nullptr) leave_leaf();
    if (object != nullptr) tell_unread_children(element);
  }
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
  // The table holds positions in object_ids_, one past them for none.
  const std::size_t none = object_ids_.size();
  std::vector<std::size_t> table(size, none);
  for (std::size_t i = 0; i < object_ids_.size(); ++i) {
    if (in_table(object_ids_[i].first)) table[static_cast<std::size_t>(object_ids_[i].first)] = i;
  }
  auto recorded = [&](std::int32_t ref) {
    return in_table(ref) ? table[static_cast<std::size_t>(ref)] : none;
  };
  // The checks' targets are gathered before any fix-up runs: once one has, every check
  // must run, and nothing may fail in between. Documents use one check or none.
  struct check_run {
    fixup_check check;
    std::vector<void*> targets;
    std::vector<std::size_t> fixups;  // the fix-up of each target
    std::unique_ptr<bool[]> undone;
  };
  std::vector<check_run> checks;
  for (std::size_t i = 0; i < fixups_.size(); ++i) {
    const fixup& f = fixups_[i];
    if (f.function == nullptr || f.check == nullptr) continue;
    auto entry = std::find_if(checks.begin(), checks.end(),
                              [&](const check_run& c) { return c.check == f.check; });
    if (entry == checks.end()) entry = checks.insert(checks.end(), check_run{f.check, {}, {}, {}});
    entry->targets.push_back(f.target);
    entry->fixups.push_back(i);
  }
  for (check_run& run : checks) run.undone = std::make_unique<bool[]>(run.targets.size());
  for (const fixup& f : fixups_) {
    if (f.function == nullptr) continue;
    const std::size_t at = recorded(f.ref_number);
    f.function(f.target, at != none ? object_ids_[at].second : nullptr);
  }
  std::exception_ptr failure;
  for (check_run& run : checks) {
    try {
      run.check(run.targets, std::span<bool>(run.undone.get(), run.targets.size()));
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (observer_ != nullptr && !failure) {
    for (const check_run& run : checks) {
      for (std::size_t t = 0; t < run.targets.size(); ++t) {
        if (!run.undone[t]) continue;
        const std::size_t i = run.fixups[t];
        const std::size_t at = recorded(fixups_[i].ref_number);
        tell(read_event_kind::dropped_reference, path_of(fixup_steps_[i].first),
             fixup_steps_[i].second, at != none ? path_of(object_steps_[at]) : std::string());
      }
    }
  }
  release_recorded();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tavex
