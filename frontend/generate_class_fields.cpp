// Writes the model classes' field descriptions as C++ data for the front ends: a build step, run
// once per build, so that they know each class's fields (stored or kept for the host,
// owned or referred to) without linking the model itself. Usage: generate_class_fields OUT.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "model/model_schema.hpp"

namespace {

// The enumerators of field_kind, in their order, as the data spells them.
constexpr const char* kind_names[] = {"text", "real", "reals", "object", "list", "reference"};
static_assert(std::size(kind_names) == static_cast<std::size_t>(tavex::field_kind::reference) + 1);

const char* kind_name(tavex::field_kind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < std::size(kind_names) ? kind_names[index] : nullptr;
}

// A C++ string literal of a name; names are plain words, but the literal stays valid for any.
std::string literal(const char* text) {
  if (text == nullptr) return "nullptr";
  std::string out = "\"";
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '"' || *c == '\\') out += '\\';
    out += *c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: generate_class_fields OUT\n");
    return 2;
  }
  const auto classes = tavex::model_schema();
  std::string text =
      "// The model classes' fields, written at build time from their field tables.\n";
  for (const tavex::class_schema& cls : classes) {
    if (cls.fields.empty()) continue;
    text += "constexpr field_info " + std::string(cls.name) + "_fields[] = {\n";
    for (const tavex::field_info& field : cls.fields) {
      const char* kind = kind_name(field.kind);
      if (kind == nullptr) {
        std::fprintf(stderr, "generate_class_fields: %s.%s has a kind unknown here\n", cls.name,
                     field.name);
        return 1;
      }
      text += "    {" + literal(field.name) + ", field_kind::" + kind + ", " +
              std::to_string(field.count) + ", " + literal(field.class_name) + ", " +
              (field.stored ? "true" : "false") + "},\n";
    }
    text += "};\n";
  }
  text += "constexpr class_schema model_classes[] = {\n";
  for (const tavex::class_schema& cls : classes) {
    text += "    {" + literal(cls.name) + ", " + literal(cls.superclass) + ", " +
            (cls.fields.empty() ? std::string("{}") : std::string(cls.name) + "_fields") + "},\n";
  }
  text +=
      "};\nconstexpr const char* model_base_class = " + literal(tavex::model_base_class()) + ";\n";
  // Written whole or not at all: a build that stops midway leaves no half a table behind.
  const std::string out = argv[1];
  const std::string temporary = out + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << text;
    file.flush();
    if (!file) {
      std::fprintf(stderr, "generate_class_fields: cannot write %s\n", temporary.c_str());
      std::remove(temporary.c_str());
      return 1;
    }
  }
  std::remove(out.c_str());  // Windows renames over no existing file
  if (std::rename(temporary.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "generate_class_fields: cannot write %s\n", out.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
