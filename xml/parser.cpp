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
// What the rules pass upward lives in the stacks of a builder instead of records and arrays
// allocated per rule; one builder makes element trees, another packed documents for the
// reader. Token values are made when a token is shifted, and only where they are kept: an
// end tag's name and attribute values other than a ref number are never copied.
#include "xml/parser.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "xml/module_error.hpp"
#include "xml/packed_document.hpp"
#include "xml/scanner.hpp"

namespace tavex {

namespace {

// A shift that would fill the automaton's stack to this many entries ends the parse.
constexpr std::size_t stack_limit = parser_stack::entries + 1;

// The most bytes of a token a message shows: a token may run to megabytes.
constexpr std::size_t token_shown = 40;

// Why a parse ended without a tree; the diagnostic is written where it happens.
struct parse_failed {};

// Builds an element tree: the open start tags (name and ref number), the values of the one
// value list that can be open at a time, and the children of all open element lists, each
// list marked by where it begins. An element takes its values or children in one allocation
// of the right size. Whatever is left when a parse fails is freed.
class tree_builder {
 public:
  using result = xml_node*;

  tree_builder() = default;
  tree_builder(const tree_builder&) = delete;
  tree_builder& operator=(const tree_builder&) = delete;
  ~tree_builder() {
    for (xml_data* v : values_) delete v;
    for (xml_node* n : children_) delete n;
    delete root_;
  }

  void open(std::string_view name) { tags_.push_back({std::string(name), 0, children_.size()}); }
  std::string_view open_name() const { return tags_.back().name; }
  void set_ref(std::int32_t ref) { tags_.back().ref_number = ref; }
  void add_value(const scanner& scan, bool negative) {
    std::unique_ptr<xml_data> made(scan.make_value());
    if (negative) made->negate();
    values_.push_back(made.get());
    made.release();
  }
  void close_leaf() { done(finish<xml_terminal_node>(values_, 0)); }
  void close_compound() { done(finish<xml_compound_node>(children_, tags_.back().first_child)); }
  xml_node* take_result() { return std::exchange(root_, nullptr); }

 private:
  struct open_tag {
    std::string name;
    std::int32_t ref_number;
    std::size_t first_child;  // where its children begin in children_
  };

  // The innermost open element, made from its start tag and the items from `first` on.
  template <class Node, class Item>
  Node* finish(std::vector<Item*>& items, std::size_t first) {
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
  void done(xml_node* element) {
    std::unique_ptr<xml_node> owned(element);
    if (tags_.empty()) {
      root_ = owned.release();
    } else {
      children_.push_back(element);
      owned.release();
    }
  }

  std::vector<open_tag> tags_;
  std::vector<xml_data*> values_;    // of the open value list
  std::vector<xml_node*> children_;  // of all open element lists, innermost last
  xml_node* root_ = nullptr;
};

// Builds a packed document: the same stacks, of small records; the texts of names and
// strings are kept in the document, numbers converted as they come.
class packed_builder {
 public:
  using result = std::unique_ptr<packed_document>;
  static constexpr std::size_t long_text = 256;

  packed_builder() : document_(std::make_unique<packed_document>()) {}

  void open(std::string_view name) {
    // Start tags come in the same order again and again (the children of every Frame, every
    // Body): the name that followed this one's predecessor last time is tried first.
    std::uint32_t number =
        previous_ < successor_.size() ? successor_[previous_] : packed_element::no_name;
    if (number == packed_element::no_name || !document_->is(number, name)) {
      number = document_->intern(name);
      if (previous_ != packed_element::no_name) {
        if (successor_.size() <= previous_)
          successor_.resize(previous_ + 1, packed_element::no_name);
        successor_[previous_] = number;
      }
    }
    previous_ = number;
    tags_.push_back({number, 0, children_.size()});
  }
  std::string_view open_name() const { return document_->name(tags_.back().name); }
  void set_ref(std::int32_t ref) { tags_.back().ref_number = ref; }
  void add_value(const scanner& scan, bool negative) {
    if (value_count_++ == 0) document_->begin_values(tags_.back().ref_number);
    const int base = scan.number_base();
    if (base < 0) {
      // The text between the first and the last byte: for L"..." it keeps the opening quote.
      const std::string_view text = scan.text();
      const std::string_view inner = text.substr(1, text.size() - 2);
      if (inner.size() > long_text) {
        // Made into its value at once: the reader hands it out as it is, with no copy.
        document_->add_borrowed(document_->keep_string_value(inner));
      } else {
        document_->add_string(inner);
      }
    } else if (base > 0) {
      std::int32_t integer = scan.integer_value();
      // As xml_integer_data negates: the smallest value stays, without overflow.
      if (negative) integer = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(integer));
      document_->add_integer(integer);
    } else {
      std::uint64_t digits;
      std::int32_t scale;
      if (scan.decimal_parts(digits, scale)) {
        document_->add_decimal(digits, scale, negative);
      } else {
        document_->add_real(negative ? -scan.real_value() : scan.real_value());
      }
    }
  }
  void close_leaf() {
    const std::int32_t ref = tags_.back().ref_number;
    packed_element e = finish(node_kind::leaf, value_count_);
    if (value_count_ != 0) {
      e.items = document_->end_values();
    } else if (ref != 0) {
      e.keep_ref_in_place(ref);
    }
    value_count_ = 0;
    done(e);
  }
  void close_compound() {
    const std::size_t first = tags_.back().first_child;
    const std::int32_t ref = tags_.back().ref_number;
    packed_element e = finish(node_kind::compound, children_.size() - first);
    e.items = document_->keep_children(children_.data() + first, e.count, ref);
    children_.resize(first);
    done(e);
  }
  result take_result() { return std::move(document_); }

