// The parser: an LALR(1) automaton for the document grammar, written out as tables, that
// builds the element tree bottom-up in its reductions.
//
// Grammar (rule numbers index the rule table and the actions in reduce()):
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
// Every state either reduces by one rule without looking ahead or only shifts, so the
// look-ahead token is read only when a shift needs it.
#include "xml/parser.hpp"

#include <algorithm>
#include <array>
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

enum terminal : std::uint8_t {
  t_end,
  t_tag_open,
  t_end_tag_open,
  t_name,
  t_value,
  t_string,
  t_greater,
  t_equals,
  t_comma,
  t_minus,
  terminal_count
};

enum nonterminal : std::uint8_t {
  n_document,
  n_element,
  n_leaf_element,
  n_compound_element,
  n_element_list,
  n_start_tag,
  n_attribute_list,
  n_attribute,
  n_end_tag,
  n_value_list,
  n_value,
  nonterminal_count
};

// What the value of a stack entry is, known from the symbol by which its state is entered.
// A failed parse frees each entry by it, so nothing is freed twice or left behind.
enum class held : std::uint8_t {
  nothing,
  name,        // std::string*
  value,       // xml_data*
  node,        // xml_node*
  tag,         // start_tag*
  attribute,   // attribute*
  attributes,  // std::vector<attribute*>*
  values,      // std::vector<xml_data*>*
  elements,    // std::vector<xml_node*>*
};

struct rule_row {
  nonterminal left;
  std::uint8_t length;
};

constexpr std::array<rule_row, 20> rules = {{
    {n_document, 0},  // unused: rules are numbered from 1
    {n_document, 1},     {n_element, 1},      {n_element, 1},        {n_element_list, 1},
    {n_element_list, 2}, {n_leaf_element, 3}, {n_leaf_element, 2},   {n_compound_element, 3},
    {n_start_tag, 3},    {n_start_tag, 4},    {n_attribute_list, 1}, {n_attribute_list, 2},
    {n_attribute, 3},    {n_end_tag, 3},      {n_value_list, 1},     {n_value_list, 3},
    {n_value, 1},        {n_value, 2},        {n_value, 1},
}};

struct state_row {
  std::uint8_t reduce;  // rule reduced without look-ahead, 0 for a shifting state
  held holds;
};

// The LR(0) item sets; comments show each state's kernel.
constexpr std::array<state_row, 34> states = {{
    {0, held::nothing},   //  0  . document
    {0, held::nothing},   //  1  TAG_OPEN . NAME ...
    {0, held::node},      //  2  document . end          (accepts)
    {1, held::node},      //  3  document : element .
    {2, held::node},      //  4  element : leaf_element .
    {3, held::node},      //  5  element : compound_element .
    {0, held::tag},       //  6  start_tag . value_list end_tag | . end_tag | . element_list end_tag
    {0, held::name},      //  7  TAG_OPEN NAME . '>' | . attribute_list '>'
    {0, held::nothing},   //  8  (unused: acceptance happens in state 2)
    {0, held::nothing},   //  9  END_TAG_OPEN . NAME '>'
    {17, held::value},    // 10  value : VALUE .
    {19, held::value},    // 11  value : STRING .
    {0, held::nothing},   // 12  '-' . VALUE
    {0, held::values},    // 13  start_tag value_list . end_tag | value_list . ',' value
    {15, held::value},    // 14  value_list : value .
    {7, held::nothing},   // 15  leaf_element : start_tag end_tag .
    {0, held::elements},  // 16  start_tag element_list . end_tag | element_list . element
    {4, held::node},      // 17  element_list : element .
    {9, held::nothing},   // 18  start_tag : TAG_OPEN NAME '>' .
    {0, held::name},      // 19  NAME . '=' STRING
    {0, held::attributes},  // 20  TAG_OPEN NAME attribute_list . '>' | attribute_list . attribute
    {11, held::attribute},  // 21  attribute_list : attribute .
    {0, held::name},        // 22  END_TAG_OPEN NAME . '>'
    {18, held::value},      // 23  value : '-' VALUE .
    {0, held::nothing},     // 24  value_list ',' . value
    {6, held::nothing},     // 25  leaf_element : start_tag value_list end_tag .
    {8, held::nothing},     // 26  compound_element : start_tag element_list end_tag .
    {5, held::node},        // 27  element_list : element_list element .
    {0, held::nothing},     // 28  NAME '=' . STRING
    {10, held::nothing},    // 29  start_tag : TAG_OPEN NAME attribute_list '>' .
    {12, held::attribute},  // 30  attribute_list : attribute_list attribute .
    {14, held::nothing},    // 31  end_tag : END_TAG_OPEN NAME '>' .
    {16, held::value},      // 32  value_list : value_list ',' value .
    {13, held::value},      // 33  attribute : NAME '=' STRING .
}};

