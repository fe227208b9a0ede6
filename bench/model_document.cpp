// Writes synthetic documents line by line with the element tree's print rules: two spaces
// per level, values through the same number and string printing as the tree.
#include "bench/model_document.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/values.hpp"

namespace tavex::bench {

namespace {

class document_text {
 public:
  explicit document_text(std::size_t reserve) { text_.reserve(reserve); }

  void open(std::string_view name, int ref = 0) {
    indent();
    start_tag(name, ref);
    text_.push_back('\n');
    ++depth_;
  }
  void close(std::string_view name) {
    --depth_;
    indent();
    end_tag(name);
  }
  // A compound element without children, e.g. a reference `<Frame ref = "3"></Frame>`.
  void empty(std::string_view name, int ref = 0) {
    indent();
    start_tag(name, ref);
    end_tag(name);
  }
  void text(std::string_view name, std::string_view value) {
    indent();
    start_tag(name, 0);
    append_quoted(text_, value);
    end_tag(name);
  }
  void reals(std::string_view name, const double* values, int count) {
    indent();
    start_tag(name, 0);
    for (int i = 0; i < count; ++i) {
      if (i) text_.push_back(',');
      append_real(text_, values[i]);
    }
    end_tag(name);
  }
  void real(std::string_view name, double value) { reals(name, &value, 1); }

  std::size_t size() const { return text_.size(); }
  std::string take() { return std::move(text_); }

 private:
  void indent() { text_.append(static_cast<std::size_t>(depth_) * 2, ' '); }
  void start_tag(std::string_view name, int ref) {
    text_.push_back('<');
    text_.append(name);
    if (ref) {
      text_.append(" ref = \"");
      text_.append(std::to_string(ref));
      text_.push_back('"');
    }
    text_.push_back('>');
  }
  void end_tag(std::string_view name) {
    text_.append("</");
    text_.append(name);
    text_.append(">\n");
  }

  std::string text_;
  int depth_ = 0;
};

// Deterministic numbers with the spread of real models: some exact, most six digits, a few
// small enough for the exponent form.
class numbers {
 public:
  double next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::uint32_t bits = static_cast<std::uint32_t>(state_ >> 33);
    switch (bits % 8) {
      case 0:
        return 0.0;
      case 1:
        return 1.0;
      case 2:
        return -static_cast<double>(bits % 1000) / 8.0;
      case 3:
        return static_cast<double>(bits % 100000) * 1e-9;
      default:
        return (static_cast<double>(bits) / 4294967296.0 - 0.25) * 3.7;
    }
  }

 private:
  std::uint64_t state_ = 0x9e3779b97f4a7c15ULL;
};

class generator {
 public:
  generator(const model_shape& shape, std::size_t reserve) : shape_(shape), out_(reserve) {}

  std::string run() {
    out_.open("KinovarXMLFile");
    out_.text("formatVersion", "1.0");
    out_.text("createdUsing", "tavex benchmark generator");
    out_.text("createdFrom", "synthetic");
    out_.text("createdOn", "2024-01-01");
    out_.text("createdBy", "bench");
    out_.text("modelName", "synthetic model");
    out_.open("subsystem");
    subsystem("top", 0);
    out_.close("subsystem");
    out_.close("KinovarXMLFile");
    return out_.take();
  }