 private:
  struct open_tag {
    std::uint32_t name;
    std::int32_t ref_number;
    std::size_t first_child;
  };

  packed_element finish(node_kind kind, std::size_t count) {
    if (count > UINT32_MAX) {
      throw module_error(error_code::too_many_items, "too many items in one element");
    }
    const open_tag& tag = tags_.back();
    packed_element e = packed_element::make(tag.name, kind, tag.ref_number != 0);
    e.count = static_cast<std::uint32_t>(count);
    tags_.pop_back();
    return e;
  }
  void done(const packed_element& e) {
    if (tags_.empty()) {
      document_->set_root(e);
    } else {
      children_.push_back(e);
    }
  }

  std::unique_ptr<packed_document> document_;
  std::uint32_t previous_ = packed_element::no_name;  // the name of the last start tag
  std::vector<std::uint32_t> successor_;              // by name: the one that followed it
  std::vector<open_tag> tags_;
  std::size_t value_count_ = 0;  // of the open value list
  std::vector<packed_element> children_;
};

// What the parser itself keeps of an open start tag.
struct open_state {
  bool has_ref = false;       // the first "ref" attribute has been seen
  bool has_children = false;  // an element_list entry stands above the start tag
};

template <class Builder>
class parser {
 public:
  parser(std::istream& in, const parse_limits& limits, parse_diagnostic* diagnostic)
      : scanner_(&in, limits.token_buffer, limits.initial_buffer), diagnostic_(diagnostic) {}
  parser(const parser&) = delete;
  parser& operator=(const parser&) = delete;

  // The document, or throws parse_failed with the diagnostic filled.
  typename Builder::result run();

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
  void leaf_without_values();
  void leaf_with_values();
  void value();
  void end_tag();

