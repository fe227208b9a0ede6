#include "read_report.hpp"

#include "failure.hpp"
#include "frontend/object_path.hpp"
#include "frontend/path_finder.hpp"
#include "host_module.hpp"

namespace tavex::tool {

namespace {

using observe_function = void (*)(read_callback, void*);

observe_function observe_reading() {
  static const auto observe = reinterpret_cast<observe_function>(
      host_module::get().module().symbol(observe_reading_symbol));
  return observe;
}

void keep_event(void* context, const read_event* event) {
  auto& report = *static_cast<read_report*>(context);
  report.findings.push_back({event->kind, event->line, event->column, std::string(event->path),
                             std::string(event->name), std::string(event->detail)});
}

bool is_unread(read_event_kind kind) {
  return kind == read_event_kind::unread_element || kind == read_event_kind::unread_values ||
         kind == read_event_kind::unread_attribute;
}

// The first few places a message names; the rest are counted.
constexpr std::size_t places_named = 3;

}  // namespace

std::size_t read_report::unread_count() const {
  std::size_t count = 0;
  for (const read_finding& f : findings) count += is_unread(f.kind) ? 1 : 0;
  return count;
}

read_listening::read_listening(read_report& into) {
  // A module without the channel tells nothing; nothing is then found.
  if (observe_function observe = observe_reading()) observe(&keep_event, &into);
}

read_listening::~read_listening() {
  if (observe_function observe = observe_reading()) observe(nullptr, nullptr);
}

void find_dropped_sides(const vornel::Ref& root, read_report& report) {
  path_finder paths(root);
  for (const read_finding& f : report.findings) {
    if (f.kind != read_event_kind::dropped_reference) continue;
    try {
      path_target side = resolve_path(root, f.path);
      if (side.value.kind() != vornel::ValueKind::handle) continue;
      // The target by the names the other messages use, found while it is where it was.
      std::string target = "the root object";
      if (!f.detail.empty()) {
        path_target held = resolve_path(root, f.detail);
        target = f.detail;
        if (held.value.kind() == vornel::ValueKind::handle) {
          target = paths.path_of(held.value.as_handle(), path_style::names).value_or(f.detail);
        }
      }
      report.dropped.push_back({side.value.as_handle(), f.path, target});
    } catch (const std::exception&) {
      // A path the reader gave names what it read; should it not resolve, the side is
      // not found and not named.
    }
  }
}

std::string finding_place(const read_finding& f) {
  if (f.kind == read_event_kind::unread_attribute) {
    return "the attribute " + f.name + " of <" + f.detail + "> on line " + std::to_string(f.line);
  }
  if (f.kind == read_event_kind::unread_element) {
    return "<" + f.name + "> in " + (f.path.empty() ? std::string("the root object") : f.path);
  }
  return f.path.empty() ? f.name : f.path + "." + f.name;
}

void report_unread(const read_report& report, const std::string& input,
                   const std::string& written) {
  const std::size_t count = report.unread_count();
  if (count == 0) return;
  std::string named;
  std::size_t shown = 0;
  for (const read_finding& f : report.findings) {
    if (!is_unread(f.kind) || shown == places_named) continue;
    named += (shown++ == 0 ? "" : ", ") + finding_place(f);
    if (f.kind == read_event_kind::unread_values) {
      named += " (" + f.detail + (f.detail == "1" ? " more value)" : " more values)");
    }
  }
  if (count > shown) named += ", ...";
  print_warning(written + " no longer has " + count_text(count, "part", "parts") + " of " + input +
                " that the model does not read (elements, attributes, values): " + named +
                "; 'tavex check' names each");
}

}  // namespace tavex::tool
