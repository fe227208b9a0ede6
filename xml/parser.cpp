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
// allocated per rule; one builder makes element trees (tree_builder.hpp), another packed
// documents for the reader (packed_builder.hpp). Token values are made when a token is shifted, and
// only where they are kept: an end tag's name and attribute values other than a ref number are
// never copied.
#include "xml/parser.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "xml/markup_teller.hpp"
#include "xml/packed_builder.hpp"
#include "xml/read_observer.hpp"
#include "xml/scanner.hpp"
#include "xml/tree_builder.hpp"

namespace tavex {

namespace {

// A shift that would fill the automaton's stack to this many entries ends the parse.
constexpr std::size_t stack_limit = parser_stack::entries + 1;

// The most bytes of a token a message shows: a token may run to megabytes.
constexpr std::size_t token_shown = 40;

// A line or column as a place keeps it.
std::uint32_t place_part(std::int64_t n) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(n, 0, UINT32_MAX));
}

// Why a parse ended without a tree; the diagnostic is written where it happens.
struct parse_failed {};

// What the parser itself keeps of an open start tag.
struct open_state {
  bool has_ref = false;       // the first "ref" attribute has been seen
  bool has_children = false;  // an element_list entry stands above the start tag
};

template <class Builder>
class parser {
 public:
  parser(std::istream& in, const parse_limits& limits, parse_diagnostic* diagnostic,
         read_observer* observer = nullptr)
      : scanner_(&in, limits.token_buffer, limits.initial_buffer),
        diagnostic_(diagnostic),
        observer_(observer) {
    if (observer == nullptr) return;
    const read_event_kinds kinds = kinds_ = observer->kinds();
    const auto wants = [kinds](read_event_kind kind) { return (kinds & kind_bit(kind)) != 0; };
    tell_fit_ =
        wants(read_event_kind::real_beyond_range) || wants(read_event_kind::real_reads_as_zero);
    tell_rounded_ = wants(read_event_kind::real_rounded);
    tell_octal_ = wants(read_event_kind::octal_integer);
    tell_unread_ = wants(read_event_kind::unread_attribute);
    if (markup_teller::tells_any(kinds)) {
      markup_.emplace(*observer, kinds);
      scanner_.listen(&*markup_);
    }
    // Nothing per value is wanted: no look at values at all.
    if (!tell_fit_ && !tell_rounded_ && !tell_octal_) observer_for_values_ = nullptr;
  }
  parser(const parser&) = delete;
  parser& operator=(const parser&) = delete;

  // The document, or throws parse_failed with the diagnostic filled.
  typename Builder::result run();
  void keep_places() { builder_.keep_places(); }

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
  void tell(read_event_kind kind, std::int64_t line, std::int64_t column, std::string_view name,
            std::string_view detail) {
    if ((kinds_ & kind_bit(kind)) != 0)
      tavex::tell(*observer_, kind, {}, name, detail, line, column);
  }
  void value_findings(bool negative);
  void note_self_closing(std::int64_t line, std::int64_t column);

  scanner scanner_;
  parse_diagnostic* diagnostic_;
  read_observer* observer_;
  read_event_kinds kinds_ = 0;  // those the observer is told of
  // The observer, where it is told of anything a value shows; null otherwise.
  read_observer* observer_for_values_ = observer_;
  bool tell_fit_ = false, tell_rounded_ = false, tell_octal_ = false, tell_unread_ = false;
  std::optional<markup_teller> markup_;
  std::size_t depth_ = 1;  // entries of the automaton's stack; its first state is there
  int lookahead_ = 0;
  bool has_lookahead_ = false;
  std::vector<open_state> open_;
  // Where places are kept: the line from which on the next line mark is made.
  static constexpr std::int64_t line_mark_spacing = 64;
  std::int64_t next_mark_ = 1;
  // For a diagnostic: the first start tag written "<name/>".
  element_place self_closing_;
  std::string self_closing_name_;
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
    diagnostic_->self_closing_line =
        static_cast<int>(std::min<std::int64_t>(self_closing_.line, most));
    diagnostic_->self_closing_column =
        static_cast<int>(std::min<std::int64_t>(self_closing_.column, most));
    diagnostic_->self_closing_name = self_closing_name_;
  }
  throw parse_failed{};
}

template <class Builder>
typename Builder::result parser<Builder>::run() {
  // What the scanner skips before the root element's start tag comes with the first token.
  peek();
  if (markup_) markup_->root_reached();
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
  const std::int64_t tag_line = scanner_.line(), tag_column = scanner_.column();
  if (builder_.keeps_places() && tag_line >= next_mark_) {
    builder_.line_mark(place_part(tag_line),
                       scanner_.offset() - static_cast<std::uint64_t>(tag_column - 1));
    next_mark_ = tag_line + line_mark_spacing;
  }
  shift();
  // A plain start tag, name and '>' in one step: two shifts, and rule 9 takes the three
  // entries.
  std::string_view plain;
  if (depth_ + 2 < stack_limit && scanner_.take_name_and_close(plain)) {
    open_.emplace_back();
    builder_.open(plain);
    if (builder_.keeps_places()) builder_.place(place_part(tag_line), place_part(tag_column));
    return;  // depth_ + 2 - 2
  }
  if (peek() != NAME) reject();
  open_.emplace_back();
  builder_.open(scanner_.text());
  if (builder_.keeps_places()) builder_.place(place_part(tag_line), place_part(tag_column));
  shift();
  if (peek() == NAME) {
    bool first = true;
    do {
      const bool is_ref = scanner_.text() == "ref";
      // What the reader never sees is told once the attribute is known to be one.
      std::string unread;
      std::int64_t line = 0, column = 0;
      const bool unread_one = !is_ref || open_.back().has_ref;
      if (unread_one && builder_.keeps_places()) {
        builder_.note(is_ref ? text_note_kind::second_ref : text_note_kind::attribute,
                      place_part(scanner_.line()), place_part(scanner_.column()), scanner_.text());
      }
      if (tell_unread_ && unread_one) {
        unread = scanner_.text();
        line = scanner_.line();
        column = scanner_.column();
      }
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
      if (!unread.empty()) {
        tell(read_event_kind::unread_attribute, line, column, unread, builder_.open_name());
      }
      reduce(3);              // rule 13
      if (!first) reduce(2);  // rule 12 (rule 11 replaces one entry by one)
      first = false;
    } while (peek() == NAME);
    if (lookahead_ != '>') reject();
    note_self_closing(tag_line, tag_column);
    shift();
    reduce(4);  // rule 10
    return;
  }
  if (lookahead_ != '>') reject();
  note_self_closing(tag_line, tag_column);
  shift();
  reduce(3);  // rule 9
}

