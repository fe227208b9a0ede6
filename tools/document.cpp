#include "document.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "connection_check.hpp"
#include "document_lint.hpp"
#include "failure.hpp"
#include "host_module.hpp"
#include "parse_error.hpp"

namespace tavex::tool {

using vornel::Value;

vornel::Ref read_document_or_null(const input_file& input) {
  const host_module& module = host_module::get();
  try {
    Value root = vornel::invoke(module.xml(), "parse", {Value::from_text(input.path())});
    return root.empty() ? vornel::Ref() : root.as_handle();
  } catch (const vornel::Error& e) {
    // The module names the file by the name it was given to read, the descriptor's.
    std::string message = e.what();
    for (std::size_t at = 0; (at = message.find(input.path(), at)) != std::string::npos;) {
      message.replace(at, input.path().size(), input.shown_name());
      at += input.shown_name().size();
    }
    throw failure(message);
  }
}

namespace {

// Why the reader makes no object of a file: the parser's first error with its place, or
// what the element tree shows; the reader's refusal of what the tree allows otherwise.
std::string reading_problem(const input_file& input) {
  const std::string shown = input.shown_name();
  try {
    const std::string text = input.text();
    std::unique_ptr<xml_node> tree;
    if (auto error = parse_text(text, &tree)) {
      std::string place = shown;
      if (error->at.line != 0) {
        place += ":" + std::to_string(error->at.line) + ":" + std::to_string(error->at.column);
      }
      return place + ": " + error->message;
    }
    if (auto problem = root_problem(*tree, host_module::get().package())) {
      return shown + ": " + *problem;
    }
  } catch (const failure& e) {
    return e.what();
  }
  return shown + ": not a model document the reader accepts";
}

}  // namespace

vornel::Ref read_document(const input_file& input) {
  vornel::Ref root = read_document_or_null(input);
  if (!root) {
    throw failure(reading_problem(input) + " ('tavex check " +
                  (input.shown_name() == "<stdin>" ? std::string("-") : input.shown_name()) +
                  "' tells more)");
  }
  return root;
}

namespace {

void emit(const vornel::Ref& root, const std::string& path, const std::optional<doctype>& line) {
  std::vector<Value> args{Value::from_handle(root), Value::from_text(path)};
  if (line) {
    args.push_back(Value::from_text(line->name));
    args.push_back(Value::from_text(line->word));
    args.push_back(Value::from_text(line->literal));
  }
  try {
    vornel::invoke(host_module::get().xml(), "emit", args);
  } catch (const vornel::Error& e) {
    throw failure(e.what());
  }
}

}  // namespace

void write_document(const vornel::Ref& root, const std::string& output,
                    const write_options& options) {
  check_connections(root, options.before, options.force, output);
  const std::optional<doctype>& line = options.line;
  if (output != "-") {
    emit(root, output, line);
    return;
  }
  // The module writes files by name; standard output gets a copy of the finished file, so
  // that a document refused half-way leaves nothing behind on it.
  temp_file spool = temp_file::in_temp_folder();
  spool.close();
  emit(root, spool.path(), line);
  copy_to_output(spool.path());
}

std::string element_text(const vornel::Ref& object) {
  temp_file spool = temp_file::in_temp_folder();
  spool.close();
  emit(object, spool.path(), std::nullopt);
  std::ifstream in(spool.path(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string all = text.str();
#ifdef _WIN32
  // The module wrote CRLF line ends; the text is written on in text mode, which adds them.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] != '\r' || i + 1 == all.size() || all[i + 1] != '\n') all[kept++] = all[i];
  }
  all.resize(kept);
#endif
  // The first line is the XML declaration; the element follows.
  const std::size_t line_end = all.find('\n');
  return line_end == std::string::npos ? all : all.substr(line_end + 1);
}

}  // namespace tavex::tool