constexpr std::uint8_t accept_state = 2;

struct transition {
  std::uint8_t from;
  std::uint8_t symbol;
  std::uint8_t to;
};

constexpr transition shift_list[] = {
    {0, t_tag_open, 1},      {1, t_name, 7},          {6, t_tag_open, 1},  {6, t_end_tag_open, 9},
    {6, t_value, 10},        {6, t_string, 11},       {6, t_minus, 12},    {7, t_greater, 18},
    {7, t_name, 19},         {9, t_name, 22},         {12, t_value, 23},   {13, t_comma, 24},
    {13, t_end_tag_open, 9}, {16, t_end_tag_open, 9}, {16, t_tag_open, 1}, {19, t_equals, 28},
    {20, t_greater, 29},     {20, t_name, 19},        {22, t_greater, 31}, {24, t_value, 10},
    {24, t_minus, 12},       {24, t_string, 11},      {28, t_string, 33},
};

constexpr transition goto_list[] = {
    {0, n_document, 2},         {0, n_element, 3},           {0, n_leaf_element, 4},
    {0, n_compound_element, 5}, {0, n_start_tag, 6},         {6, n_value_list, 13},
    {6, n_value, 14},           {6, n_end_tag, 15},          {6, n_element_list, 16},
    {6, n_element, 17},         {6, n_leaf_element, 4},      {6, n_compound_element, 5},
    {6, n_start_tag, 6},        {7, n_attribute_list, 20},   {7, n_attribute, 21},
    {13, n_end_tag, 25},        {16, n_end_tag, 26},         {16, n_element, 27},
    {16, n_leaf_element, 4},    {16, n_compound_element, 5}, {16, n_start_tag, 6},
    {20, n_attribute, 30},      {24, n_value, 32},
};

template <std::size_t Width, std::size_t N>
constexpr auto make_table(const transition (&list)[N]) {
  std::array<std::array<std::int8_t, Width>, states.size()> table{};
  for (auto& row : table) row.fill(-1);
  for (const transition& t : list) table[t.from][t.symbol] = static_cast<std::int8_t>(t.to);
  return table;
}

constexpr auto shift_table = make_table<terminal_count>(shift_list);
constexpr auto goto_table = make_table<nonterminal_count>(goto_list);

// A push that would fill a stack of this many entries ends the parse.
constexpr std::size_t stack_limit = 10000;
constexpr std::size_t initial_stack = 200;

terminal terminal_of(int code) {
  switch (code) {
    case END_OF_INPUT:
      return t_end;
    case TAG_OPEN:
      return t_tag_open;
    case END_TAG_OPEN:
      return t_end_tag_open;
    case NAME:
      return t_name;
    case VALUE:
      return t_value;
    case STRING:
      return t_string;
    case '>':
      return t_greater;
    case '=':
      return t_equals;
    case ',':
      return t_comma;
    default:
      return t_minus;
  }
}

void free_attribute(attribute* a) {
  if (!a) return;
  delete a->name;
  delete a->value;
  delete a;
}

template <class T>
void free_list(std::vector<T*>* list) {
  if (!list) return;
  for (T* item : *list) delete item;
  delete list;
}

