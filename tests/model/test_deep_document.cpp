// Documents nested as deep as objects may nest: read, connected, written, read back,
// copied and destroyed; deeper ones are refused with an error, never a crash or a file
// that cannot be read back.
#include <string>

#include "core/element_rules.hpp"
#include "core/owned_fields.hpp"
#include "model/body.hpp"
#include "model/joint.hpp"
#include "model/joint_side.hpp"
#include "model/kinovar_xml_file.hpp"
#include "model/subsystem.hpp"
#include "model_documents.hpp"
#include "support/ref_renumber.hpp"
#include "xml/module_error.hpp"

namespace {

using namespace tavex;
using namespace tavex_test;

// Subsystems nested `levels` deep below the root, each beside a sibling. The outermost carries ref
// number 1 and a body whose frame carries 2; the innermost holds a joint whose base refers to the
// outermost subsystem and whose follower to that frame.
std::string nested_document(int levels) {
  const std::string sibling = R"(<Subsystem><name>"sibling"</name></Subsystem>)";
  std::string text = "<KinovarXMLFile><subsystem>";
  for (int i = 0; i < levels; ++i) {
    text += i == 0 ? R"(<Subsystem ref = "1"><bodies><Body><frames><Frame ref = "2">)"
                     R"(<name>"top"</name></Frame></frames></Body></bodies>)"
                   : "<Subsystem>";
    // A sibling first: the written chain then takes the most room on the parser's stack.
    text += "<name>\"" + std::to_string(i) + "\"</name><subsystems>" + sibling;
  }
  text += R"(<Subsystem><joints><Joint><base><JointSide><connection><Subsystem ref = "1">)"
          R"(</Subsystem></connection></JointSide></base><follower><JointSide><connection>)"
          R"(<Frame ref = "2"></Frame></connection></JointSide></follower></Joint></joints>)"
          "</Subsystem>";
  for (int i = 0; i < levels; ++i) text += "</subsystems></Subsystem>";
  return text + "</subsystem></KinovarXMLFile>";
}

const Subsystem& innermost(const tavex_base* root) {
  const tavex_base* level = as<KinovarXMLFile>(root).subsystem;
  while (!as<Subsystem>(level).subsystems.empty()) level = as<Subsystem>(level).subsystems.back();
  return as<Subsystem>(level);
}

// nested_document(n) holds the root, n + 1 subsystems, a joint and its sides.
constexpr int deepest_levels = max_nesting_depth - 3;

TEST(DeepDocument, IsReadWrittenReadBackCopiedAndDestroyed) {
  leak_check leaks;
  object_ptr root = read_text(nested_document(deepest_levels));
  ASSERT_NE(root, nullptr);

  const auto& top = as<Subsystem>(as<KinovarXMLFile>(root.get()).subsystem);
  const Joint& joint = as<Joint>(innermost(root.get()).joints.at(0));
  tavex_base* frame = as<Body>(top.bodies.at(0)).frames.at(0);
  // Through every level the base finds its own ancestor, which it may not hold.
  EXPECT_EQ(as<JointSide>(joint.base).connection, nullptr);
  EXPECT_EQ(as<JointSide>(joint.follower).connection, frame);

  const std::string written = write_text(root.get());
  object_ptr again = read_text(written);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(renumber_refs(write_text(again.get())), renumber_refs(written));

  object_ptr copy(clone_child(root.get(), nullptr));
  EXPECT_EQ(as<JointSide>(as<Joint>(innermost(copy.get()).joints.at(0)).follower).connection,
            frame);
}

TEST(DeepDocument, DeeperDocumentsAreRefused) {
  leak_check leaks;
  EXPECT_THROW(read_text(nested_document(deepest_levels + 1)), tavex::module_error);
  // As deep as the parser takes, each element the first child of the one around it.
  std::string text;
  for (int i = 0; i < 4900; ++i) text += "<Subsystem><subsystems>";
  text += R"(<Subsystem><name>"last"</name></Subsystem>)";
  for (int i = 0; i < 4900; ++i) text += "</subsystems></Subsystem>";
  EXPECT_THROW(read_text(text), tavex::module_error);
}

TEST(DeepDocument, TreesBuiltDeeperThanTheBoundAreCopiedButNotWritten) {
  leak_check leaks;
  object_ptr chain(new Subsystem(nullptr));
  Subsystem* level = &as<Subsystem>(chain.get());
  for (int i = 0; i < max_nesting_depth + 1; ++i) {
    level->subsystems.push_back(new Subsystem(level));
    level = &as<Subsystem>(level->subsystems.back());
  }
  EXPECT_THROW(write_text(chain.get()), tavex::module_error);
  object_ptr copy(clone_child(chain.get(), nullptr));
  // The part within the bound is written.
  EXPECT_NO_THROW(write_text(as<Subsystem>(chain.get()).subsystems.at(0)));
}

}  // namespace
