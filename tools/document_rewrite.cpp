#include "tools/document_rewrite.hpp"

#include <cmath>
#include <vector>

#include "frontend/doctype_line.hpp"
#include "frontend/object_walk.hpp"
#include "frontend/property.hpp"
#include "tools/failure.hpp"
#include "tools/value_text.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// The DOCTYPE line of the text read, in the writer's form, if that form holds it.
std::optional<doctype> doctype_read(const read_findings& found) {
  if (!found.doctype_line) return std::nullopt;
  return frontend::doctype_line_parts(*found.doctype_line);
}

// Says on standard error, once, what of the input's text the document written to output
// does not have: its comments and processing instructions (a count), and its DOCTYPE line
// when that was not written.
void report_lost_markup(const read_findings& found, const input_file& input,
                        const std::string& written, bool doctype_written) {
  if (found.doctype_line && !doctype_written) {
    print_warning(written + " does not have the DOCTYPE line of " + input.shown_name() + ", " +
                  *found.doctype_line +
                  ": the writer writes one only as <!DOCTYPE NAME WORD \"LITERAL\" >");
  }
  if (found.comments == 0 && found.instructions == 0) return;
  std::string lost;
  if (found.comments != 0) lost = count_text(found.comments, "comment", "comments");
  if (found.instructions != 0) {
    lost += (lost.empty() ? "" : " and ") +
            count_text(found.instructions, "processing instruction", "processing instructions");
  }
  print_warning(written + " no longer has the " + lost + " of " + input.shown_name() +
                ": the writer keeps none");
}

// The reals of the objects below root that the file's six digits do not hold exactly: an
// edit may have changed any of those read.
std::size_t rounded_reals(const Ref& root) {
  std::size_t count = 0;
  walk_owned(root, [&](const Ref& object) {
    for (const property_info& property : properties_of(object.class_of())) {
      if (property.kind != field_kind::real && property.kind != field_kind::reals) {
        continue;
      }
      const Value value = vornel::get(object, property.name);
      if (value.kind() != ValueKind::matrix) continue;
      for (double number : value.as_matrix().real) {
        count += !std::isnan(number) && !file_keeps(number) ? 1 : 0;
      }
    }
  });
  return count;
}

}  // namespace

read_report rewrite_reading() {
  // Sides left unconnected are refused whether warnings are shown or not.
  read_event_kinds kinds = kind_bit(read_event_kind::dropped_reference) | text_form;
  if (warnings_shown()) kinds |= model_findings | text_losses;
  return read_report(unread_places_named, kinds);
}

void rewrite_document(const Ref& root, const input_file& input, const std::string& output,
                      write_options options) {
  static const read_report nothing_read(0, 0);
  const read_findings& found = (options.read != nullptr ? *options.read : nothing_read).found;
  if (!options.line) options.line = doctype_read(found);
  // The file written ends its lines as the one read does, whatever the system's own.
  if (found.ends) options.ends = *found.ends;
  write_document(root, output, options);
  const std::string written = output == "-" ? "the document written" : output;
  report_lost_markup(found, input, written, options.line.has_value());
  if (options.read != nullptr) report_unread(*options.read, input.shown_name(), written);
#if !defined(__SANITIZE_ADDRESS__)
  // Never destroyed, like the modules the objects' code is in. (The leak checker cannot see
  // the objects in the module's object memory, nor so what they hold: there the model is
  // freed as usual.)
  static auto* left = new std::vector<Ref>;
  left->push_back(root);
#endif
}

void write_edited(const Ref& root, const input_file& input, const std::string& output, bool force,
                  const connection_record* before, const read_report& read) {
  const std::size_t rounded = warnings_shown() ? rounded_reals(root) : 0;
  write_options options;
  options.force = force;
  options.before = before;
  options.read = &read;
  rewrite_document(root, input, output, options);
  report_rounded(rounded);
}

void report_rounded(std::size_t count) {
  if (count == 0) return;
  print_warning("the written file holds " + std::to_string(count) +
                (count == 1 ? " real" : " reals") + " rounded to six significant digits");
}

}  // namespace tavex::tool