// A start tag written "<name/>": the scanner passes over the '/', and the element goes on.
template <class Builder>
void parser<Builder>::note_self_closing(std::int64_t line, std::int64_t column) {
  const bool for_failure = diagnostic_ != nullptr && self_closing_.line == 0;
  if ((!builder_.keeps_places() && !for_failure) || !scanner_.slash_before_token()) return;
  if (builder_.keeps_places()) {
    builder_.note(text_note_kind::self_closing, place_part(line), place_part(column),
                  builder_.open_name());
  }
  if (for_failure) {
    self_closing_ = {place_part(line), place_part(column)};
    self_closing_name_ = builder_.open_name();
  }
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
  if ((observer_for_values_ != nullptr || builder_.keeps_places()) && !scanner_.short_decimal()) {
    value_findings(next == '-');
  }
}

// What a number literal's value shows: a real the double it reads as does not hold, a
// number the writer writes as another, an octal integer that reads otherwise as decimal.
// Told to the observer that wants them, and noted in a document that keeps places.
template <class Builder>
void parser<Builder>::value_findings(bool negative) {
  const int base = scanner_.number_base();
  if (base < 0) return;
  const std::string_view literal = scanner_.text();
  const double value =
      base == 0 ? scanner_.real_value() : static_cast<double>(scanner_.integer_value());
  if (base == 0 && tell_fit_) {
    const literal_fit fit = real_literal_fit(literal, value);
    if (fit != literal_fit::fits) {
      tell(fit == literal_fit::beyond_range ? read_event_kind::real_beyond_range
                                            : read_event_kind::real_reads_as_zero,
           scanner_.line(), scanner_.column(), builder_.open_name(), literal);
    }
  }
  const bool notes = builder_.keeps_places();
  const bool rounded = (tell_rounded_ || notes) &&
                       !((base == 10 || base == 0) && six_digits_or_fewer(literal)) &&
                       !written_exactly(value);
  bool octal = false;
  if (base == 8 && (tell_octal_ || notes)) {
    // Octal only misleads where the digits read as decimal would give another number.
    double decimal = 0;
    const std::string_view digits = literal.substr(0, literal.find_first_not_of("0123456789"));
    std::from_chars(digits.data(), digits.data() + digits.size(), decimal);
    octal = decimal != value;
  }
  if (rounded && tell_rounded_) {
    tell(read_event_kind::real_rounded, scanner_.line(), scanner_.column(), builder_.open_name(),
         literal);
  }
  if (octal && tell_octal_) {
    tell(read_event_kind::octal_integer, scanner_.line(), scanner_.column(), builder_.open_name(),
         literal);
  }
  if (!notes || (!octal && !rounded)) return;
  // As written, sign and all, and as the reader negates: an integer has no negative zero.
  const std::string shown = (negative ? "-" : "") + std::string(literal);
  const double read = !negative ? value : base != 0 && value == 0 ? 0.0 : -value;
  const std::uint32_t line = place_part(scanner_.line()), column = place_part(scanner_.column());
  if (octal) builder_.note(text_note_kind::octal, line, column, shown, read);
  if (rounded) builder_.note(text_note_kind::rounded, line, column, shown, read);
}

template <class Builder>
void parser<Builder>::end_tag() {
  shift();  // END_TAG_OPEN, already seen
  // Name and '>' in one step, most often the start tag's name again: two shifts, and rule
  // 14 takes the three entries.
  std::string_view name;
  if (depth_ + 2 < stack_limit && scanner_.take_known_name_and_close(builder_.open_name())) {
    return;
  }
  if (depth_ + 2 < stack_limit && scanner_.take_name_and_close(name)) {
    // The name stands right before the '>' the scanner is at.
    if (builder_.keeps_places()) {
      builder_.note(text_note_kind::end_tag_differs, place_part(scanner_.line()),
                    place_part(scanner_.column() - static_cast<std::int64_t>(name.size())), name);
    }
    return;
  }
  if (peek() != NAME) reject();
  if (builder_.keeps_places() && scanner_.text() != builder_.open_name()) {
    builder_.note(text_note_kind::end_tag_differs, place_part(scanner_.line()),
                  place_part(scanner_.column()), scanner_.text());
  }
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
                                   const parse_limits& limits, read_observer* observer = nullptr,
                                   bool keep_places = false) {
  try {
    parser<Builder> p(in, limits, diagnostic, observer);
    if (keep_places) p.keep_places();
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

std::unique_ptr<packed_document> parse_packed_document(std::istream& in, read_observer* observer,
                                                       bool keep_places) {
  return run_parse<packed_builder>(in, nullptr, parse_limits{}, observer, keep_places);
}

}  // namespace tavex
