// A document's whole text, as the writer hands it to a file: numbered in its first walk over
// the objects, streamed in its second, the parts joined.
#pragma once

#include <string>
#include <string_view>

#include "xml/writer.hpp"

namespace tavex_test {

inline std::string document_text(tavex::xml_writer& writer, const tavex::tavex_base* root,
                                 int indent = 2, const char* doctype_name = nullptr,
                                 const char* doctype_word = nullptr,
                                 const char* doctype_literal = nullptr) {
  writer.number_document(root, indent, doctype_name, doctype_word, doctype_literal);
  std::string text;
  writer.stream_document([&](std::string_view part) {
    text.append(part);
    return 0;
  });
  return text;
}

inline std::string document_text(const tavex::tavex_base* root, int indent = 2,
                                 const char* doctype_name = nullptr,
                                 const char* doctype_word = nullptr,
                                 const char* doctype_literal = nullptr) {
  tavex::xml_writer writer;
  return document_text(writer, root, indent, doctype_name, doctype_word, doctype_literal);
}

}  // namespace tavex_test
