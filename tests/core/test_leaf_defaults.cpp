// A leaf the file does not give, or gives unusably, keeps the default the class's member
// initializer sets, as a new object has it: reading a file without the element and making
// an object agree whatever the default.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>

#include "core/described.hpp"
#include "core/kv_object.hpp"
#include "xml/reader.hpp"

namespace {

using namespace tavex;

struct sample_members : KVObject {
  using KVObject::KVObject;
  double ratio = 0.5;
  std::string colour = "red";
  std::array<double, 3> axis{0.0, 0.0, 1.0};
};

class Sample : public described<Sample, sample_members, "Sample"> {
 public:
  using described::described;
  static constexpr auto fields = std::tuple{
      leaf_field{"ratio", &Sample::ratio},
      leaf_field{"colour", &Sample::colour},
      leaf_field{"axis", &Sample::axis},
  };
};

struct releaser {
  void operator()(tavex_base* object) const { tavex_base::release(object); }
};

std::unique_ptr<tavex_base, releaser> read_sample(const std::string& text) {
  static const element_factory_registry registry = [] {
    element_factory_registry r;
    r.register_factory("Sample", [](tavex_base* parent, xml_reader& reader) -> tavex_base* {
      return new Sample(parent, reader);
    });
    return r;
  }();
  std::istringstream in(text);
  xml_reader reader(registry);
  return std::unique_ptr<tavex_base, releaser>(reader.read_document(in));
}

TEST(LeafDefaults, WhatTheFileDoesNotGiveKeepsTheMembersDefault) {
  struct read_case {
    const char* text;
    double ratio;
    const char* colour;
    std::array<double, 3> axis;
  };
  const read_case cases[] = {
      // Missing leaves.
      {R"(<Sample><name>"s"</name></Sample>)", 0.5, "red", {0, 0, 1}},
      // Leaves without values, and a text leaf whose value is not a string.
      {R"(<Sample><ratio></ratio><colour>7</colour><axis></axis></Sample>)", 0.5, "red", {0, 0, 1}},
      // A list where a leaf belongs is no leaf.
      {R"(<Sample><ratio><x>1</x></ratio></Sample>)", 0.5, "red", {0, 0, 1}},
      // Values given replace the default; those of an array not given keep theirs.
      {R"(<Sample><ratio>2</ratio><colour>"blue"</colour><axis>3</axis></Sample>)",
       2.0,
       "blue",
       {3, 0, 1}},
      // A string where a number belongs reads as 0, as ever.
      {R"(<Sample><ratio>"x"</ratio></Sample>)", 0.0, "red", {0, 0, 1}},
  };
  for (const read_case& c : cases) {
    const auto object = read_sample(c.text);
    ASSERT_NE(object, nullptr) << c.text;
    const auto& sample = dynamic_cast<const Sample&>(*object);
    EXPECT_EQ(sample.ratio, c.ratio) << c.text;
    EXPECT_EQ(sample.colour, c.colour) << c.text;
    EXPECT_EQ(sample.axis, c.axis) << c.text;
  }
}

}  // namespace