void free_held(held kind, void* value) {
  if (!value) return;
  switch (kind) {
    case held::nothing:
      break;
    case held::name:
      delete static_cast<std::string*>(value);
      break;
    case held::value:
      delete static_cast<xml_data*>(value);
      break;
    case held::node:
      delete static_cast<xml_node*>(value);
      break;
    case held::tag:
      delete_start_tag(static_cast<start_tag*>(value));
      break;
    case held::attribute:
      free_attribute(static_cast<attribute*>(value));
      break;
    case held::attributes: {
      auto* list = static_cast<std::vector<attribute*>*>(value);
      for (attribute* a : *list) free_attribute(a);
      delete list;
      break;
    }
    case held::values:
      free_list(static_cast<std::vector<xml_data*>*>(value));
      break;
    case held::elements:
      free_list(static_cast<std::vector<xml_node*>*>(value));
      break;
  }
}

template <class T>
std::vector<T*>* new_list(void* first) {
  auto list = std::make_unique<std::vector<T*>>();
  list->push_back(static_cast<T*>(first));
  return list.release();
}

template <class T>
void append(void* list, void* item) {
  static_cast<std::vector<T*>*>(list)->push_back(static_cast<T*>(item));
}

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

class parser {
 public:
  parser(std::istream& in, const parse_limits& limits)
      : scanner_(&in, limits.token_buffer, limits.initial_buffer) {}
  ~parser();
  parser(const parser&) = delete;
  parser& operator=(const parser&) = delete;

  xml_node* run(parse_diagnostic* diagnostic);

 private:
  struct entry {
    std::uint8_t state;
    void* value;
  };

  bool fetch(parse_diagnostic* diagnostic);
  void reduce(std::uint8_t rule);
  void fail(parse_diagnostic* diagnostic, std::string message) const;
  std::string unexpected() const;

  scanner scanner_;
  std::vector<entry> stack_;
  int lookahead_ = 0;
  bool has_lookahead_ = false;
  void* lookahead_value_ = nullptr;
};

parser::~parser() {
  for (const entry& e : stack_) free_held(states[e.state].holds, e.value);
  if (has_lookahead_) {
    if (lookahead_ == NAME) {
      delete static_cast<std::string*>(lookahead_value_);
    } else {
      delete static_cast<xml_data*>(lookahead_value_);
    }
  }
}

xml_node* parser::run(parse_diagnostic* diagnostic) {
  stack_.reserve(initial_stack);
  stack_.push_back({0, nullptr});
  for (;;) {
    const std::uint8_t state = stack_.back().state;
    if (const std::uint8_t rule = states[state].reduce) {
      reduce(rule);
      continue;
    }
    if (!has_lookahead_ && !fetch(diagnostic)) return nullptr;
    const terminal t = terminal_of(lookahead_);
    if (state == accept_state && t == t_end) {
      auto* root = static_cast<xml_node*>(stack_.back().value);
      stack_.back().value = nullptr;
      return root;
    }
    const std::int8_t to = shift_table[state][t];
    if (to < 0) {
      fail(diagnostic, unexpected());
      return nullptr;
    }
    if (stack_.size() + 1 >= stack_limit) {
      fail(diagnostic, "elements nested too deeply: the parser stack holds at most 9999 entries");
      return nullptr;
    }
    stack_.push_back({static_cast<std::uint8_t>(to), lookahead_value_});
    has_lookahead_ = false;
    lookahead_value_ = nullptr;
  }
}

bool parser::fetch(parse_diagnostic* diagnostic) {
  const int code = scanner_.next_token();
  if (code == SCANNER_FAILED) {
    fail(diagnostic, scanner_.error_message());
    return false;
  }
  lookahead_ = code;
  has_lookahead_ = true;
  lookahead_value_ = code == NAME ? static_cast<void*>(scanner_.token_value.name)
                                  : static_cast<void*>(scanner_.token_value.data);
  return true;
}

