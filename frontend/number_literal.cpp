/*
 * Answers questions about real literals through the functions of xml/values.hpp, translating their
 * result into the front ends' own enum.
 */
#include "number_literal.hpp"

#include "xml/values.hpp"

namespace tavex::frontend {

double file_real(std::string_view literal) {
  return parse_real(literal);
}

literal_fit real_literal_fit(std::string_view literal, double value) {
  // The tavex:: prefix is needed: without it the call would find this function itself and recurse.
  switch (tavex::real_literal_fit(literal, value)) {
    case tavex::literal_fit::beyond_range:
      return literal_fit::beyond_range;
    case tavex::literal_fit::reads_as_zero:
      return literal_fit::reads_as_zero;
    case tavex::literal_fit::fits:
      break;
  }
  return literal_fit::fits;
}

}  // namespace tavex::frontend
