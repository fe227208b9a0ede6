// Models of a few hundred bodies in the two shapes that make big pictures: every body on
// the ground, and chains of bodies in nested subsystems.
#pragma once

#include <string>

namespace tool_test {

// Builds the XML text of synthetic models as one string, by nesting string helpers from the frames
// up to the whole document. Each call of a public builder makes its own big_model, whose counter
// hands out the frame numbers: the ground takes 1 and each body the next one. A body writes its
// frame in full under that number, and the joints name it by the number alone, so both have to use
// the same value. Names go into the text without escaping.
class big_model {
 public:
  // `count` bodies "part_001", ..., each on the ground "ground" by a joint "mount_001", ...
  static std::string on_the_ground(int count) {
    big_model m;
    const int ground = m.next_++;
    std::string bodies, joints;
    for (int i = 1; i <= count; ++i) {
      const std::string number = three_digits(i);
      const int frame = m.next_++;
      bodies += body("part_" + number, frame);
      joints += joint("mount_" + number, ground, frame);
    }
    // The joints come before the ground in the text, so here they refer to frame 1 before its full
    // element appears.
    return m.document("plant", subsystem("plant", bodies, joints, "", ground_of(ground)));
  }

  // Subsystems "station_1", ... each holding subsystems "arm_S_A", each a chain of `chain`
  // bodies "link_S_A_NN" that starts at the top subsystem's ground.
  static std::string nested(int stations, int arms, int chain) {
    big_model m;
    const int ground = m.next_++;
    std::string outer;
    for (int s = 1; s <= stations; ++s) {
      std::string inner;
      for (int a = 1; a <= arms; ++a) {
        const std::string arm = std::to_string(s) + "_" + std::to_string(a);
        std::string bodies, joints;
        // Each arm starts again at the ground; after that every joint's base is the frame of the
        // body before it.
        int previous = ground;
        for (int l = 1; l <= chain; ++l) {
          // Two digits: 7 becomes "007" and then "07". Within an arm the names stay distinct up to
          // 100 bodies.
          const std::string name = arm + "_" + three_digits(l).substr(1);
          const int frame = m.next_++;
          bodies += body("link_" + name, frame);
          joints += joint("joint_" + name, previous, frame);
          previous = frame;
        }
        inner += subsystem("arm_" + arm, bodies, joints, "", "");
      }
      outer += subsystem("station_" + std::to_string(s), "", "", inner, "");
    }
    return m.document("cell", subsystem("cell", "", "", outer, ground_of(ground)));
  }

 private:
  static std::string three_digits(int i) {
    std::string text = std::to_string(i);
    // Pads but never cuts: 42 gives "042", 1234 stays. The size test keeps the unsigned
    // subtraction from wrapping.
    return std::string(text.size() < 3 ? 3 - text.size() : 0, '0') + text;
  }
  static std::string frame(int ref, const char* name) {
    return "<Frame ref=\"" + std::to_string(ref) + "\"><name>\"" + name + "\"</name></Frame>";
  }
  // An empty Frame element with the number of the full one that frame() writes.
  static std::string reference(int ref) {
    return "<connection><Frame ref=\"" + std::to_string(ref) + "\"></Frame></connection>";
  }
  static std::string body(const std::string& name, int ref) {
    return "<Body><name>\"" + name + "\"</name><mass>1.5</mass><massUnits>\"kg\"</massUnits>" +
           "<frames>" + frame(ref, "CS1") + "</frames></Body>";
  }
  static std::string joint(const std::string& name, int base, int follower) {
    return "<SimpleJoint><name>\"" + name + "\"</name><base><JointSide>" + reference(base) +
           "</JointSide></base><follower><JointSide>" + reference(follower) +
           "</JointSide></follower><primitives><Primitive><name>\"R1\"</name><axis>0,0,1</axis>"
           "</Primitive></primitives></SimpleJoint>";
  }
  static std::string ground_of(int ref) {
    return "<Ground><name>\"ground\"</name><frame>" + frame(ref, "world") + "</frame></Ground>";
  }
  static std::string subsystem(const std::string& name, const std::string& bodies,
                               const std::string& joints, const std::string& inner,
                               const std::string& grounds) {
    return "<Subsystem><name>\"" + name + "\"</name><bodies>" + bodies + "</bodies><joints>" +
           joints + "</joints><grounds>" + grounds + "</grounds><subsystems>" + inner +
           "</subsystems></Subsystem>";
  }
  std::string document(const std::string& name, const std::string& top) const {
    return "<KinovarXMLFile><modelName>\"" + name + "\"</modelName><subsystem>" + top +
           "</subsystem></KinovarXMLFile>\n";
  }

  int next_ = 1;
};

}  // namespace tool_test
