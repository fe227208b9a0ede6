// Writing model objects: building the element tree, numbering shared objects and printing
// the document.
#include "xml/writer.hpp"

#include <cmath>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "core/tavex_base.hpp"

namespace tavex {

namespace {

std::string quoted(std::string_view name) {
  std::string text;
  text.reserve(name.size() + 2);
  text.push_back('"');
  text.append(name);
  text.push_back('"');
  return text;
}

const char* element_name_of(const tavex_base* object) {
  const char* name = object->element_name();
  return name != nullptr ? name : "";
}

// The scanner skips a DOCTYPE line only up to its line end, so a part holding one would
// leave the rest of the line to be read as content.
void check_doctype_part(const char* part, const char* what) {
  if (part != nullptr && std::strchr(part, '\n') != nullptr) {
    throw std::invalid_argument(std::string("DOCTYPE ") + what + " holds a line end");
  }
}

// Rough size of the printed text, so the document is built in one allocation as a rule.
constexpr std::size_t text_per_element = 8;
constexpr std::size_t text_per_level = 4;
constexpr std::size_t text_per_value = 12;

}  // namespace

// Frees the tree and the writer's tables when a document is done, also on an exception.
class xml_writer::document_scope {
 public:
  explicit document_scope(xml_writer& writer) : writer_(writer) { writer_.reset(); }
  document_scope(const document_scope&) = delete;
  document_scope& operator=(const document_scope&) = delete;
  ~document_scope() { writer_.reset(); }