 private:
  void subsystem(const std::string& name, int level) {
    out_.open("Subsystem");
    out_.text("name", name);
    out_.text("status", level == 0 ? "" : "active");
    // The ref numbers of the frames the joints refer to: each body's base and follower frame.
    std::vector<int> base_refs, follower_refs;
    out_.open("bodies");
    for (int b = 0; b < shape_.bodies; ++b) body(name, b, base_refs, follower_refs);
    out_.close("bodies");
    out_.open("joints");
    // Joint j ties body j to the next one, round the subsystem.
    for (int j = 0; j < shape_.bodies; ++j) {
      joint(j, base_refs[static_cast<std::size_t>(j)],
            follower_refs[static_cast<std::size_t>((j + 1) % shape_.bodies)]);
    }
    out_.close("joints");
    out_.open("grounds");
    out_.open("Ground");
    out_.text("name", "ground");
    out_.text("status", "");
    out_.open("frame");
    frame("world", 0);
    out_.close("frame");
    out_.close("Ground");
    out_.close("grounds");
    if (level < shape_.depth && shape_.fan_out > 0) {
      out_.open("subsystems");
      for (int s = 0; s < shape_.fan_out; ++s) subsystem(name + "_" + std::to_string(s), level + 1);
      out_.close("subsystems");
    } else {
      out_.empty("subsystems");
    }
    out_.open("connectionPorts");
    for (int p = 0; p < 2; ++p) port(p);
    out_.close("connectionPorts");
    out_.real("id", ++subsystems_);
    out_.close("Subsystem");
  }

  void body(const std::string& owner, int b, std::vector<int>& base_refs,
            std::vector<int>& follower_refs) {
    out_.open("Body");
    out_.text("name", owner + "_body" + std::to_string(b));
    out_.text("status", "");
    out_.real("mass", 1.0 + numbers_.next() * numbers_.next());
    out_.text("massUnits", "kg");
    double inertia[9];
    for (double& v : inertia) v = numbers_.next();
    out_.reals("inertia", inertia, 9);
    out_.text("inertiaUnits", "kg*m^2");
    out_.real("volume", numbers_.next());
    out_.text("volumeUnits", "m^3");
    out_.real("surfaceArea", numbers_.next());
    out_.text("surfaceAreaUnits", "m^2");
    out_.open("frames");
    const int base = 1 % shape_.frames, follower = 3 % shape_.frames;
    int base_ref = 0, follower_ref = 0;
    for (int f = 0; f < shape_.frames; ++f) {
      int ref = 0;
      if (f == base || f == follower) ref = ++next_ref_;
      if (f == base) base_ref = ref;
      if (f == follower) follower_ref = ref;
      frame("cs" + std::to_string(f + 1), ref);
    }
    base_refs.push_back(base_ref);
    follower_refs.push_back(follower_ref);
    out_.close("frames");
    out_.text("geometryFileName", "body" + std::to_string(b) + ".stl");
    out_.close("Body");
  }

  void frame(const std::string& name, int ref) {
    out_.open("Frame", ref);
    out_.text("name", name);
    double position[3], orientation[9];
    for (double& v : position) v = numbers_.next();
    for (double& v : orientation) v = numbers_.next();
    out_.reals("position", position, 3);
    out_.text("positionOrigin", "From origin of");
    out_.text("positionReferenceFrame", "WORLD");
    out_.text("positionUnits", "m");
    out_.reals("orientation", orientation, 9);
    out_.text("orientationType", "3x3 Transform");
    out_.text("orientationUnits", "");
    out_.text("orientationReferenceFrame", "WORLD");
    out_.close("Frame");
  }

  void joint(int j, int base_ref, int follower_ref) {
    static constexpr const char* kinds[] = {"Joint", "SimpleJoint", "MasslessConnector"};
    const char* kind = kinds[j % 3];
    out_.open(kind);
    out_.text("name", "joint" + std::to_string(j));
    out_.text("status", "");
    side("base", base_ref);
    side("follower", follower_ref);
    out_.open("primitives");
    for (const char* axis_name : {"revolute", "prismatic"}) {
      out_.open("Primitive");
      out_.text("name", axis_name);
      out_.text("referenceFrame", "BASE");
      const double axis[3] = {0, 0, 1};
      out_.reals("axis", axis, 3);
      out_.close("Primitive");
    }
    out_.close("primitives");
    out_.close(kind);
  }

  void side(const char* which, int ref) {
    out_.open(which);
    out_.open("JointSide");
    out_.text("name", "");
    out_.open("connection");
    out_.empty("Frame", ref);
    out_.close("connection");
    out_.close("JointSide");
    out_.close(which);
  }

