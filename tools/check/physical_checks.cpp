/*
 * Judges the numbers of one property for physical sense and returns the first problem found, or
 * nothing. Scalars are tested for sign; nine numbers become a matrix, tested as an inertia or as a
 * rotation. All-zero matrices count as not given and pass here; the wording for values a class
 * must have sits in a separate table that callers get as a span.
 */
#include "tools/check/physical_checks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "tools/check/diagnostic.hpp"
#include "tools/value_text.hpp"

namespace tavex::tool {

namespace {

// Written values keep six significant digits: differences below this are the file's.
constexpr double tolerance = 1e-5;

constexpr std::string_view at_least_zero[] = {"mass", "volume", "surfaceArea"};

struct matrix3 {
  double m[3][3];
  // From nine numbers column by column, the file's and the host's order.
  explicit matrix3(const std::vector<double>& v) {
    for (int r = 0; r < 3; ++r) {
      // The second number lands in row 2, column 1. The vector must hold nine numbers, which
      // check_physical makes sure of before it builds a matrix.
      for (int c = 0; c < 3; ++c) m[r][c] = v[static_cast<std::size_t>(c * 3 + r)];
    }
  }
  double determinant() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  }
  double largest() const {
    double most = 0;
    for (const auto& row : m) {
      for (double x : row) most = std::max(most, std::fabs(x));
    }
    return most;
  }
};

// The eigenvalues of a symmetric matrix, smallest first, in closed form.
std::array<double, 3> eigenvalues(const matrix3& a) {
  // Only the upper triangle is read, so the result holds for a matrix already found symmetric.
  const double off = a.m[0][1] * a.m[0][1] + a.m[0][2] * a.m[0][2] + a.m[1][2] * a.m[1][2];
  // A diagonal matrix has its eigenvalues on the diagonal. Taking it here also keeps p from being
  // zero below, as it would be for equal diagonal entries.
  if (off == 0) {
    std::array<double, 3> diagonal = {a.m[0][0], a.m[1][1], a.m[2][2]};
    std::sort(diagonal.begin(), diagonal.end());
    return diagonal;
  }
  // Shifting by the mean q and dividing by p leaves a matrix whose eigenvalues are 2 cos of three
  // angles, a third of a turn apart. For rows (2 1 0), (1 2 0), (0 0 3): q is 7/3, p is 2/3, r is
  // -1 and phi is pi/3, giving 3 as the largest and 1 as the smallest.
  const double q = (a.m[0][0] + a.m[1][1] + a.m[2][2]) / 3;
  const double p2 = (a.m[0][0] - q) * (a.m[0][0] - q) + (a.m[1][1] - q) * (a.m[1][1] - q) +
                    (a.m[2][2] - q) * (a.m[2][2] - q) + 2 * off;
  const double p = std::sqrt(p2 / 6);
  matrix3 b = a;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) b.m[i][j] = (a.m[i][j] - (i == j ? q : 0)) / p;
  }
  // Rounding can carry the value just past 1 or -1, where acos would give NaN.
  const double r = std::clamp(b.determinant() / 2, -1.0, 1.0);
  const double phi = std::acos(r) / 3;
  const double largest = q + 2 * p * std::cos(phi);
  const double smallest = q + 2 * p * std::cos(phi + 2 * std::numbers::pi / 3);
  // The eigenvalues add up to the trace, 3q, which gives the middle one: 7 - 3 - 1 = 3 in the
  // example.
  return {smallest, 3 * q - largest - smallest, largest};
}

std::string entry(int r, int c) {
  return "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1);
}

