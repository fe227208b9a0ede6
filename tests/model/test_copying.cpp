// Copies are deep for owned children and keep their own class; joint sides keep their
// connection targets; copying a tree nested deeper than the bound fails cleanly.
#include <stdexcept>
#include <vector>

#include "core/owned_fields.hpp"
#include "model/body.hpp"
#include "model/frame.hpp"
#include "model/handle.hpp"
#include "model/joint.hpp"
#include "model/joint_side.hpp"
#include "model/kinovar_xml_file.hpp"
#include "model/primitive.hpp"
#include "model/subsystem.hpp"
#include "model_documents.hpp"

namespace {

using namespace tavex;
using namespace tavex_test;

TEST(Copying, EveryClassCopiesToItsOwnClassUnderTheNewParent) {
  leak_check leaks;
  object_ptr parent(new KVObject(nullptr));
  for (const class_description& cls : model_classes()) {
    object_ptr source(cls.construct(nullptr));
    // Not every class derives from KVObject, hence the cast. The name makes the text differ from
    // that of a default object, so a clone that merely constructed a new one would fail the text
    // comparison below.
    if (auto* named = dynamic_cast<KVObject*>(source.get())) named->name = "original";
    const std::string text = element_text(source.get());

    // Called through the base pointer, so the copy's class comes from the virtual clone. The new
    // parent is passed in and is set on the copy only; the source's parent stays null.
    object_ptr copy(source->clone(parent.get()));
    ASSERT_NE(copy, nullptr) << cls.name;
    EXPECT_STREQ(copy->element_name(), cls.name);
    EXPECT_EQ(copy->refcount, 1);
    EXPECT_EQ(copy->host_handle, nullptr);
    EXPECT_EQ(copy->parent, parent.get());
    EXPECT_EQ(element_text(copy.get()), text) << cls.name;
    EXPECT_EQ(source->parent, nullptr);
  }
}

TEST(Copying, ABodyCopyOwnsItsOwnHandleArraysAndFrames) {
  leak_check leaks;
  Body source(nullptr);
  // The tag here and the frame's show below are not written to the file, so the text comparison in
  // the previous test cannot notice if a clone drops them.
  source.tag = 3;
  source.inertia[4] = 2;
  // The frame starts with one reference, which passes to the list; the body releases it when it
  // goes out of scope.
  auto* frame = new Frame(&source);
  frame->show = "visible";
  source.frames.push_back(frame);

  object_ptr copy_object(source.clone(nullptr));
  Body& copy = as<Body>(copy_object.get());
  EXPECT_EQ(copy.tag, 3);
  ASSERT_EQ(copy.frames.size(), 1u);
  Frame& copied_frame = as<Frame>(copy.frames[0]);
  EXPECT_NE(&copied_frame, frame);
  EXPECT_EQ(copied_frame.parent, &copy);
  EXPECT_EQ(copied_frame.show, "visible");
  // The port must be a new object whose parent is the copied frame. Sharing it would leave one
  // port with two owners.
  EXPECT_NE(copied_frame.port, frame->port);
  EXPECT_EQ(copied_frame.port->parent, &copied_frame);
  EXPECT_NE(copy.handle, source.handle);
  EXPECT_EQ(copy.handle->parent, &copy);

  // Changes an array of the body, an array of its frame and a field of its handle, then checks
  // that the source still has its old values.
  copy.inertia[4] = 9;
  copied_frame.position[0] = 1;
  as<Handle>(copy.handle).h = 4;
  EXPECT_EQ(source.inertia[4], 2);
  EXPECT_EQ(frame->position[0], 0);
  EXPECT_EQ(as<Handle>(source.handle).h, 0);
}

TEST(Copying, AJointCopyHasNewSidesAndPrimitivesThatKeepTheirTargets) {
  leak_check leaks;
  object_ptr target(new Frame(nullptr));
  Joint source(nullptr);
  // A connection is a counted reference, not an owned child, so it needs its own retain, and the
  // target's parent stays null.
  as<JointSide>(source.base).connection = target->retain();
  source.primitives.push_back(new Primitive(&source));
  as<Primitive>(source.primitives[0]).axis = {0, 0, 1};

  object_ptr copy_object(source.clone(nullptr));
  Joint& copy = as<Joint>(copy_object.get());
  EXPECT_NE(copy.base, source.base);
  EXPECT_EQ(copy.base->parent, &copy);
  EXPECT_EQ(copy.follower->parent, &copy);
  EXPECT_EQ(as<JointSide>(copy.base).connection, target.get());
  EXPECT_EQ(as<JointSide>(copy.follower).connection, nullptr);
  // One reference each for the target pointer, the source's base and the copy's base. Destroying
  // the copy below gives back exactly one, leaving 2.
  EXPECT_EQ(target->refcount, 3);
  EXPECT_EQ(target->parent, nullptr);
  ASSERT_EQ(copy.primitives.size(), 1u);
  EXPECT_NE(copy.primitives[0], source.primitives[0]);
  EXPECT_EQ(copy.primitives[0]->parent, &copy);
  as<Primitive>(copy.primitives[0]).axis[2] = -1;
  EXPECT_EQ(as<Primitive>(source.primitives[0]).axis[2], 1);

  copy_object.reset();
  EXPECT_EQ(target->refcount, 2);
}

// Every object of a tree with the parent it should have.
void expect_parents_follow_owners(const tavex_base* object) {
  // An explicit stack replaces recursion, so the nesting depth of the tree does not use up call
  // stack.
  std::vector<const tavex_base*> pending{object};
  while (!pending.empty()) {
    const tavex_base* next = pending.back();
    pending.pop_back();
    const auto* subsystem = dynamic_cast<const Subsystem*>(next);
    // Only subsystems are opened. Other entries have their own parent checked when they are
    // pushed, but not the parents of what they hold.
    if (subsystem == nullptr) continue;
    for (const object_list* list : {&subsystem->bodies, &subsystem->joints, &subsystem->grounds,
                                    &subsystem->subsystems, &subsystem->connectionPorts}) {
      for (const tavex_base* entry : *list) {
        EXPECT_EQ(entry->parent, next) << entry->element_name();
        pending.push_back(entry);
      }
    }
  }
}

TEST(Copying, ASubsystemCopyCopiesItsSubtreeWhileSidesKeepTheirTargets) {
  leak_check leaks;
  // The frame in the body carries the number 1, and the empty Frame inside the nested joint side
  // refers to it by the same number.
  object_ptr root = read_text(R"(<KinovarXMLFile><modelName>"m"</modelName><subsystem><Subsystem>
      <bodies><Body><name>"link"</name><frames><Frame ref = "1"><name>"pin"</name></Frame>
        </frames></Body></bodies>
      <subsystems><Subsystem><joints><SimpleJoint><base><JointSide><connection>
        <Frame ref = "1"></Frame></connection></JointSide></base></SimpleJoint></joints>
      </Subsystem></subsystems><id>4</id></Subsystem></subsystem></KinovarXMLFile>)");
  ASSERT_NE(root, nullptr);
  const KinovarXMLFile& file = as<KinovarXMLFile>(root.get());
  const Subsystem& top = as<Subsystem>(file.subsystem);
  tavex_base* pin = as<Body>(top.bodies.at(0)).frames.at(0);
  // One reference from the body's list and one from the joint side.
  EXPECT_EQ(pin->refcount, 2);

  object_ptr copy_root(file.clone(nullptr));
  const KinovarXMLFile& copy_file = as<KinovarXMLFile>(copy_root.get());
  EXPECT_EQ(copy_file.modelName, "m");
  EXPECT_NE(copy_file.subsystem, file.subsystem);
  EXPECT_EQ(copy_file.subsystem->parent, copy_root.get());
  const Subsystem& copy = as<Subsystem>(copy_file.subsystem);
  EXPECT_EQ(copy.id, 4);
  expect_parents_follow_owners(&copy);

  const Subsystem& inner = as<Subsystem>(copy.subsystems.at(0));
  const Joint& joint = as<Joint>(inner.joints.at(0));
  EXPECT_STREQ(joint.element_name(), "SimpleJoint");
  // The side in the copy still points to the frame of the original document, not to the copied
  // frame. That is why the count of pin rises to 3.
  EXPECT_EQ(as<JointSide>(joint.base).connection, pin);
  EXPECT_NE(as<Body>(copy.bodies.at(0)).frames.at(0), pin);
  EXPECT_EQ(pin->refcount, 3);
  // The copy's side refers to a frame outside the copied document: written without number.
  std::string expected = element_text(root.get());
  for (std::size_t at; (at = expected.find(R"( ref = "1")")) != std::string::npos;) {
    // The searched text is 10 characters long, counting its leading space. Erasing it wherever it
    // occurs leaves both frames unnumbered, as the copy writes them.
    expected.erase(at, 10);
  }
  EXPECT_EQ(element_text(copy_root.get()), expected);
}

// A chain of subsystems, each the only entry of the one above, built as the host could.
Subsystem* subsystem_chain(int levels) {
  // The levels count includes the top one, as the loop starts at 1: 100 gives the top and 99 below
  // it. The caller takes over the top's reference.
  auto* top = new Subsystem(nullptr);
  Subsystem* level = top;
  for (int i = 1; i < levels; ++i) {
    auto* inner = new Subsystem(level);
    level->subsystems.push_back(inner);
    level = inner;
  }
  return top;
}

TEST(Copying, ChainsDeeperThanAnyStackAreCopied) {
  leak_check leaks;
  constexpr int levels = 50000;
  object_ptr chain(subsystem_chain(levels));
  // Copying with one call per level could exhaust the stack at 50000 levels. Both chains are also
  // destroyed when the test ends, so releasing them has to cope with the same depth.
  object_ptr copy(clone_child(chain.get(), nullptr));
  int depth = 0;
  for (const tavex_base* level = copy.get(); level != nullptr; ++depth) {
    const auto& subsystem = as<Subsystem>(level);
    ASSERT_NE(subsystem.handle, nullptr);
    // Assertions rather than expectations, so that a broken chain stops at its first bad level
    // instead of reporting thousands.
    ASSERT_EQ(subsystem.handle->parent, level);
    level = subsystem.subsystems.empty() ? nullptr : subsystem.subsystems.front();
    if (level != nullptr) {
      ASSERT_EQ(level->parent, &subsystem);
    }
  }
  EXPECT_EQ(depth, levels);
}

// An object whose copy always fails, as a copy fails when memory runs out.
class uncopyable : public KVObject {
 public:
  using KVObject::KVObject;
  tavex_base* clone(tavex_base*) const override { throw std::runtime_error("no copy"); }
};

TEST(Copying, AFailedCopyReleasesEverythingItHadBuilt) {
  leak_check leaks;
  object_ptr chain(subsystem_chain(100));
  Subsystem* deep = &as<Subsystem>(chain.get());
  // Sixty steps down from the top reach the 61st of 100 subsystems, so the failure happens with
  // levels both above and below it.
  for (int i = 0; i < 60; ++i) deep = &as<Subsystem>(deep->subsystems.front());
  deep->bodies.push_back(new Body(deep));
  // Placed between a body that can be copied and a joint, so that the failure falls inside a list
  // and not at its start.
  deep->bodies.push_back(new uncopyable(deep));
  deep->joints.push_back(new Joint(deep));

  EXPECT_THROW(clone_child(chain.get(), nullptr), std::runtime_error);
  // The same failure through clone itself. The object_ptr would release the result if the call
  // returned one.
  EXPECT_THROW(object_ptr(chain->clone(nullptr)), std::runtime_error);
  // The source is whole, and a copy of a part without the failing object works.
  EXPECT_EQ(deep->bodies.size(), 2u);
  object_ptr part(clone_child(deep->joints.front(), nullptr));
  EXPECT_STREQ(part->element_name(), "Joint");
}

}  // namespace