  void port(int p) {
    out_.open("Port");
    out_.text("name", "port" + std::to_string(p));
    out_.text("status", "");
    for (const char* end : {"outside", "inside"}) {
      out_.open(end);
      out_.open("Connectable");
      out_.text("name", end);
      out_.close("Connectable");
      out_.close(end);
    }
    out_.close("Port");
  }

  model_shape shape_;
  document_text out_;
  numbers numbers_;
  int next_ref_ = 0;
  int subsystems_ = 0;
};

constexpr std::string_view declaration = "<?xml version=\"1.0\"?>\n";

std::string generate(const model_shape& shape, std::size_t reserve) {
  std::string text(declaration);
  text += generator(shape, reserve).run();
  return text;
}

}  // namespace

model_shape shape_for_size(std::size_t bytes, int depth_limit) {
  // Nested less where even one body per subsystem would be too much.
  for (int depth = depth_limit;; --depth) {
    model_shape one;
    one.depth = depth;
    one.bodies = 1;
    model_shape two = one;
    two.bodies = 2;
    const double size_one = static_cast<double>(generate(one, 0).size());
    if (size_one > static_cast<double>(bytes) && depth > 0) continue;
    const double per_body = static_cast<double>(generate(two, 0).size()) - size_one;
    model_shape shape = one;
    shape.bodies = static_cast<int>(
        std::max(1.0, std::round((static_cast<double>(bytes) - size_one) / per_body) + 1));
    return shape;
  }
}

std::string make_model_document(const model_shape& shape) {
  // Roughly 4 kB a body, whatever the nesting; a generous first guess saves regrowth.
  std::size_t subsystems = 1, level = 1;
  for (int d = 0; d < shape.depth; ++d)
    subsystems += (level *= static_cast<std::size_t>(shape.fan_out));
  std::string text =
      generate(shape, subsystems * static_cast<std::size_t>(shape.bodies) * 5000 + 4096);
  text.shrink_to_fit();
  return text;
}

std::string make_model_document(std::size_t bytes) {
  return make_model_document(shape_for_size(bytes));
}

