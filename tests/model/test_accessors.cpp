// The access functions the host uses, reached through the class table as the host binding
// reaches them: every field bound to its own row, owned objects and lists copied in (also
// when the given object is the current value, an ancestor or a descendant), the shared
// connection kept free of cycles.
#include <cstring>
#include <string>

#include "model/body.hpp"
#include "model/frame.hpp"
#include "model/ground.hpp"
#include "model/joint.hpp"
#include "model/joint_side.hpp"
#include "model/kinovar_xml_file.hpp"
#include "model/port.hpp"
#include "model/subsystem.hpp"
#include "model_documents.hpp"

namespace {

using namespace tavex;
using namespace tavex_test;

// The row of a property of a class or of one of its superclasses.
const property_row& row(const char* class_name, const char* property) {
  for (const class_description* cls = find_model_class(class_name); cls != nullptr;
       cls = find_model_class(cls->superclass)) {
    for (const property_row& r : cls->properties) {
      if (std::strcmp(r.name, property) == 0) return r;
    }
  }
  throw std::out_of_range(std::string("no property ") + property);
}

tavex_base* get_object(tavex_base* owner, const char* property) {
  return row(owner->element_name(), property).object(owner, access_mode::get, nullptr);
}
tavex_base* set_object(tavex_base* owner, const char* property, tavex_base* value) {
  return row(owner->element_name(), property).object(owner, access_mode::set, value);
}

TEST(Accessors, EveryScalarRowReadsAndWritesAFieldOfItsOwn) {
  for (const class_description& cls : model_classes()) {
    object_ptr object(cls.construct(nullptr));
    // Set every row to a value of its own, then read them all back.
    int n = 0;
    auto each_row = [&](auto&& visit) {
      for (const class_description* c = &cls; c != nullptr; c = find_model_class(c->superclass)) {
        for (const property_row& r : c->properties) visit(r);
      }
    };
    each_row([&](const property_row& r) {
      ++n;
      switch (r.kind) {
        case field_kind::text:
          r.text(object.get(), access_mode::set, r.name);
          break;
        case field_kind::real:
          r.real(object.get(), access_mode::set, n);
          break;
        case field_kind::reals: {
          double values[9];
          for (int i = 0; i < 9; ++i) values[i] = n * 10 + i;
          r.matrix(object.get(), access_mode::set, values);
          break;
        }
        default:
          break;
      }
    });
    n = 0;
    each_row([&](const property_row& r) {
      ++n;
      switch (r.kind) {
        case field_kind::text:
          EXPECT_EQ(r.text(object.get(), access_mode::get, ""), r.name) << cls.name;
          break;
        case field_kind::real:
          EXPECT_EQ(r.real(object.get(), access_mode::get, 0), n) << cls.name << "." << r.name;
          break;
        case field_kind::reals: {
          const double* values = r.matrix(object.get(), access_mode::get, nullptr);
          ASSERT_TRUE(r.count == 3 || r.count == 9) << r.name;
          for (std::size_t i = 0; i < r.count; ++i) EXPECT_EQ(values[i], n * 10 + i) << r.name;
          break;
        }
        default:
          break;
      }
    });
  }
}

TEST(Accessors, MatrixSetCopiesAlsoFromTheOwnersOwnValues) {
  Frame frame(nullptr);
  frame.orientation = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  const property_row& orientation = row("Frame", "orientation");
  double* own = orientation.matrix(&frame, access_mode::get, nullptr);
  EXPECT_EQ(own, frame.orientation.data());
  orientation.matrix(&frame, access_mode::set, own);
  orientation.matrix(&frame, access_mode::set, nullptr);
  EXPECT_EQ(frame.orientation, (std::array<double, 9>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(Accessors, AnOwnedObjectIsReplacedByACopyAndTheOldOneIsOrphaned) {
  leak_check leaks;
  object_ptr ground(new Ground(nullptr));
  object_ptr given(new Frame(nullptr));
  as<Frame>(given.get()).name = "given";
  tavex_base* old = as<Ground>(ground.get()).frame->retain();  // as a host handle would

  tavex_base* stored = set_object(ground.get(), "frame", given.get());
  EXPECT_NE(stored, given.get());
  EXPECT_EQ(stored, as<Ground>(ground.get()).frame);
  EXPECT_EQ(stored->parent, ground.get());
  EXPECT_EQ(as<Frame>(stored).name, "given");
  EXPECT_EQ(old->parent, nullptr);
  EXPECT_EQ(old->refcount, 1);
  tavex_base::release(old);

  as<Frame>(given.get()).name = "changed later";
  EXPECT_EQ(as<Frame>(stored).name, "given");
  EXPECT_EQ(set_object(ground.get(), "frame", nullptr), stored);
}

TEST(Accessors, AnOwnedObjectMayBeSetToItsOwnValue) {
  leak_check leaks;
  // No other reference: the old value goes as soon as its copy is stored.
  object_ptr joint(new Joint(nullptr));
  auto& side = as<JointSide>(as<Joint>(joint.get()).base);
  side.name = "base side";
  tavex_base* stored = set_object(joint.get(), "base", &side);
  EXPECT_EQ(as<JointSide>(stored).name, "base side");
  EXPECT_EQ(stored->parent, joint.get());
  EXPECT_EQ(as<Joint>(joint.get()).base, stored);
}

// A document whose top subsystem holds, in its "subsystems" list, a second document root
// with a subsystem of its own: readers take whatever an element makes.
constexpr const char* nested_roots = R"(<KinovarXMLFile><subsystem><Subsystem>
  <name>"outer"</name><bodies><Body><name>"b"</name></Body></bodies>
  <subsystems><KinovarXMLFile><modelName>"inner root"</modelName><subsystem><Subsystem>
    <name>"inner"</name><subsystems><Subsystem><name>"innermost"</name></Subsystem>
    </subsystems></Subsystem></subsystem></KinovarXMLFile></subsystems>
</Subsystem></subsystem></KinovarXMLFile>)";

TEST(Accessors, AnOwnedObjectMayBeSetToAnAncestor) {
  leak_check leaks;
  object_ptr root = read_text(nested_roots);
  ASSERT_NE(root, nullptr);
  tavex_base* outer = get_object(root.get(), "subsystem");
  tavex_base* inner_root = as<Subsystem>(outer).subsystems.at(0);
  ASSERT_STREQ(inner_root->element_name(), "KinovarXMLFile");

  // The inner root's subsystem becomes a copy of the subsystem that holds the inner root.
  tavex_base* stored = set_object(inner_root, "subsystem", outer);
  const Subsystem& copy = as<Subsystem>(stored);
  EXPECT_EQ(copy.name, "outer");
  EXPECT_EQ(copy.parent, inner_root);
  ASSERT_EQ(copy.subsystems.size(), 1u);
  const auto& copied_inner_root = as<KinovarXMLFile>(copy.subsystems[0]);
  EXPECT_EQ(copied_inner_root.modelName, "inner root");
  EXPECT_EQ(as<Subsystem>(copied_inner_root.subsystem).name, "inner");
  EXPECT_EQ(as<Body>(copy.bodies.at(0)).name, "b");
  // The whole tree still writes and reads back.
  object_ptr again = read_text(write_text(root.get()));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(write_text(again.get()), write_text(root.get()));
}

TEST(Accessors, AnOwnedObjectMayBeSetToADescendant) {
  leak_check leaks;
  object_ptr root = read_text(nested_roots);
  ASSERT_NE(root, nullptr);
  tavex_base* outer = get_object(root.get(), "subsystem");
  auto& inner_root = as<KinovarXMLFile>(as<Subsystem>(outer).subsystems.at(0));
  tavex_base* innermost = as<Subsystem>(inner_root.subsystem).subsystems.at(0);

  // Nothing else holds the descendant: it is copied before the old value takes it along.
  tavex_base* stored = set_object(root.get(), "subsystem", innermost);
  EXPECT_EQ(as<Subsystem>(stored).name, "innermost");
  EXPECT_EQ(stored->parent, root.get());
  EXPECT_EQ(as<KinovarXMLFile>(root.get()).subsystem, stored);
}

struct list_case {
  const char* owner;
  const char* list;
  const char* element;
};

TEST(Accessors, ListsAddDefaultsAndCopiesClearAndWalk) {
  leak_check leaks;
  const list_case cases[] = {
      {"Body", "frames", "Frame"},
      {"Joint", "primitives", "Primitive"},
      {"Subsystem", "bodies", "Body"},
      {"Subsystem", "joints", "Joint"},
      {"Subsystem", "grounds", "Ground"},
      {"Subsystem", "subsystems", "Subsystem"},
      {"Subsystem", "connectionPorts", "Port"},
  };
  for (const list_case& c : cases) {
    object_ptr owner(find_model_class(c.owner)->construct(nullptr));
    const property_row& r = row(c.owner, c.list);
    ASSERT_EQ(r.kind, field_kind::list);
    EXPECT_STREQ(r.class_name, c.element);
    tavex_base* o = owner.get();

    EXPECT_EQ(r.list(o, list_begin, nullptr), r.list(o, list_end, nullptr));
    auto added = r.list(o, list_add_new, nullptr);
    ASSERT_EQ(std::next(added), r.list(o, list_end, nullptr));
    EXPECT_STREQ((*added)->element_name(), c.element) << c.list;
    EXPECT_EQ((*added)->parent, o);
    EXPECT_EQ((*added)->refcount, 1);
    as<KVObject>(*added).name = "first";

    auto copied = r.list(o, list_add_copy, *added);
    EXPECT_EQ(copied - r.list(o, list_begin, nullptr), 1);
    EXPECT_NE(*copied, *r.list(o, list_begin, nullptr));
    EXPECT_EQ(as<KVObject>(*copied).name, "first");
    EXPECT_EQ((*copied)->parent, o);

    tavex_base* held = (*copied)->retain();  // as a host handle would
    auto cleared = r.list(o, list_clear, nullptr);
    EXPECT_EQ(cleared, r.list(o, list_end, nullptr));
    EXPECT_EQ(held->parent, nullptr);
    auto nothing_added = r.list(o, list_add_copy, nullptr);
    EXPECT_EQ(nothing_added, r.list(o, list_end, nullptr));
    // The host sets a list by clearing it and adding copies of the given objects.
    r.list(o, list_add_copy, held);
    EXPECT_EQ(r.list(o, list_end, nullptr) - r.list(o, list_begin, nullptr), 1);
    tavex_base::release(held);
  }
}

TEST(Accessors, AListMayReceiveACopyOfItsOwner) {
  leak_check leaks;
  object_ptr subsystem(new Subsystem(nullptr));
  as<Subsystem>(subsystem.get()).name = "self";
  const property_row& subsystems = row("Subsystem", "subsystems");
  subsystems.list(subsystem.get(), list_add_new, nullptr);
  auto copy = subsystems.list(subsystem.get(), list_add_copy, subsystem.get());
  const Subsystem& inner = as<Subsystem>(*copy);
  EXPECT_EQ(inner.name, "self");
  // The copy was made before it joined the list: it holds the one default entry only.
  ASSERT_EQ(inner.subsystems.size(), 1u);
  EXPECT_TRUE(as<Subsystem>(inner.subsystems[0]).subsystems.empty());
}

// A model with a joint whose sides can be connected to frames and ports around it.
class Connections : public ::testing::Test {
 protected:
  void SetUp() override {
    root = read_text(R"(<KinovarXMLFile><subsystem><Subsystem>
      <bodies><Body><frames><Frame><name>"pin"</name></Frame></frames></Body></bodies>
      <joints><Joint><name>"j"</name></Joint><Joint><name>"k"</name></Joint></joints>
      <connectionPorts><Port><name>"p"</name><inside><JointSide><name>"end"</name>
        </JointSide></inside></Port></connectionPorts>
    </Subsystem></subsystem></KinovarXMLFile>)");
    ASSERT_NE(root, nullptr);
    top = &as<Subsystem>(as<KinovarXMLFile>(root.get()).subsystem);
    pin = as<Body>(top->bodies.at(0)).frames.at(0);
    joint = &as<Joint>(top->joints.at(0));
    other_joint = &as<Joint>(top->joints.at(1));
    port = &as<Port>(top->connectionPorts.at(0));
    side = &as<JointSide>(joint->base);
  }

  tavex_base* connect(JointSide* s, tavex_base* target) {
    return row("JointSide", "connection").object(s, access_mode::set, target);
  }

  object_ptr root;
  Subsystem* top = nullptr;
  tavex_base* pin = nullptr;
  Joint* joint = nullptr;
  Joint* other_joint = nullptr;
  Port* port = nullptr;
  JointSide* side = nullptr;
};

TEST_F(Connections, TheConnectionIsSharedNotCopied) {
  EXPECT_EQ(connect(side, pin), pin);
  EXPECT_EQ(pin->refcount, 2);
  EXPECT_EQ(pin->parent, top->bodies.at(0));
  EXPECT_EQ(connect(side, port->inside), port->inside);
  EXPECT_EQ(pin->refcount, 1);
  EXPECT_EQ(connect(side, nullptr), port->inside);
  EXPECT_EQ(connect(side, port->inside), port->inside);
  EXPECT_EQ(port->inside->refcount, 2);
}

TEST_F(Connections, TargetsThatWouldHoldTheSideAreRefused) {
  connect(side, pin);
  auto& follower = as<JointSide>(joint->follower);
  auto& end = as<JointSide>(port->inside);
  connect(&end, &follower);  // the port end holds the follower side: allowed

  struct refused_case {
    const char* what;
    tavex_base* target;
  };
  const refused_case refused[] = {
      {"the side itself", side},
      {"its joint", joint},
      {"its subsystem", top},
      {"the document root", root.get()},
  };
  for (const refused_case& c : refused) {
    EXPECT_TRUE(side->would_cycle(c.target)) << c.what;
    EXPECT_EQ(connect(side, c.target), pin) << c.what;
  }
  // The follower is held by the port end; the end may not then be held by the follower.
  EXPECT_TRUE(follower.would_cycle(&end));
  EXPECT_EQ(connect(&follower, &end), nullptr);
  // Nor may it hold a side that leads to the end through a further connection.
  auto& other_base = as<JointSide>(other_joint->base);
  EXPECT_EQ(connect(&other_base, &end), &end);
  EXPECT_TRUE(follower.would_cycle(&other_base));
  EXPECT_EQ(connect(&follower, &other_base), nullptr);
  // Nor an object that owns such a side: the port owns the end, the other joint its base.
  EXPECT_TRUE(follower.would_cycle(port));
  EXPECT_TRUE(follower.would_cycle(other_joint));
  EXPECT_FALSE(side->would_cycle(port));

  EXPECT_FALSE(side->would_cycle(pin));
  EXPECT_FALSE(side->would_cycle(other_joint));
  EXPECT_FALSE(side->would_cycle(nullptr));
  EXPECT_EQ(pin->refcount, 2);
}

TEST_F(Connections, ACopyPlacedInsideItsOwnTargetDropsTheConnection) {
  // A file may connect a side to a subsystem that does not hold it. Copying that side's
  // joint into the very subsystem would make the subsystem hold itself.
  auto* inner = new Subsystem(top);
  top->subsystems.push_back(inner);
  connect(side, inner);
  EXPECT_EQ(side->connection, inner);
  const property_row& joints = row("Subsystem", "joints");
  auto copy = joints.list(inner, list_add_copy, joint);
  EXPECT_EQ(as<JointSide>(as<Joint>(*copy).base).connection, nullptr);
  // Elsewhere the copy keeps the target.
  auto kept = joints.list(top, list_add_copy, joint);
  EXPECT_EQ(as<JointSide>(as<Joint>(*kept).base).connection, inner);
}

}  // namespace
