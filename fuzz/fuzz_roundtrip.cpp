// Whatever the reader makes of some bytes, the writer must write it so that the reader reads
// the same thing back: bytes -> objects -> text -> objects -> text, and the two texts are the
// same document (ref numbering aside, a negative zero taken as zero). A second read that
// fails, or a text that changes, aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "base/object_memory.hpp"
#include "base/tavex_base.hpp"
#include "model/class_table.hpp"
#include "support/document_compare.hpp"
#include "support/document_text.hpp"
#include "support/measure_nesting.hpp"
#include "xml/module_error.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace {

struct releaser {
  void operator()(tavex::tavex_base* object) const { tavex::tavex_base::release(object); }
};
using object_ptr = std::unique_ptr<tavex::tavex_base, releaser>;

const tavex::element_factory_registry& registry() {
  static const auto* r = [] {
    auto* made = new tavex::element_factory_registry;
    tavex::register_model_factories(*made);
    return made;
  }();
  return *r;
}

// The root of a document, or null when the reader refuses it: the parser rejects it, or
// its objects nest deeper than the model reads.
object_ptr read(std::string_view text) {
  std::istringstream in{std::string(text)};
  // Laid out in the order of the document, as the module's parse lays them out.
  const tavex::object_reading_scope objects;
  tavex::xml_reader reader(registry());
  try {
    return object_ptr(reader.read_document(in));
  } catch (const tavex::module_error&) {
    return nullptr;
  }
}

std::string write(const tavex::tavex_base* root) {
  return tavex_test::document_text(root);
}

// The same document streamed, as emit writes it, in small parts.
std::string stream(const tavex::tavex_base* root, std::size_t part_size) {
  tavex::xml_writer writer;
  writer.number_document(root, 2, nullptr, nullptr, nullptr);
  std::string text;
  writer.stream_document(
      [&](std::string_view part) {
        text.append(part);
        return 0;
      },
      part_size);
  return text;
}

[[noreturn]] void finding(const char* what, std::string_view first, std::string_view second) {
  std::fprintf(stderr, "round trip: %s\n", what);
  const std::size_t at = tavex_test::first_difference(first, second);
  const std::string a = tavex_test::comparable(first), b = tavex_test::comparable(second);
  const std::size_t from = at > 200 ? at - 200 : 0;
  std::fprintf(stderr, "first text near byte %zu:\n%s\n---\nsecond text:\n%s\n", at,
               a.substr(from, 400).c_str(), b.substr(from, 400).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::int64_t objects_before = tavex::live_object_count();
  std::string first_text;
  {
    object_ptr first = read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!first) return 0;
    first_text = write(first.get());
    const std::string streamed = stream(first.get(), 1 + (size > 0 ? data[0] % 61 : 0));
    if (streamed != first_text) finding("the streamed text differs", first_text, streamed);
  }
  if (tavex::live_object_count() != objects_before) {
    std::fprintf(stderr, "round trip: the first document left objects alive\n");
    std::abort();
  }

  // A document whose written form nests deeper than the parser's stack is refused by emit
  // before it is written; such a text is not expected to read back.
  const tavex_test::document_nesting nesting = tavex_test::measure_nesting(first_text);
  const bool readable = nesting.stack_need <= tavex::parser_stack::entries;

  std::string second_text;
  {
    object_ptr second = read(first_text);
    if (!second) {
      if (!readable) return 0;
      finding("the written text does not read back", first_text, "");
    }
    if (!readable) finding("emit would refuse a text that reads back", first_text, "");
    second_text = write(second.get());
  }
  if (tavex::live_object_count() != objects_before) {
    std::fprintf(stderr, "round trip: the second document left objects alive\n");
    std::abort();
  }
  if (!tavex_test::same_document(first_text, second_text)) {
    finding("the text changed on the second round", first_text, second_text);
  }
  return 0;
}
