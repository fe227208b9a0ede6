// The parser: a direct-coded shift-reduce parser for the document grammar that builds the
// element tree bottom-up as its rules are reduced.
//
// Grammar (LALR(1), free of conflicts; the rule numbers are used in the comments below):
//    1 document         : element
//    2 element          : leaf_element
//    3 element          : compound_element
//    4 element_list     : element
//    5 element_list     : element_list element
//    6 leaf_element     : start_tag value_list end_tag
//    7 leaf_element     : start_tag end_tag
//    8 compound_element : start_tag element_list end_tag
//    9 start_tag        : TAG_OPEN NAME '>'
//   10 start_tag        : TAG_OPEN NAME attribute_list '>'
//   11 attribute_list   : attribute
//   12 attribute_list   : attribute_list attribute
//   13 attribute        : NAME '=' STRING
//   14 end_tag          : END_TAG_OPEN NAME '>'
//   15 value_list       : value
//   16 value_list       : value_list ',' value
//   17 value            : VALUE
//   18 value            : '-' VALUE
//   19 value            : STRING
//
// The code walks the LR automaton's states directly: each place that reads a token is one
// state that shifts, each reduction is where a rule's right side is complete. The automaton's
// stack is not built, only counted: every shift adds an entry and every reduction replaces
// its right side by one entry, so the count is exactly the depth of the automaton's stack.
// A shift that would make it 10000 ends the parse, as a stack of at most 10000 entries
// would. Each open element holds one entry for its start tag and, once it has a child, one
// for its element list; a chain of 9994 nested elements around one value reaches 9999.
//
// What the rules pass upward lives in three stacks of the parser instead of records and
// arrays allocated per rule: the open start tags (name and ref number), the values of the
// one value list that can be open at a time, and the children of all open element lists,
// each list marked by where it begins. An element takes its values or children in one
// allocation of the right size. Token values are made when a token is shifted, and only
// where they are kept: an end tag's name and attribute values other than a ref number are
// never copied. A failed parse frees whatever those stacks still hold.
#include "xml/parser.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "xml/scanner.hpp"

namespace tavex {

namespace {

// A shift that would fill the automaton's stack to this many entries ends the parse.
constexpr std::size_t stack_limit = 10000;

// Why a parse ended without a tree; the diagnostic is written where it happens.
struct parse_failed {};

// A token text for a message: quoted, escaped, and cut short when long.
std::string quoted(std::string_view text) {
  constexpr std::size_t most = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < most; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out.append("\\n");
    } else if (c < 0x20 || c == 0x7f) {
      static constexpr char hex[] = "0123456789abcdef";
      out.append("\\x");
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  if (text.size() > most) out.append("...");
  out.push_back('"');
  return out;
}

// A start tag whose element is not finished yet.
struct open_tag {
  std::string name;
  std::int32_t ref_number = 0;
  bool has_ref = false;         // the first "ref" attribute has been seen
  bool has_children = false;    // an element_list entry stands above the start tag
  std::size_t first_child = 0;  // where its children begin in children_
};

class parser {
 public:
  parser(std::istream& in, const parse_limits& limits, parse_diagnostic* diagnostic)
      : scanner_(&in, limits.token_buffer, limits.initial_buffer), diagnostic_(diagnostic) {}
  ~parser();
  parser(const parser&) = delete;
  parser& operator=(const parser&) = delete;

  // The root element, or throws parse_failed with the diagnostic filled.
  xml_node* run();

 private:
  // The look-ahead token, read only when a state needs it to decide.
  int peek() {
    if (!has_lookahead_) {
      lookahead_ = scanner_.scan_token();
      if (lookahead_ == SCANNER_FAILED) fail(scanner_.error_message());
      has_lookahead_ = true;
    }
    return lookahead_;
  }
  void shift();
  void reduce(std::size_t length) { depth_ -= length - 1; }
  [[noreturn]] void reject();
  [[noreturn]] void fail(std::string message);

  void start_tag();
  xml_node* leaf_without_values();
  xml_node* leaf_with_values();
  void value();
  void end_tag();
  template <class Node, class Item>
  Node* finish_element(std::vector<Item*>& items, std::size_t first);

