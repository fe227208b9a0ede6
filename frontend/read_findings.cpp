/*
 * Collects what the module reports while it reads a model, and remembers which joint sides a read
 * left unconnected. Listener objects register a callback for their lifetime, and the callback
 * sorts events into counters and findings. After a parse, the dropped references among the
 * findings are resolved to sides of the new model and noted in a list shared by the process under
 * a lock. A later query checks those notes against the model as it then stands.
 */
#include "read_findings.hpp"

#include <mutex>

#include "module_calls.hpp"
#include "module_link.hpp"
#include "object_path.hpp"
#include "path_finder.hpp"
#include "property.hpp"

namespace tavex::frontend {

namespace {

using observe_function = void (*)(read_callback, void*, read_event_kinds);
using observe_documents_function = void (*)(document_callback, void*);

// The symbol is cast to a function type the compiler cannot check, so observe_function must match
// the module's signature. Callers test the result for null and then do not listen.
observe_function observe_reading() {
  return reinterpret_cast<observe_function>(
      module_link::get().module().symbol(observe_reading_kinds_symbol));
}

observe_documents_function observe_documents() {
  return reinterpret_cast<observe_documents_function>(
      module_link::get().module().symbol(observe_documents_symbol));
}

// Comments, instructions and rounded reals are just counted, while the doctype line and line ends
// overwrite the value before. Findings copy the event's texts into strings of their own, so they
// do not depend on the event after the callback returns.
void keep_event(void* context, const read_event* event) {
  auto& into = *static_cast<read_findings*>(context);
  switch (event->kind) {
    case read_event_kind::comment:
      ++into.comments;
      return;
    case read_event_kind::instruction:
      ++into.instructions;
      return;
    case read_event_kind::real_rounded:
      ++into.rounded;
      return;
    case read_event_kind::doctype_line:
      into.doctype_line = std::string(event->detail);
      return;
    case read_event_kind::line_ends:
      into.ends = event->detail == "\r\n" ? line_end_form::crlf : line_end_form::lf;
      return;
    default:
      break;
  }
  // Unread events are counted even past the limit, but kept just up to it: with unread_kept at 2,
  // the third raises the count to 3 and is not stored. Other kinds skip the limit, because
  // is_unread is tested first.
  if (is_unread(event->kind) && into.unread++ >= into.unread_kept) return;
  into.findings.push_back({event->kind, event->line, event->column, std::string(event->path),
                           std::string(event->name), std::string(event->detail)});
}

const void* object_of(const vornel::Ref& handle) {
  return handle ? handle.get()->getObject() : nullptr;
}

// The sides each parsed model's read left unconnected, by the model object of its root. An
// entry names objects by address only, and is used only while the root at that address has
// the very side at the path noted, so a model gone (and its addresses taken again) is never
// confused with the one noted.
struct noted_side {
  const void* root;
  const void* side;
  std::string path;
  std::string target;
};
std::mutex noted_lock;
// Callers hold noted_lock while they use the list. It is allocated once and not destroyed, so code
// running at process exit can still reach it.
std::vector<noted_side>& noted() {
  static auto* sides = new std::vector<noted_side>;
  return *sides;
}

}  // namespace

bool is_unread(read_event_kind kind) {
  return kind == read_event_kind::unread_element || kind == read_event_kind::unread_values ||
         kind == read_event_kind::unread_attribute;
}

// The module is given the address of into, so the findings must outlive this listener.
read_listening::read_listening(read_findings& into) {
  if (observe_function observe = observe_reading()) observe(&keep_event, &into, into.kinds);
}

read_listening::~read_listening() {
  if (observe_function observe = observe_reading()) observe(nullptr, nullptr, 0);
}

document_listening::document_listening(std::function<void(const packed_document&)> take)
    : take_(std::move(take)) {
  // The module is given this object's address, so the object must stay in place while it listens.
  if (observe_documents_function observe = observe_documents()) observe(&hand, this);
}

document_listening::~document_listening() {
  if (observe_documents_function observe = observe_documents()) observe(nullptr, nullptr);
}

void document_listening::hand(void* context, const packed_document* document) {
  auto& self = *static_cast<document_listening*>(context);
  // Set before take_ runs, so a document counts as handed over even when taking it throws.
  self.handed_ = true;
  // Nothing may pass back through the module.
  try {
    self.take_(*document);
  } catch (...) {
    self.failure_ = std::current_exception();
  }
}

// Meant for after the module has returned, when an exception can travel to the caller again. The
// failure is not cleared, so a second call throws it once more; if several documents failed, it is
// the last failure.
void document_listening::rethrow() const {
  if (failure_) std::rethrow_exception(failure_);
}

// Each finding's path is resolved to a side in the finished model, and findings that do not lead
// to an object are passed over. An empty detail stands for the root as target; otherwise the
// target is shown by its names path, or by the reader's own path if none is found. The side's path
// stays as the reader gave it, so it can be resolved again later.
std::vector<dropped_connection> dropped_connections(const vornel::Ref& root,
                                                    const std::vector<read_finding>& findings) {
  std::vector<dropped_connection> dropped;
  path_finder paths(root);
  for (const read_finding& f : findings) {
    if (f.kind != read_event_kind::dropped_reference) continue;
    try {
      const path_target side = resolve_path(root, f.path);
      if (side.value.kind() != vornel::ValueKind::handle) continue;
      std::string target = "the root object";
      if (!f.detail.empty()) {
        const path_target held = resolve_path(root, f.detail);
        target = f.detail;
        if (held.value.kind() == vornel::ValueKind::handle) {
          target = paths.path_of(held.value.as_handle(), path_style::names).value_or(f.detail);
        }
      }
      dropped.push_back({side.value.as_handle(), f.path, std::move(target)});
    } catch (const std::exception&) {
      // A path the reader gave names what it read; one that does not resolve names no side.
    }
  }
  return dropped;
}

vornel::Ref parse_model(const std::string& path) {
  // Only the connections undone are wanted here.
  read_findings found(0, kind_bit(read_event_kind::dropped_reference));
  vornel::Ref root;
  {
    // The inner block ends the listening before any path is resolved, and found is declared
    // outside it so that it outlives the listener.
    const read_listening listening(found);
    root = parse_file(path);
  }
  if (!root) return root;
  const std::vector<dropped_connection> dropped = dropped_connections(root, found.findings);
  if (dropped.empty()) return root;
  const std::lock_guard<std::mutex> hold(noted_lock);
  for (const dropped_connection& d : dropped) {
    noted().push_back({object_of(root), object_of(d.side), d.path, d.target});
  }
  return root;
}

std::vector<unconnected_side> sides_read_unconnected(const vornel::Ref& root) {
  // The notes for this root are copied under the lock, so paths are resolved and properties read
  // without holding up other threads.
  std::vector<noted_side> mine;
  {
    const std::lock_guard<std::mutex> hold(noted_lock);
    for (const noted_side& n : noted()) {
      if (n.root == object_of(root)) mine.push_back(n);
    }
  }
  std::vector<unconnected_side> unconnected;
  if (mine.empty()) return unconnected;
  path_finder paths(root);
  for (const noted_side& n : mine) {
    // A path that no longer resolves means the side is gone from there; the catch is inside the
    // loop, so the remaining notes are still checked.
    try {
      const path_target at = resolve_path(root, n.path);
      if (at.value.kind() != vornel::ValueKind::handle) continue;
      const vornel::Ref& side = at.value.as_handle();
      // Moved, taken out, or connected again since: nothing to say.
      if (object_of(side) != n.side || connection_of(side)) continue;
      // The path is worked out afresh by names for display, with the noted path as the fallback.
      unconnected.push_back({paths.path_of(side, path_style::names).value_or(n.path), n.target});
    } catch (const std::exception&) {
    }
  }
  return unconnected;
}

}  // namespace tavex::frontend
