// The module as a host session drives it, one operation after another: the fuzz input is a
// program of operations on a few handle slots, run through the host runtime with the
// module loaded as the host loads it. Whatever the program does (values of every kind and
// shape, objects assigned into their own subtrees, joint sides connected to their
// ancestors, handles let go in any order, emit and parse), the session must not crash or
// leak, and once every handle is let go no model object, handle or host array may be left.
// A file that emit reports written must read back, and a failed emit leaves no temporary
// file behind.
#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"
#include "session_support.hpp"

namespace {

using vornel::Ref;
using vornel::Value;

// The program: bytes read from the front; past the end every read gives zero.
class program {
 public:
  program(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint16_t word() {
    const std::uint16_t low = byte();
    return static_cast<std::uint16_t>(low | (byte() << 8));
  }
  std::string bytes(std::size_t n) {
    n = std::min(n, size_ - std::min(pos_, size_));
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

constexpr std::size_t slot_count = 16;

// With TAVEX_FUZZ_STATS set, how often each operation was done or refused and the most
// frequent refusals are printed at exit: what a corpus exercises.
class statistics {
 public:
  statistics() : enabled_(std::getenv("TAVEX_FUZZ_STATS") != nullptr) {
    if (enabled_) std::atexit([] { the_stats->print(); });
    the_stats = this;
  }
  void done(int op) {
    if (enabled_) ++done_[op];
  }
  void refused(int op, const char* message) {
    if (!enabled_) return;
    ++refused_[op];
    ++messages_[std::to_string(op) + ": " + std::string(message).substr(0, 90)];
  }

 private:
  void print() const {
    for (int op = 0; op < 13; ++op) {
      std::fprintf(stderr, "op %2d: %8ld done %8ld refused\n", op, done_[op], refused_[op]);
    }
    std::vector<std::pair<long, std::string>> common;
    for (const auto& [text, count] : messages_) common.emplace_back(count, text);
    std::sort(common.rbegin(), common.rend());
    for (std::size_t i = 0; i < common.size() && i < 25; ++i) {
      std::fprintf(stderr, "%8ld  %s\n", common[i].first, common[i].second.c_str());
    }
  }
  static inline statistics* the_stats = nullptr;
  bool enabled_;
  long done_[13] = {};
  long refused_[13] = {};
  std::map<std::string, long> messages_;
};

struct session {
  statistics stats;
  KDApplication* package = nullptr;
  std::vector<KDClass*> classes;  // every class of the package, "xml" and "tavex_base" too
  KDClass* xml_class = nullptr;
  std::string folder;  // a folder of this process for the files the program writes
  long long (*live_objects)() = nullptr;
};

session& the_session() {
  static session* s = [] {
    auto* made = new session;
    fuzz_support::module();
    made->package = vornel::find_package("tavex");
    made->classes = made->package->classes();
    made->xml_class = vornel::find_class(made->package, "xml");
    made->live_objects = fuzz_support::live_object_count();
    made->folder = fuzz_support::private_folder("tavex-fuzz-host");
    // Loading makes class objects, no handles and no arrays: every one later is the
    // program's.
    if (vornel::live_handles() != 0 || vnLiveArrayCount() != 0) {
      std::fprintf(stderr, "handles or arrays alive before any operation\n");
      std::abort();
    }
    return made;
  }();
  return *s;
}

// Reals that matter to a writer and a reader, and some from the program.
double real(program& p) {
  static const double specials[] = {0.0,
                                    -0.0,
                                    1.0,
                                    -2.5,
                                    1e-300,
                                    4.9e-324,
                                    1.7976931348623157e308,
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN(),
                                    123456.789,
                                    2147483648.0};
  const std::uint8_t b = p.byte();
  if (b < 2 * std::size(specials)) return specials[b % std::size(specials)];
  double x;
  const std::string raw = p.bytes(sizeof x) + std::string(sizeof x, '\0');
  std::memcpy(&x, raw.data(), sizeof x);
  return x;
}

// Texts a host user might set: from the program, or ones that are hard to write.
std::string text(program& p) {
  static const char* const specials[] = {
      "", "\"", "a\\", "\\\n", "x\"y", "<Body>", "\\\\\"", "line\nend", "ref = \"1\"", "\xff\xfe"};
  const std::uint8_t b = p.byte();
  if (b < 40) return specials[b % std::size(specials)];
  return p.bytes(b % 48);
}

Value matrix(program& p) {
  static const vnClassID classes[] = {vnDOUBLE_CLASS, vnDOUBLE_CLASS, vnDOUBLE_CLASS,
                                      vnSINGLE_CLASS, vnINT32_CLASS,  vnCHAR_CLASS,
                                      vnUNKNOWN_CLASS};
  const std::uint8_t shape = p.byte();
  vornel::Matrix m;
  // Mostly the shapes the module takes (1 x 1, 1 x 3, 3 x 1, 3 x 3), sometimes any other.
  static const int common[][2] = {{1, 1}, {1, 3}, {3, 1}, {3, 3}, {0, 0}, {1, 9}, {9, 1}, {3, 2}};
  if (shape < 128) {
    m.rows = common[shape % 8][0];
    m.columns = common[shape % 8][1];
  } else {
    m.rows = shape % 7;
    m.columns = (shape / 7) % 7;
  }
  const std::uint8_t kind = p.byte();
  m.class_id = classes[kind % std::size(classes)];
  const std::size_t count = static_cast<std::size_t>(m.rows) * static_cast<std::size_t>(m.columns);
  for (std::size_t i = 0; i < count; ++i) m.real.push_back(real(p));
  if (kind >= 200) {
    for (std::size_t i = 0; i < count; ++i) m.imag.push_back(real(p));
  }
  return Value::from_matrix(std::move(m));
}

struct machine {
  session& s;
  program& p;
  Ref slots[slot_count];

  Ref& slot() { return slots[p.byte() % slot_count]; }

  Value value() {
    switch (p.byte() % 8) {
      case 0:
        return Value();
      case 1:
        return Value::from_scalar(real(p));
      case 2:
      case 3:
        return matrix(p);
      case 4:
        return Value::from_text(text(p));
      case 5:
      case 6:
        return Value::from_handle(slot());
      default: {
        std::vector<Ref> list;
        const std::size_t n = p.byte() % 5;
        for (std::size_t i = 0; i < n; ++i) list.push_back(slot());
        return Value::from_handles(std::move(list));
      }
    }
  }

  // Keeps a handle the module handed out; handles in a list go to consecutive slots.
  void keep(const Value& v, std::size_t first) {
    if (v.kind() == vornel::ValueKind::handle) {
      slots[first % slot_count] = v.as_handle();
    } else if (v.kind() == vornel::ValueKind::handles) {
      std::size_t i = first;
      for (const Ref& h : v.as_handles()) slots[i++ % slot_count] = h;
    }
  }

  KDPropInfo* property_of(const Ref& object) {
    const std::uint8_t b = p.byte();
    if (!object) return nullptr;
    const auto all = vornel::all_properties(object.class_of());
    return all.empty() ? nullptr : all[b % all.size()];
  }

  std::string file_target() {
    switch (p.byte() % 6) {
      case 0:
        return "/dev/null";
      case 1:
        return s.folder;  // a folder: refused
      case 2:
        return s.folder + "/missing/doc.xml";
      case 3:
        return "/dev/full";
      default:
        return s.folder + "/doc.xml";
    }
  }

  Ref xml() { return vornel::create(s.xml_class); }

  void parse_into(const std::string& path, std::size_t dest) {
    const Value root = vornel::invoke(xml(), "parse", {Value::from_text(path)});
    keep(root, dest);
  }

  // Nothing but the document itself may be left in the folder.
  void check_folder() {
    DIR* dir = ::opendir(s.folder.c_str());
    if (dir == nullptr) std::abort();
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && name != "doc.xml" && name != "in.xml") {
        std::fprintf(stderr, "emit left '%s' behind\n", name.c_str());
        std::abort();
      }
    }
    ::closedir(dir);
  }

  int op = 0;

  void step() {
    op = p.byte() % 13;
    switch (op) {
      case 0: {  // create an instance of any class
        const std::uint8_t c = p.byte();
        slot() = vornel::create(s.classes[c % s.classes.size()]);
        break;
      }
      case 1: {  // read a property
        const Ref object = slot();
        KDPropInfo* property = property_of(object);
        const std::size_t dest = p.byte();
        if (property != nullptr) keep(vornel::get(object, property->getName()), dest);
        break;
      }
      case 2:
      case 3: {  // set a property to any value
        const Ref object = slot();
        KDPropInfo* property = property_of(object);
        const Value v = value();
        if (property != nullptr) vornel::set(object, property->getName(), v);
        break;
      }
      case 4: {  // invoke a method ("add_" methods mostly) with any arguments
        const Ref object = slot();
        const std::uint8_t b = p.byte();
        const std::size_t dest = p.byte();
        std::vector<Value> args;
        const std::size_t n = b >= 192 ? p.byte() % 4 : 0;
        for (std::size_t i = 0; i < n; ++i) args.push_back(value());
        // parse and emit take file names: they run only with the names the program
        // chooses from (operations 9 to 12), never with a text that could name any file.
        if (!object || object.class_of() == s.xml_class) break;
        const auto methods = vornel::all_methods(object.class_of());
        if (methods.empty()) break;
        keep(vornel::invoke(object, methods[b % methods.size()]->getName(), args), dest);
        break;
      }
      case 5:  // let a handle go
        slot().reset();
        break;
      case 6: {  // copy a handle to another slot
        const Ref source = slot();
        slot() = source;
        break;
      }
      case 7: {  // walk the handle tree: the handle above, or one below
        const Ref object = slot();
        const std::uint8_t b = p.byte();
        Ref& dest = slot();
        if (!object) break;
        if (b < 128) {
          dest = vornel::above(object);
        } else {
          const auto below = vornel::below(object);
          if (!below.empty()) dest = below[b % below.size()];
        }
        break;
      }
      case 8: {  // connect a joint side to an ancestor (a joint's side, when given a joint)
        Ref side = slot();
        const std::uint8_t b = p.byte();
        if (!side) break;
        if (side.class_of()->findProperty("connection") == nullptr) {
          if (side.class_of()->findProperty("base") == nullptr) break;
          const Value held = vornel::get(side, b < 128 ? "base" : "follower");
          if (held.kind() != vornel::ValueKind::handle) break;
          side = held.as_handle();
        }
        Ref target = side;
        for (int i = 0; i < b % 8 && target; ++i) target = vornel::above(target);
        if (target) vornel::set(side, "connection", Value::from_handle(target));
        break;
      }
      case 9:
      case 10: {  // emit, then read back what was written
        const Ref object = slot();
        const std::string target = file_target();
        const std::uint8_t b = p.byte();
        std::vector<Value> args = {Value::from_handle(object), Value::from_text(target)};
        if (b >= 192) {
          for (int i = 0; i < 3; ++i) args.push_back(Value::from_text(text(p)));
        }
        bool written = false;
        try {
          vornel::invoke(xml(), "emit", args);
          written = true;
        } catch (const vornel::Error&) {
        }
        check_folder();
        if (written && (target == "/dev/full" || target == s.folder)) {
          std::fprintf(stderr, "emit to %s reported success\n", target.c_str());
          std::abort();
        }
        if (written && target == s.folder + "/doc.xml") {
          const Value back = vornel::invoke(xml(), "parse", {Value::from_text(target)});
          if (back.kind() != vornel::ValueKind::handle) {
            std::fprintf(stderr, "emit wrote a file that parse does not read\n");
            std::abort();
          }
          keep(back, b);
        }
        break;
      }
      case 11: {  // parse a file that is there, or one that is not
        const std::uint8_t b = p.byte();
        parse_into(b < 128 ? s.folder + "/doc.xml" : b < 192 ? s.folder : "/dev/null", b);
        break;
      }
      case 12: {  // parse a text of the program
        const std::size_t n = p.word();
        const std::string body = p.bytes(n);
        const std::string path = s.folder + "/in.xml";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << body;
        parse_into(path, p.byte());
        break;
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  session& s = the_session();
  program p(data, size);
  {
    machine m{s, p, {}};
    for (int steps = 0; steps < 2000 && !p.done(); ++steps) {
      try {
        m.step();
        s.stats.done(m.op);
      } catch (const vornel::Error& e) {
        // Refused by the host or the module, with a message: the session goes on.
        s.stats.refused(m.op, e.what());
      }
    }
    // The slots are let go in the order the program leaves them, from the last.
  }
  const long long objects = s.live_objects();
  const long handles = vornel::live_handles();
  const long arrays = vnLiveArrayCount();
  if (objects != 0 || handles != 0 || arrays != 0) {
    std::fprintf(stderr, "left alive: %lld model objects, %ld handles, %ld arrays\n", objects,
                 handles, arrays);
    std::abort();
  }
  return 0;
}