std::optional<physical_problem> inertia_problem(const matrix3& a) {
  // The slack grows with the largest entry: at 200, two mirrored entries may differ by 0.002.
  // Symmetry comes first because the eigenvalues depend on it.
  const double scale = a.largest();
  for (int r = 0; r < 3; ++r) {
    for (int c = r + 1; c < 3; ++c) {
      if (std::fabs(a.m[r][c] - a.m[c][r]) > tolerance * scale) {
        return physical_problem{warning::inertia, "is not symmetric: " + entry(r, c) + " is " +
                                                      format_real(a.m[r][c]) + ", " + entry(c, r) +
                                                      " is " + format_real(a.m[c][r])};
      }
    }
  }
  const std::array<double, 3> moments = eigenvalues(a);
  if (moments[0] < -tolerance * scale) {
    return physical_problem{
        warning::inertia,
        "is not positive semi-definite: its smallest eigenvalue is " + written_form(moments[0])};
  }
  // No mass distribution has one principal moment above the sum of the other two: the
  // moments are sums of squared distances from the axes, and each axis's pair of
  // coordinates is covered by the other two.
  if (moments[2] > moments[0] + moments[1] + tolerance * scale) {
    return physical_problem{warning::inertia_triangle,
                            "its principal moments " + written_form(moments[0]) + ", " +
                                written_form(moments[1]) + " and " + written_form(moments[2]) +
                                " break the triangle inequality: " + written_form(moments[2]) +
                                " is more than the sum of the other two"};
  }
  return std::nullopt;
}

// Tests the columns for unit length and right angles, stopping at the first failure, and only then
// the determinant.
std::optional<physical_problem> orientation_problem(const matrix3& a,
                                                    const std::string& orientation_type) {
  std::string why;
  for (int i = 0; i < 3 && why.empty(); ++i) {
    for (int j = i; j < 3 && why.empty(); ++j) {
      double dot = 0;
      for (int k = 0; k < 3; ++k) dot += a.m[k][i] * a.m[k][j];
      // For i equal to j the dot product is the squared length: a column (1, 1, 0) gives 2 and is
      // reported with the root of that, about 1.41421.
      if (std::fabs(dot - (i == j ? 1 : 0)) > tolerance) {
        why = i == j ? "column " + std::to_string(i + 1) + " has length " +
                           written_form(std::sqrt(dot))
                     : "columns " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                           " are not at right angles";
      }
    }
  }
  const double det = a.determinant();
  // With orthonormal columns the determinant can only be near 1 or -1; a diagonal of 1, 1, -1
  // gives -1, a mirror image.
  if (why.empty() && std::fabs(det - 1) > tolerance) {
    why = "its determinant is " + written_form(det) + " (a reflection)";
  }
  if (why.empty()) return std::nullopt;
  return physical_problem{warning::orientation,
                          "is not a rotation matrix (orthonormal with determinant +1): " + why +
                              "; its orientationType is \"" + orientation_type + "\""};
}

}  // namespace

constexpr required_value required[] = {
    {"Body", "mass", warning::massless, "has no mass (none is given, or 0)"},
    {"Body", "inertia", warning::no_inertia, "has no inertia (none is given, or all zero)"},
    {"Primitive", "axis", warning::zero_axis, "is all zeros: the primitive has no direction"},
};

std::span<const required_value> required_values() {
  // The table has static storage, so the span stays valid after the return.
  return required;
}

bool physically_checked(std::string_view property) {
  return std::find(std::begin(at_least_zero), std::end(at_least_zero), property) !=
             std::end(at_least_zero) ||
         property == "inertia" || property == "orientation" || property == "axis";
}

std::optional<physical_problem> check_physical(std::string_view property,
                                               const std::vector<double>& numbers,
                                               const std::string& orientation_type) {
  if (numbers.empty()) return std::nullopt;
  if (std::find(std::begin(at_least_zero), std::end(at_least_zero), property) !=
      std::end(at_least_zero)) {
    // Zero passes here; a body's zero mass has its own entry in the table above.
    if (numbers[0] < 0) {
      return physical_problem{warning::negative, "is negative (" + format_real(numbers[0]) + ")"};
    }
    return std::nullopt;
  }
  // Any other count is passed over without a finding, which also guards the matrix constructor.
  if (numbers.size() != 9 ||
      std::all_of(numbers.begin(), numbers.end(), [](double x) { return x == 0; })) {
    return std::nullopt;  // all zero: not given
  }
  if (property == "inertia") return inertia_problem(matrix3(numbers));
  if (property == "orientation") return orientation_problem(matrix3(numbers), orientation_type);
  return std::nullopt;
}

}  // namespace tavex::tool
