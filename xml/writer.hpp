// Writes model objects into an element tree, numbers shared objects, prints the document.
#pragma once

#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xml/node.hpp"

namespace tavex {

class tavex_base;

class xml_writer {
 public:
  xml_writer() = default;
  xml_writer(const xml_writer&) = delete;
  xml_writer& operator=(const xml_writer&) = delete;
  ~xml_writer();

  // Element building, for the model objects' write operations. Misuse of the calling
  // order throws std::logic_error; a NaN value throws std::domain_error naming the element.
  void begin_leaf(std::string_view name);
  void add_value(xml_data* value);  // takes ownership, also when it throws
  void end_leaf();
  void begin_element(std::string_view name);
  void end_element();
  void write_object(const tavex_base* object);
  void write_reference(const tavex_base* object);

  // Writes the whole document. The text is built completely before the first byte goes to
  // the stream, so a failure writes nothing. Doctype parts may be null.
  void write_document(std::ostream& out, const tavex_base* root, int indent,
                      const char* doctype_name, const char* doctype_word,
                      const char* doctype_literal);
  // The same document as text.
  std::string document_text(const tavex_base* root, int indent, const char* doctype_name,
                            const char* doctype_word, const char* doctype_literal);

  struct id_entry {
    std::vector<xml_compound_node*> referrers;
    xml_compound_node* definition = nullptr;
  };

 private:
  class document_scope;

  void reset();
  void require_no_open_leaf(const char* operation) const;
  void count_element(std::string_view name);
  // Attaches the element below the innermost open one (or makes it the root) and opens it.
  void attach_and_push(std::unique_ptr<xml_compound_node> element);
  void number_shared_objects();

  xml_compound_node* last_closed_ = nullptr;
  std::deque<xml_compound_node*> open_elements_;
  std::map<const tavex_base*, id_entry> id_table_;
  std::unique_ptr<xml_terminal_node> open_leaf_;
  std::unique_ptr<xml_compound_node> root_;  // owns the tree being built
  std::size_t text_estimate_ = 0;            // bytes the printed tree will roughly take
};

}  // namespace tavex