  scanner scanner_;
  parse_diagnostic* diagnostic_;
  std::size_t depth_ = 1;  // entries of the automaton's stack; its first state is there
  int lookahead_ = 0;
  bool has_lookahead_ = false;
  std::vector<open_state> open_;
  Builder builder_;
};

template <class Builder>
void parser<Builder>::shift() {
  if (depth_ + 1 >= stack_limit) {
    fail("elements nested too deeply: the parser stack holds at most " +
         std::to_string(parser_stack::entries) + " entries");
  }
  ++depth_;
  has_lookahead_ = false;
}

template <class Builder>
void parser<Builder>::reject() {
  const std::string_view text = scanner_.text();
  switch (lookahead_) {
    case END_OF_INPUT:
      fail("unexpected end of input");
    case TAG_OPEN:
      fail("unexpected \"<\"");
    case END_TAG_OPEN:
      fail("unexpected \"</\"");
    case NAME:
      fail("unexpected NAME " + quoted(text, token_shown));
    case VALUE:
      fail("unexpected VALUE " + quoted(text, token_shown));
    case STRING:
      fail("unexpected STRING " + quoted(text.substr(1, text.size() - 2), token_shown));
    default:
      fail("unexpected \"" + std::string(1, static_cast<char>(lookahead_)) + "\"");
  }
}

template <class Builder>
void parser<Builder>::fail(std::string message) {
  if (diagnostic_) {
    constexpr std::int64_t most = std::numeric_limits<int>::max();
    diagnostic_->line = static_cast<int>(std::min(scanner_.line(), most));
    diagnostic_->column = static_cast<int>(std::min(scanner_.column(), most));
    diagnostic_->message = std::move(message);
  }
  throw parse_failed{};
}

template <class Builder>
typename Builder::result parser<Builder>::run() {
  for (;;) {
    // An element begins: TAG_OPEN NAME attributes '>' (rules 9 to 13).
    start_tag();
    // After a start tag: a child element, an end tag, or the first value.
    const int next = peek();
    if (next == TAG_OPEN) continue;
    if (next == END_TAG_OPEN) {
      leaf_without_values();
    } else {
      leaf_with_values();
    }
    // Finished elements go into the enclosing element's list (rules 2 to 5) until one
    // closes a compound element (rule 8); the outermost is the document (rule 1).
    for (;;) {
      if (open_.empty()) {
        if (peek() != END_OF_INPUT) reject();
        return builder_.take_result();
      }
      open_state& parent = open_.back();
      if (!parent.has_children) {
        parent.has_children = true;
      } else {
        reduce(2);  // rule 5
      }
      const int after = peek();
      if (after == TAG_OPEN) break;
      if (after != END_TAG_OPEN) reject();
      end_tag();
      reduce(3);  // rule 8
      open_.pop_back();
      builder_.close_compound();
    }
  }
}

template <class Builder>
void parser<Builder>::start_tag() {
  if (peek() != TAG_OPEN) reject();
  shift();
  // A plain start tag, name and '>' in one step: two shifts, and rule 9 takes the three
  // entries.
  std::string_view plain;
  if (depth_ + 2 < stack_limit && scanner_.take_name_and_close(plain)) {
    open_.emplace_back();
    builder_.open(plain);
    return;  // depth_ + 2 - 2
  }
  if (peek() != NAME) reject();
  open_.emplace_back();
  builder_.open(scanner_.text());
  shift();
  if (peek() == NAME) {
    bool first = true;
    do {
      const bool is_ref = scanner_.text() == "ref";
      shift();
      if (peek() != '=') reject();
      shift();
      if (peek() != STRING) reject();
      open_state& tag = open_.back();
      if (is_ref && !tag.has_ref) {
        const std::string_view text = scanner_.text();
        builder_.set_ref(ref_number_of(text.substr(1, text.size() - 2)));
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

template <class Builder>
void parser<Builder>::leaf_without_values() {
  end_tag();
  reduce(2);  // rule 7
  open_.pop_back();
  builder_.close_leaf();
}

template <class Builder>
void parser<Builder>::leaf_with_values() {
  value();  // rule 15 replaces one entry by one
  while (peek() == ',') {
    shift();
    value();
    reduce(3);  // rule 16
  }
  if (lookahead_ != END_TAG_OPEN) reject();
  end_tag();
  reduce(3);  // rule 6
  open_.pop_back();
  builder_.close_leaf();
}

// A value (rules 17 to 19) appended to the open value list.
template <class Builder>
void parser<Builder>::value() {
  const int next = peek();
  if (next == '-') {
    shift();
    if (peek() != VALUE) reject();
  } else if (next != VALUE && next != STRING) {
    reject();
  }
  shift();
  if (next == '-') reduce(2);  // rule 18
  builder_.add_value(scanner_, next == '-');
}

template <class Builder>
void parser<Builder>::end_tag() {
  shift();  // END_TAG_OPEN, already seen
  // Name and '>' in one step, most often the start tag's name again: two shifts, and rule
  // 14 takes the three entries.
  std::string_view name;
  if (depth_ + 2 < stack_limit && (scanner_.take_known_name_and_close(builder_.open_name()) ||
                                   scanner_.take_name_and_close(name))) {
    return;
  }
  if (peek() != NAME) reject();
  shift();
  if (peek() != '>') reject();
  shift();
  reduce(3);  // rule 14
}

void out_of_memory(parse_diagnostic* diagnostic) {
  if (diagnostic) {
    *diagnostic = parse_diagnostic{};
    diagnostic->message = "out of memory";
  }
}

// Runs a parse; null (and the diagnostic) when the text is not accepted or memory ran out.
// A document beyond what the builder can count throws its module_error, which says so.
template <class Builder>
typename Builder::result run_parse(std::istream& in, parse_diagnostic* diagnostic,
                                   const parse_limits& limits) {
  try {
    parser<Builder> p(in, limits, diagnostic);
    return p.run();
  } catch (const parse_failed&) {
    return {};
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
    // A standard container asked to grow past the most it can hold: memory, in effect.
  }
  // The parser's destructor has freed everything it built.
  out_of_memory(diagnostic);
  return {};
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
    return run_parse<tree_builder>(in, diagnostic, limits);
  } catch (const std::bad_alloc&) {
    out_of_memory(diagnostic);
    return nullptr;
  }
}

std::unique_ptr<packed_document> parse_packed_document(std::istream& in) {
  return run_parse<packed_builder>(in, nullptr, parse_limits{});
}

}  // namespace tavex