 private:
  xml_writer& writer_;
};

xml_writer::~xml_writer() = default;

void xml_writer::reset() {
  open_elements_.clear();
  id_table_.clear();
  open_leaf_.reset();
  last_closed_ = nullptr;
  root_.reset();
  text_estimate_ = 0;
}

void xml_writer::require_no_open_leaf(const char* operation) const {
  if (open_leaf_ != nullptr) {
    throw std::logic_error(std::string(operation) + " while the leaf " + quoted(open_leaf_->name) +
                           " is open");
  }
}

void xml_writer::count_element(std::string_view name) {
  text_estimate_ += 2 * name.size() + text_per_element + text_per_level * open_elements_.size();
}

// ---------------------------------------------------------------------------------------------

void xml_writer::begin_leaf(std::string_view name) {
  require_no_open_leaf("begin_leaf");
  open_leaf_ = std::make_unique<xml_terminal_node>(std::string(name), 0);
  count_element(name);
}

void xml_writer::add_value(xml_data* value) {
  std::unique_ptr<xml_data> owned(value);
  if (open_leaf_ == nullptr) throw std::logic_error("add_value with no open leaf");
  if (value == nullptr) {
    // The value helpers give null only when memory ran out; a document missing the value
    // would be reported as written.
    throw std::bad_alloc();
  }
  if (value->kind() == 2) {
    // A NaN has no text form that reads back.
    const auto* real = dynamic_cast<const xml_real_data*>(value);
    if (real != nullptr && std::isnan(real->value)) {
      throw std::domain_error("cannot write NaN in element " + quoted(open_leaf_->name));
    }
  }
  open_leaf_->values.push_back(value);
  owned.release();
  text_estimate_ += text_per_value;
}

void xml_writer::end_leaf() {
  if (open_leaf_ == nullptr) throw std::logic_error("end_leaf with no open leaf");
  if (open_elements_.empty()) {
    throw std::logic_error("end_leaf of " + quoted(open_leaf_->name) +
                           " with no open compound element");
  }
  open_elements_.back()->children.push_back(open_leaf_.get());
  open_leaf_.release();
}

void xml_writer::begin_element(std::string_view name) {
  require_no_open_leaf("begin_element");
  attach_and_push(std::make_unique<xml_compound_node>(std::string(name), 0));
}

void xml_writer::end_element() {
  require_no_open_leaf("end_element");
  if (open_elements_.empty()) throw std::logic_error("end_element with no open element");
  last_closed_ = open_elements_.back();
  open_elements_.pop_back();
}

void xml_writer::attach_and_push(std::unique_ptr<xml_compound_node> element) {
  xml_compound_node* raw = element.get();
  count_element(raw->name);
  if (open_elements_.empty()) {
    // The one element without a parent: the root of the tree, which the writer owns.
    // A second one would have to free the first, and with it elements still referred to.
    if (root_ != nullptr) throw std::logic_error("a second top-level element " + quoted(raw->name));
    root_ = std::move(element);
  } else {
    open_elements_.back()->children.push_back(raw);
    element.release();
  }
  open_elements_.push_back(raw);
}

void xml_writer::write_object(const tavex_base* object) {
  if (object == nullptr) throw std::logic_error("write_object of a null object");
  require_no_open_leaf("write_object");
  const char* name = element_name_of(object);
  attach_and_push(std::make_unique<xml_compound_node>(name, 0));
  xml_compound_node* element = open_elements_.back();
  // Only an object held more than once can be referred to as well.
  if (object->refcount > 1) {
    id_entry& entry = id_table_[object];
    if (entry.definition == nullptr) entry.definition = element;
  }
  const std::size_t depth = open_elements_.size();
  object->write(*this);
  if (open_elements_.size() != depth || open_elements_.back() != element) {
    throw std::logic_error("the elements written by " + quoted(name) + " do not nest");
  }
  end_element();
}

void xml_writer::write_reference(const tavex_base* object) {
  require_no_open_leaf("write_reference");
  // A null reference is written as the base class's element, which no factory reads.
  const char* name = object != nullptr ? element_name_of(object) : "tavex_base";
  attach_and_push(std::make_unique<xml_compound_node>(name, 0));
  if (object != nullptr) id_table_[object].referrers.push_back(open_elements_.back());
  end_element();
}

// ---------------------------------------------------------------------------------------------

void xml_writer::number_shared_objects() {
  // In the order of the objects' addresses, as the table is ordered.
  std::int32_t counter = 0;
  for (auto& [object, entry] : id_table_) {
    if (entry.definition == nullptr || entry.referrers.empty()) continue;
    ++counter;
    entry.definition->ref_number = counter;
    for (xml_compound_node* referrer : entry.referrers) referrer->ref_number = counter;
  }
}

std::string xml_writer::document_text(const tavex_base* root, int indent, const char* doctype_name,
                                      const char* doctype_word, const char* doctype_literal) {
  if (root == nullptr) throw std::invalid_argument("no root object to write");
  if (doctype_name != nullptr) {
    check_doctype_part(doctype_name, "name");
    check_doctype_part(doctype_word, "word");
    check_doctype_part(doctype_literal, "literal");
  }

  document_scope scope(*this);
  write_object(root);
  if (root_ == nullptr || last_closed_ != root_.get() || !open_elements_.empty()) {
    throw std::logic_error("the document's elements do not nest");
  }
  number_shared_objects();

  constexpr std::string_view declaration = "<?xml version=\"1.0\"?>\n";
  std::string text;
  text.reserve(declaration.size() + text_estimate_ + 64);
  text.append(declaration);
  if (doctype_name != nullptr) {
    text.append("<!DOCTYPE ").append(doctype_name).push_back(' ');
    if (doctype_word != nullptr) text.append(doctype_word).push_back(' ');
    if (doctype_literal != nullptr) text.append("\"").append(doctype_literal).append("\" ");
    text.append(">\n");
  }
  root_->append_to(text, 0, indent);
  return text;
}

void xml_writer::write_document(std::ostream& out, const tavex_base* root, int indent,
                                const char* doctype_name, const char* doctype_word,
                                const char* doctype_literal) {
  const std::string text = document_text(root, indent, doctype_name, doctype_word, doctype_literal);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
}

}  // namespace tavex