  scanner scanner_;
  parse_diagnostic* diagnostic_;
  std::size_t depth_ = 1;  // entries of the automaton's stack; its first state is there
  int lookahead_ = 0;
  bool has_lookahead_ = false;
  std::vector<open_tag> tags_;
  std::vector<xml_data*> values_;    // of the open value list
  std::vector<xml_node*> children_;  // of all open element lists, innermost last
};

parser::~parser() {
  for (xml_data* v : values_) delete v;
  for (xml_node* n : children_) delete n;
}

void parser::shift() {
  if (depth_ + 1 >= stack_limit) {
    fail("elements nested too deeply: the parser stack holds at most 9999 entries");
  }
  ++depth_;
  has_lookahead_ = false;
}

void parser::reject() {
  const std::string_view text = scanner_.text();
  switch (lookahead_) {
    case END_OF_INPUT:
      fail("unexpected end of input");
    case TAG_OPEN:
      fail("unexpected \"<\"");
    case END_TAG_OPEN:
      fail("unexpected \"</\"");
    case NAME:
      fail("unexpected NAME " + quoted(text));
    case VALUE:
      fail("unexpected VALUE " + quoted(text));
    case STRING:
      fail("unexpected STRING " + quoted(text.substr(1, text.size() - 2)));
    default:
      fail("unexpected \"" + std::string(1, static_cast<char>(lookahead_)) + "\"");
  }
}

void parser::fail(std::string message) {
  if (diagnostic_) {
    constexpr std::int64_t most = std::numeric_limits<int>::max();
    diagnostic_->line = static_cast<int>(std::min(scanner_.line(), most));
    diagnostic_->column = static_cast<int>(std::min(scanner_.column(), most));
    diagnostic_->message = std::move(message);
  }
  throw parse_failed{};
}

xml_node* parser::run() {
  for (;;) {
    // An element begins: TAG_OPEN NAME attributes '>' (rules 9 to 13).
    start_tag();
    // After a start tag: a child element, an end tag, or the first value.
    const int next = peek();
    if (next == TAG_OPEN) continue;
    xml_node* done = next == END_TAG_OPEN ? leaf_without_values() : leaf_with_values();
    // Finished elements go into the enclosing element's list (rules 2 to 5) until one
    // closes a compound element (rule 8); the outermost is the document (rule 1).
    for (;;) {
      std::unique_ptr<xml_node> element(done);
      if (tags_.empty()) {
        if (peek() != END_OF_INPUT) reject();
        return element.release();
      }
      open_tag& parent = tags_.back();
      if (!parent.has_children) {
        parent.has_children = true;
        parent.first_child = children_.size();
      } else {
        reduce(2);  // rule 5
      }
      children_.push_back(element.get());
      element.release();
      const int after = peek();
      if (after == TAG_OPEN) break;
      if (after != END_TAG_OPEN) reject();
      end_tag();
      reduce(3);  // rule 8
      done = finish_element<xml_compound_node>(children_, parent.first_child);
    }
  }
}

void parser::start_tag() {
  if (peek() != TAG_OPEN) reject();
  shift();
  // A plain start tag, name and '>' in one step: two shifts, and rule 9 takes the three
  // entries.
  std::string_view plain;
  if (depth_ + 2 < stack_limit && scanner_.take_name_and_close(plain)) {
    tags_.push_back({std::string(plain)});
    return;  // depth_ + 2 - 2
  }
  if (peek() != NAME) reject();
  tags_.push_back({std::string(scanner_.text())});
  shift();
  if (peek() == NAME) {
    bool first = true;
    do {
      const bool is_ref = scanner_.text() == "ref";
      shift();
      if (peek() != '=') reject();
      shift();
      if (peek() != STRING) reject();
      open_tag& tag = tags_.back();
      if (is_ref && !tag.has_ref) {
        const std::string_view text = scanner_.text();
        tag.ref_number = ref_number_of(text.substr(1, text.size() - 2));
        tag.has_ref = true;
      }
      shift();
      reduce(3);              // rule 13
      if (!first) reduce(2);  // rule 12 (rule 11 replaces one entry by one)
      first = false;
    } while (peek() == NAME);
    if (lookahead_ != '>') reject();
    shift();
    reduce(4);  // rule 10
    return;
  }
  if (lookahead_ != '>') reject();
  shift();
  reduce(3);  // rule 9
}

xml_node* parser::leaf_without_values() {
  end_tag();
  reduce(2);  // rule 7
  return finish_element<xml_terminal_node>(values_, values_.size());
}

xml_node* parser::leaf_with_values() {
  value();  // rule 15 replaces one entry by one
  while (peek() == ',') {
    shift();
    value();
    reduce(3);  // rule 16
  }
  if (lookahead_ != END_TAG_OPEN) reject();
  end_tag();
  reduce(3);  // rule 6
  return finish_element<xml_terminal_node>(values_, 0);
}

// A value (rules 17 to 19) appended to the open value list.
void parser::value() {
  const int next = peek();
  if (next == '-') {
    shift();
    if (peek() != VALUE) reject();
  } else if (next != VALUE && next != STRING) {
    reject();
  }
  shift();
  std::unique_ptr<xml_data> made(scanner_.make_value());
  if (next == '-') {
    reduce(2);  // rule 18
    made->negate();
  }
  values_.push_back(made.get());
  made.release();
}

void parser::end_tag() {
  shift();  // END_TAG_OPEN, already seen
  // Name and '>' in one step, most often the start tag's name again: two shifts, and rule
  // 14 takes the three entries.
  std::string_view name;
  if (depth_ + 2 < stack_limit && (scanner_.take_known_name_and_close(tags_.back().name) ||
                                   scanner_.take_name_and_close(name))) {
    return;
  }
  if (peek() != NAME) reject();
  shift();
  if (peek() != '>') reject();
  shift();
  reduce(3);  // rule 14
}

// Builds the innermost open element from its start tag and the items from `first` on.
template <class Node, class Item>
Node* parser::finish_element(std::vector<Item*>& items, std::size_t first) {
  using difference = typename std::vector<Item*>::difference_type;
  std::vector<Item*> taken(items.begin() + static_cast<difference>(first), items.end());
  open_tag& tag = tags_.back();
  auto* node = new Node(std::move(tag.name), tag.ref_number);
  if constexpr (std::is_same_v<Node, xml_terminal_node>) {
    node->values.swap(taken);
  } else {
    node->children.swap(taken);
  }
  items.resize(first);
  tags_.pop_back();
  return node;
}

}  // namespace

xml_node* parse_document(std::istream& in, parse_diagnostic* diagnostic) {
  return parse_document(in, diagnostic, parse_limits{});
}

xml_node* parse_document(std::istream& in, parse_diagnostic* diagnostic,
                         const parse_limits& limits) {
  try {
    // The tree's elements and values go into one arena, which the tree's deletion frees.
    arena_scope arena;
    parser p(in, limits, diagnostic);
    return p.run();
  } catch (const parse_failed&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // The parser's destructor has freed everything it built.
  if (diagnostic) {
    *diagnostic = parse_diagnostic{};
    diagnostic->message = "out of memory";
  }
  return nullptr;
}

}  // namespace tavex