std::string make_hostile_document(hostile_shape shape, int count) {
  std::string text(declaration);
  text += "<KinovarXMLFile>\n<subsystem>\n";
  const auto n = static_cast<std::size_t>(count);
  switch (shape) {
    case hostile_shape::value_dense:
      text.reserve(n * 2 + 256);
      text += "<Subsystem><bodies><Body><name>\"dense\"</name><inertia>";
      for (std::size_t i = 0; i < n; ++i) text += i == 0 ? "1" : ",1";
      text += "</inertia></Body></bodies></Subsystem>\n";
      break;
    case hostile_shape::subsystem_targets:
    case hostile_shape::frame_targets: {
      // Both spell a reference the same way, so that the two documents are of one size.
      const bool frames = shape == hostile_shape::frame_targets;
      text += "<Subsystem><subsystems>\n<Subsystem";
      text += frames ? ">" : " ref = \"1\">";
      text += "<name>\"bodies\"</name><bodies>\n";
      for (std::size_t i = 0; i < n; ++i) {
        text += "<Body><frames><Frame";
        if (frames) text += " ref = \"" + std::to_string(i + 1) + "\"";
        text += "><name>\"f\"</name></Frame></frames></Body>\n";
      }
      text += "</bodies></Subsystem>\n</subsystems><joints>\n";
      for (std::size_t i = 0; i < n; ++i) {
        const std::string target = frames
                                       ? "<Frame ref = \"" + std::to_string(i + 1) + "\"></Frame>"
                                       : "<Subsystem ref = \"1\"></Subsystem>";
        text += "<Joint><base><JointSide><connection>" + target +
                "</connection></JointSide></base><follower><JointSide><connection>" + target +
                "</connection></JointSide></follower></Joint>\n";
      }
      text += "</joints></Subsystem>\n";
      break;
    }
    case hostile_shape::deep_nesting:
      for (std::size_t i = 0; i < n; ++i) text += "<Subsystem><subsystems>";
      for (std::size_t i = 0; i < n; ++i) text += "</subsystems></Subsystem>";
      text += "\n";
      break;
    case hostile_shape::joint_chain: {
      auto frame = [](std::size_t ref) {
        return "<Frame ref = \"" + std::to_string(ref) + "\"><name>\"f\"</name></Frame>";
      };
      auto connection = [](const char* side, std::size_t ref) {
        return std::string("<") + side + "><JointSide><connection><Frame ref = \"" +
               std::to_string(ref) + "\"></Frame></connection></JointSide></" + side + ">";
      };
      text += "<Subsystem><grounds><Ground><frame>" + frame(1) + "</frame></Ground></grounds>\n";
      text += "<bodies>\n";
      for (std::size_t i = 1; i <= n; ++i) {
        text += "<Body><name>\"b" + std::to_string(i) + "\"</name><frames>" + frame(i + 1) +
                "</frames></Body>\n";
      }
      text += "</bodies><joints>\n";
      for (std::size_t i = 1; i <= n; ++i) {
        text += "<Joint>" + connection("base", i) + connection("follower", i + 1) + "</Joint>\n";
      }
      text += "</joints></Subsystem>\n";
      break;
    }
    case hostile_shape::findings_on_one_line:
    case hostile_shape::findings_on_lines: {
      const char* between = shape == hostile_shape::findings_on_lines ? "\n" : "";
      text += "<Subsystem><bodies><Body><frames>";
      for (std::size_t i = 0; i < n; ++i) {
        text += between;
        text += "<Frame unread = \"1\"><name>\"f\"</name></Frame>";
      }
      text += "</frames></Body></bodies></Subsystem>\n";
      break;
    }
    case hostile_shape::named_bodies:
    case hostile_shape::named_subsystems: {
      const bool bodies = shape == hostile_shape::named_bodies;
      const std::string open = bodies ? "<Body><name>\"b" : "<Subsystem><name>\"s";
      const char* close = bodies ? "\"</name></Body>\n" : "\"</name></Subsystem>\n";
      text += bodies ? "<Subsystem><bodies>\n" : "<Subsystem><subsystems>\n";
      for (std::size_t i = 0; i < n; ++i) text += open + std::to_string(i) + close;
      text += bodies ? "</bodies></Subsystem>\n" : "</subsystems></Subsystem>\n";
      break;
    }
    case hostile_shape::empty_elements:
      text.reserve(n * 8 + 256);
      text += "<Subsystem><bodies><Body>\n";
      for (std::size_t i = 0; i < n; ++i) text += "<e></e>\n";
      text += "</Body></bodies></Subsystem>\n";
      break;
  }
  text += "</subsystem>\n</KinovarXMLFile>\n";
  return text;
}

bool hostile_shape_named(std::string_view name, hostile_shape& shape) {
  static constexpr std::pair<std::string_view, hostile_shape> names[] = {
      {"value_dense", hostile_shape::value_dense},
      {"subsystem_targets", hostile_shape::subsystem_targets},
      {"frame_targets", hostile_shape::frame_targets},
      {"deep_nesting", hostile_shape::deep_nesting},
      {"joint_chain", hostile_shape::joint_chain},
      {"findings_on_one_line", hostile_shape::findings_on_one_line},
      {"findings_on_lines", hostile_shape::findings_on_lines},
      {"empty_elements", hostile_shape::empty_elements},
      {"named_bodies", hostile_shape::named_bodies},
      {"named_subsystems", hostile_shape::named_subsystems},
  };
  for (const auto& [known, value] : names) {
    if (known == name) {
      shape = value;
      return true;
    }
  }
  return false;
}

}  // namespace tavex::bench
