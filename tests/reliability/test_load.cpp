// Load: a document of a million objects read, written, read again, copied and destroyed;
// a host session that parses and lets go of a model a thousand times stays the same size.
#include <chrono>
#include <cstdio>

#include "model/body.hpp"
#include "model/joint.hpp"
#include "model/joint_side.hpp"
#include "model/kinovar_xml_file.hpp"
#include "model/subsystem.hpp"
#include "reliability_support.hpp"
#include "runtime/runtime.hpp"
#include "support/document_compare.hpp"

namespace {

using namespace reliability;

// A document in the short form a model generator might write (names only; every other
// field takes its default): `bodies` bodies with four frames each, and joints whose two
// sides refer to frames by ref number, two frames per joint.
struct generated_document {
  std::string text;
  std::size_t joints = 0;
};

generated_document model_document(std::size_t bodies) {
  generated_document doc;
  const std::size_t frames = bodies * 4;
  doc.joints = frames / 2;
  std::string& t = doc.text;
  t.reserve(bodies * 260 + doc.joints * 200);
  t += "<KinovarXMLFile>\n<modelName>\"load\"</modelName>\n<subsystem>\n<Subsystem>\n<bodies>\n";
  std::size_t ref = 0;
  for (std::size_t b = 0; b < bodies; ++b) {
    t += "<Body><name>\"b" + std::to_string(b) + "\"</name><frames>\n";
    for (int f = 0; f < 4; ++f) {
      t += "<Frame ref = \"" + std::to_string(++ref) + "\"><name>\"f\"</name></Frame>\n";
    }
    t += "</frames></Body>\n";
  }
  t += "</bodies>\n<joints>\n";
  for (std::size_t j = 0; j < doc.joints; ++j) {
    t += "<SimpleJoint><name>\"j\"</name><base><JointSide><connection><Frame ref = \"" +
         std::to_string(2 * j + 1) +
         "\"></Frame></connection></JointSide></base><follower><JointSide><connection>"
         "<Frame ref = \"" +
         std::to_string(2 * j + 2) +
         "\"></Frame></connection></JointSide></follower>"
         "</SimpleJoint>\n";
  }
  t += "</joints>\n</Subsystem>\n</subsystem>\n</KinovarXMLFile>\n";
  return doc;
}

const tavex::Subsystem& top_subsystem(const tavex::tavex_base* root) {
  return dynamic_cast<const tavex::Subsystem&>(
      *dynamic_cast<const tavex::KinovarXMLFile&>(*root).subsystem);
}

// The last joint's follower is connected to the very last frame of the last body.
void expect_connected(const tavex::tavex_base* root) {
  const tavex::Subsystem& top = top_subsystem(root);
  ASSERT_FALSE(top.joints.empty());
  const auto& joint = dynamic_cast<const tavex::Joint&>(*top.joints.back());
  const auto& side = dynamic_cast<const tavex::JointSide&>(*joint.follower);
  const auto& body = dynamic_cast<const tavex::Body&>(*top.bodies.back());
  EXPECT_EQ(side.connection, body.frames.back());
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class Load : public FolderTest {};

TEST_F(Load, AMillionObjectsAreReadWrittenReadAgainCopiedAndDestroyed) {
  // Under a sanitizer every allocation is tracked and every freed block held back for a
  // while, so a million objects take minutes and gigabytes; a tenth of them goes through
  // the same paths there.
  const std::size_t wanted = sanitized ? 100000 : 1000000;
  // Objects per body (its frames and joints, and the defaults each object owns) from two
  // small documents; the large one must hold exactly as many per body.
  auto objects_in = [](std::size_t bodies) {
    const std::int64_t before = tavex::live_object_count();
    const object_ptr root = read_text(model_document(bodies).text);
    return static_cast<std::size_t>(tavex::live_object_count() - before);
  };
  const std::size_t per_body = objects_in(2) - objects_in(1);
  const std::size_t fixed = objects_in(1) - per_body;
  ASSERT_GT(per_body, 0u);
  const std::size_t bodies = (wanted - fixed + per_body - 1) / per_body;
  const generated_document doc = model_document(bodies);
  const std::size_t objects = fixed + bodies * per_body;
  const std::int64_t before = tavex::live_object_count();
  auto start = std::chrono::steady_clock::now();

  std::string written;
  {
    const object_ptr root = read_text(doc.text);
    ASSERT_TRUE(root);
    EXPECT_EQ(static_cast<std::size_t>(tavex::live_object_count() - before), objects);
    EXPECT_EQ(top_subsystem(root.get()).joints.size(), doc.joints);
    expect_connected(root.get());
    std::printf("read %zu objects from %zu bytes: %.2f s\n", objects, doc.text.size(),
                seconds_since(start));

    start = std::chrono::steady_clock::now();
    written = write_text(root.get());
    std::printf("written as %zu bytes: %.2f s\n", written.size(), seconds_since(start));
  }
  EXPECT_EQ(tavex::live_object_count(), before);

  start = std::chrono::steady_clock::now();
  const object_ptr again = read_text(written);
  ASSERT_TRUE(again);
  EXPECT_EQ(static_cast<std::size_t>(tavex::live_object_count() - before), objects);
  expect_connected(again.get());
  // Every frame a joint refers to is shared, so every one of them is numbered.
  EXPECT_EQ(tavex_test::same_document(write_text(again.get()), written), true);
  std::printf("read back and written again: %.2f s\n", seconds_since(start));

  start = std::chrono::steady_clock::now();
  {
    const object_ptr copy(again->clone(nullptr));
    EXPECT_EQ(static_cast<std::size_t>(tavex::live_object_count() - before), 2 * objects);
    // The copy's joint sides keep the targets of the original's.
    const tavex::Subsystem& top = top_subsystem(copy.get());
    const auto& joint = dynamic_cast<const tavex::Joint&>(*top.joints.back());
    EXPECT_EQ(
        dynamic_cast<const tavex::JointSide&>(*joint.follower).connection,
        dynamic_cast<const tavex::Body&>(*top_subsystem(again.get()).bodies.back()).frames.back());
  }
  EXPECT_EQ(static_cast<std::size_t>(tavex::live_object_count() - before), objects);
  std::printf("copied and the copy destroyed: %.2f s\n", seconds_since(start));
}

// The module as a host session uses it: parse an example, read through it, let it go.
TEST_F(Load, AThousandParsesAndLetGoesKeepResidentMemoryFlat) {
  vornel::Module& module = vornel::load_module(TAVEX_MODULE_PATH);
  auto* live = reinterpret_cast<long long (*)()>(module.symbol("tavex_live_object_count"));
  ASSERT_NE(live, nullptr);
  const vornel::Ref xml = vornel::create(vornel::find_class("tavex", "xml"));
  const std::string file = example("robot_arm.xml").string();
  const long handles = vornel::live_handles();

  auto cycle = [&] {
    const vornel::Value parsed = vornel::invoke(xml, "parse", {vornel::Value::from_text(file)});
    ASSERT_EQ(parsed.kind(), vornel::ValueKind::handle);
    const vornel::Ref root = parsed.as_handle();
    const vornel::Ref top = vornel::get(root, "subsystem").as_handle();
    const vornel::Value bodies = vornel::get(top, "bodies");
    for (const vornel::Ref& body : bodies.as_handles()) {
      vornel::set(body, "mass", vornel::Value::from_scalar(3.5));
      (void)vornel::get(body, "frames");
    }
  };
  // The first cycles fill the allocator's caches; the figure compared is taken after them.
  cycle();
  const std::size_t after_one = resident_bytes();
  for (int i = 1; i < 10; ++i) cycle();
  const std::size_t first = resident_bytes();
  for (int i = 10; i < 1000; ++i) cycle();
  const std::size_t last = resident_bytes();
  std::printf("resident memory after 1 cycle: %zu kB, after 10: %zu kB, after 1000: %zu kB\n",
              after_one / 1024, first / 1024, last / 1024);
  EXPECT_EQ(live(), 0);
  EXPECT_EQ(vornel::live_handles(), handles);
  // A model that stayed alive would add its objects on every cycle, megabytes in all.
  if (sanitized) GTEST_SKIP() << "the sanitizer holds freed memory back; only the counts apply";
  EXPECT_LT(last, first + (std::size_t{2} << 20));
}

}  // namespace