// Runs the rule's action on the values of its right side, then replaces them by the left
// side. The entries stay on the stack until the action has succeeded, so that an allocation
// failure inside it leaves every value where the clean-up finds it.
void parser::reduce(std::uint8_t rule) {
  const std::size_t base = stack_.size() - rules[rule].length;
  auto at = [&](std::size_t i) { return stack_[base + i].value; };
  void* result = nullptr;
  switch (rule) {
    case 1:   // document: the root stays on the stack until the end of input is seen
    case 2:   // element: leaf_element
    case 3:   // element: compound_element
    case 17:  // value: VALUE
    case 19:  // value: STRING
      result = at(0);
      break;
    case 4:
      result = new_list<xml_node>(at(0));
      break;
    case 5:
      append<xml_node>(at(0), at(1));
      result = at(0);
      break;
    case 6:
      result = new xml_terminal_node(static_cast<start_tag*>(at(0)),
                                     static_cast<std::vector<xml_data*>*>(at(1)));
      break;
    case 7:
      result = new xml_terminal_node(static_cast<start_tag*>(at(0)), nullptr);
      break;
    case 8:
      result = new xml_compound_node(static_cast<start_tag*>(at(0)),
                                     static_cast<std::vector<xml_node*>*>(at(1)));
      break;
    case 9:
      result = new start_tag{static_cast<std::string*>(at(1)), nullptr};
      break;
    case 10:
      result = new start_tag{static_cast<std::string*>(at(1)),
                             static_cast<std::vector<attribute*>*>(at(2))};
      break;
    case 11:
      result = new_list<attribute>(at(0));
      break;
    case 12:
      append<attribute>(at(0), at(1));
      result = at(0);
      break;
    case 13:
      // The scanner makes a STRING token's value as an xml_string_data.
      result = new attribute{static_cast<std::string*>(at(0)),
                             static_cast<xml_string_data*>(static_cast<xml_data*>(at(2)))};
      break;
    case 14:  // end_tag: the name is not compared, only disposed of
      delete static_cast<std::string*>(at(1));
      break;
    case 15:
      result = new_list<xml_data>(at(0));
      break;
    case 16:
      append<xml_data>(at(0), at(2));
      result = at(0);
      break;
    case 18:
      static_cast<xml_data*>(at(1))->negate();
      result = at(1);
      break;
    default:
      break;
  }
  // The right side's values now belong to the result; drop the entries without freeing.
  const std::int8_t to = goto_table[stack_[base - 1].state][rules[rule].left];
  stack_.resize(base + 1);
  stack_[base] = {static_cast<std::uint8_t>(to), result};
}

std::string parser::unexpected() const {
  switch (lookahead_) {
    case END_OF_INPUT:
      return "unexpected end of input";
    case TAG_OPEN:
      return "unexpected \"<\"";
    case END_TAG_OPEN:
      return "unexpected \"</\"";
    case NAME:
      return "unexpected NAME " + quoted(scanner_.text());
    case VALUE:
      return "unexpected VALUE " + quoted(scanner_.text());
    case STRING:
      return "unexpected STRING " +
             quoted(static_cast<xml_string_data*>(static_cast<xml_data*>(lookahead_value_))->value);
    default:
      return "unexpected \"" + std::string(1, static_cast<char>(lookahead_)) + "\"";
  }
}

void parser::fail(parse_diagnostic* diagnostic, std::string message) const {
  if (!diagnostic) return;
  constexpr std::int64_t most = std::numeric_limits<int>::max();
  diagnostic->line = static_cast<int>(std::min(scanner_.line(), most));
  diagnostic->column = static_cast<int>(std::min(scanner_.column(), most));
  diagnostic->message = std::move(message);
}

}  // namespace

xml_node* parse_document(std::istream& in, parse_diagnostic* diagnostic) {
  return parse_document(in, diagnostic, parse_limits{});
}

xml_node* parse_document(std::istream& in, parse_diagnostic* diagnostic,
                         const parse_limits& limits) {
  try {
    parser p(in, limits);
    return p.run(diagnostic);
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
