// One phase of the benchmark, run once in a process of its own so that no phase inherits
// another's heap or page cache state:
//   tavex_bench_phase <phase> <document> [output] [count]
// Prints one line: "<cpu seconds> <bytes> <peak kB> <check> <wall seconds>", where the
// seconds are those of the timed part only (processor time of the process, and elapsed
// time; on a shared machine the first is the steadier), bytes the document size (read phases) or
// the bytes written (write phases), peak the rise of the resident set during the phase over what
// the process held before the phase's data existed, and check a number derived from the work done
// (tokens, values, objects).
//
// Phases:
//   scan           the scanner over the document in memory: tokens, no values
//   parse          scanner and parser into the element tree, from memory
//   packed         scanner and parser into the packed document the reader reads from
//   read           the file to model objects as the module's parse does it (the element
//                  tree freed and the references resolved before the clock stops)
//   emit           the model read from the file, written back as the module's emit does
//   pugi_parse     pugixml's in-place parse of the document in memory
//   pugi_numbers   the same, then every number in element text converted to double
//   pugi_save      pugixml's save of the parsed document to a file
//   pugi_safe_save the same save made as safely as the tool writes (a temporary file beside
//                  the output, flushed to the disk, renamed over it, the folder flushed)
//   pugi_convert   file to DOM with every number converted and every string copied, and
//                  back to a file as pugi_safe_save writes it; a whole process
//   pugi_first     pugixml's load_file, then every number converted and every string
//                  copied, as a model keeps them: the first call of a fresh process, as
//                  "read" is for tavex
//   read_repeated  "read" <count> times in one process (default 3); the figures are the
//                  median call's, the peak that of all
//   pugi_repeated  "pugi_first" the same way
//   shared_emit    emit of a model with <count> objects (default 1000000) each written in
//                  full and referred to once, so that every one is numbered
//   unshared_emit  the same model without the references: nothing to number
//   numbering      both of those models in one process, their emits taken in turn
//                  (TAVEX_BENCH_REPEAT times each, default 3), so that both meet the same
//                  heap and page state; prints "<shared s> <unshared s> <shared bytes>
//                  <unshared bytes>", the fastest processor time of each
//   verify         reads and emits the document and tells whether the text is the same
//                  apart from ref numbers
//   spawn PROGRAM ARGS...  runs the program (its output and messages thrown away) and prints its
//                  processor time, peak and exit status in place of bytes and check
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <pugixml.hpp>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "bench/process_status.hpp"
#include "host/document_io.hpp"
#include "model/class_table.hpp"
#include "model/joint.hpp"
#include "model/joint_side.hpp"
#include "model/kinovar_xml_file.hpp"
#include "model/port.hpp"
#include "model/subsystem.hpp"
#include "xml/packed_document.hpp"
#include "xml/parser.hpp"
#include "xml/reader.hpp"
#include "xml/scanner.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

using tavex_bench::status_kb;

// The peak resident size is reset to the current one, so that what came before (reading
// the model an emit writes) does not count.
void reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

std::string file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(1);
  }
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(1);
  }
  return bytes;
}

long long file_size(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<long long>(in.tellg()) : -1;
}

// An input stream over bytes held elsewhere, without copying them.
class memory_buf : public std::streambuf {
 public:
  explicit memory_buf(std::string& bytes) {
    setg(bytes.data(), bytes.data(), bytes.data() + bytes.size());
  }
};

struct releaser {
  void operator()(tavex::tavex_base* object) const { tavex::tavex_base::release(object); }
};
using object_ptr = std::unique_ptr<tavex::tavex_base, releaser>;

object_ptr read_model(const char* path) {
  object_ptr root(tavex::read_document_file(path));
  if (!root) {
    std::fprintf(stderr, "%s is not read as a model document\n", path);
    std::exit(1);
  }
  return root;
}

// Every number in element text converted and every string copied, as a model reader
// does: comma-separated values, quoted strings kept (unescaped) in `strings`, a minus sign
// before a number taken with it.
std::size_t convert_numbers(const pugi::xml_node& root, double& sum,
                            std::vector<std::string>& strings) {
  std::size_t count = 0;
  for (pugi::xml_node node = root.first_child(); node;) {
    if (node.type() == pugi::node_pcdata) {
      const char* p = node.value();
      while (*p) {
        while (*p == ' ' || *p == '\n' || *p == '\t' || *p == ',') ++p;
        if (*p == '"') {
          std::string& text = strings.emplace_back();
          ++p;
          while (*p && *p != '"') {
            if (*p == '\\' && p[1]) ++p;
            text.push_back(*p++);
          }
          if (*p) ++p;
          continue;
        }
        if (!*p) break;
        const char* end = p;
        while (*end && *end != ',') ++end;
        double value = 0;
        const char* digits = *p == '-' ? p + 1 : p;
        if (std::from_chars(digits, end, value).ec == std::errc()) {
          sum += *p == '-' ? -value : value;
          ++count;
        }
        p = end;
      }
    }
    // Depth first, without recursion.
    if (node.first_child()) {
      node = node.first_child();
    } else {
      while (node && !node.next_sibling() && node != root) node = node.parent();
      if (!node || node == root) break;
      node = node.next_sibling();
    }
  }
  return count;
}

// The numbers and strings of a loaded document taken as a model reader takes them; the
// count of numbers.
double take_values(const pugi::xml_document& dom) {
  double sum = 0;
  std::vector<std::string> strings;
  const std::size_t count = convert_numbers(dom, sum, strings);
  if (sum == 0.125 && strings.empty()) std::puts("");  // keeps the work from being left out
  return static_cast<double>(count);
}

// pugixml's save as safely as the tool writes: a temporary file in the output's folder,
// flushed to the disk, renamed over the output, and the folder flushed so that the rename
// lasts. Any failure ends the process.
void safe_save(const pugi::xml_document& dom, const char* output) {
  std::string temporary = std::string(output) + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) std::exit(1);
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) std::exit(1);
  pugi::xml_writer_file writer(file);
  dom.save(writer, "  ");
  if (std::fflush(file) != 0 || fsync(fd) != 0 || std::fclose(file) != 0 ||
      std::rename(temporary.c_str(), output) != 0) {
    std::exit(1);
  }
  std::string folder = output;
  const std::size_t slash = folder.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  const int entries = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (entries < 0 || fsync(entries) != 0 || close(entries) != 0) std::exit(1);
}

// A model whose `count` port ends are written in full and each referred to by one joint
// side when `shared`, so that the writer numbers every one of them.
object_ptr shared_objects_model(long count, bool shared) {
  using namespace tavex;
  object_ptr root(new KinovarXMLFile(nullptr));
  auto* top = static_cast<Subsystem*>(static_cast<KinovarXMLFile*>(root.get())->subsystem);
  const long pairs = count / 2;
  top->connectionPorts.reserve(static_cast<std::size_t>(pairs));
  top->joints.reserve(static_cast<std::size_t>(pairs));
  for (long i = 0; i < pairs; ++i) {
    auto* port = new Port(top);
    top->connectionPorts.push_back(port);
    auto* joint = new Joint(top);
    top->joints.push_back(joint);
    if (shared) {
      static_cast<JointSide*>(joint->base)->connection = port->outside->retain();
      static_cast<JointSide*>(joint->follower)->connection = port->inside->retain();
    }
  }
  return root;
}

// The text with every ` ref = "N"` taken out.
std::string without_refs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  constexpr std::string_view mark = " ref = \"";
  std::size_t i = 0;
  for (;;) {
    const std::size_t at = text.find(mark, i);
    if (at == std::string_view::npos) break;
    out.append(text.substr(i, at - i));
    i = text.find('"', at + mark.size()) + 1;
  }
  out.append(text.substr(i));
  return out;
}

// Runs a program to its end and prints "<cpu seconds> 0 <peak kB> <exit status> <wall
// seconds>" for it. A process's peak resident size counts what its parent held when it
// forked; run from here, that is this small program rather than the benchmark's driver.
int spawn(char** program) {
  const auto start = clock_type::now();
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execv(program[0], program);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) < 0) return 1;
  const double wall = std::chrono::duration<double>(clock_type::now() - start).count();
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  std::printf("%.9f 0 %ld %d %.9f\n", cpu, usage.ru_maxrss,
              WIFEXITED(status) ? WEXITSTATUS(status) : 128, wall);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <phase> <document> [output] [count]\n", argv[0]);
    return 2;
  }
  const std::string phase = argv[1];
  if (phase == "spawn") return spawn(argv + 2);
  const char* input = argv[2];
  const char* output = argc > 3 ? argv[3] : "/dev/null";
  const long count = argc > 4 ? std::atol(argv[4]) : 1000000;
  tavex::register_model_factories(tavex::element_factory_registry::instance());

  const long base_kb = status_kb("VmRSS:");
  long reset_kb = -1;  // resident size where the peak was reset, when it was
  long long bytes = file_size(input);
  double check = 0;
  double seconds = 0, wall_seconds = 0;
  auto cpu_now = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  // TAVEX_BENCH_REPEAT runs the timed part that many times, for profiling, or to take the
  // fastest run where the first touch of memory would blur a difference (the figures are
  // those of the fastest run).
  const char* repeat_text = std::getenv("TAVEX_BENCH_REPEAT");
  const int repeat = repeat_text != nullptr ? std::max(1, std::atoi(repeat_text)) : 1;
  auto timed = [&](auto&& work) {
    for (int run = 0; run < repeat; ++run) {
      const double cpu_start = cpu_now();
      const auto start = clock_type::now();
      work();
      const double wall = std::chrono::duration<double>(clock_type::now() - start).count();
      const double cpu = cpu_now() - cpu_start;
      if (run == 0 || cpu < seconds) {
        seconds = cpu;
        wall_seconds = wall;
      }
    }
  };

  if (phase == "scan") {
    std::string document = file_bytes(input);
    timed([&] {
      memory_buf buf(document);
      std::istream in(&buf);
      tavex::scanner scan(&in);
      std::size_t tokens = 0;
      while (scan.scan_token() > 0) ++tokens;
      check = static_cast<double>(tokens);
    });
  } else if (phase == "parse") {
    std::string document = file_bytes(input);
    tavex::xml_node* tree = nullptr;
    timed([&] {
      memory_buf buf(document);
      std::istream in(&buf);
      tree = tavex::parse_document(in);
    });
    if (!tree) return 1;
    check = static_cast<double>(static_cast<tavex::xml_compound_node*>(tree)->children.size());
  } else if (phase == "packed") {
    std::string document = file_bytes(input);
    std::unique_ptr<tavex::packed_document> packed;
    timed([&] {
      memory_buf buf(document);
      std::istream in(&buf);
      packed = tavex::parse_packed_document(in);
    });
    if (!packed || !packed->root()) return 1;
    check = static_cast<double>(packed->root()->count);
  } else if (phase == "read") {
    object_ptr root;
    timed([&] { root = read_model(input); });
    check = static_cast<double>(root->refcount);
  } else if (phase == "read_repeated" || phase == "pugi_repeated" || phase == "pugi_first") {
    const long calls = phase == "pugi_first" ? 1 : (argc > 4 ? std::max(1L, count) : 3);
    std::vector<double> cpu, wall;
    for (long call = 0; call < calls; ++call) {
      const double cpu_start = cpu_now();
      const auto start = clock_type::now();
      if (phase == "read_repeated") {
        object_ptr root = read_model(input);
        check = static_cast<double>(root->refcount);
      } else {
        pugi::xml_document dom;
        if (!dom.load_file(input)) return 1;
        check = take_values(dom);
      }
      wall.push_back(std::chrono::duration<double>(clock_type::now() - start).count());
      cpu.push_back(cpu_now() - cpu_start);
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    seconds = cpu[cpu.size() / 2];
    wall_seconds = wall[wall.size() / 2];
  } else if (phase == "emit") {
    object_ptr root = read_model(input);
    reset_kb = status_kb("VmRSS:");
    reset_peak();
    timed([&] { tavex::write_document_file(root.get(), output, nullptr, nullptr, nullptr); });
    bytes = file_size(output);
  } else if (phase == "pugi_parse" || phase == "pugi_numbers") {
    std::string document = file_bytes(input);
    pugi::xml_document dom;
    timed([&] {
      if (!dom.load_buffer_inplace(document.data(), document.size())) std::exit(1);
      if (phase == "pugi_numbers") check = take_values(dom);
    });
  } else if (phase == "pugi_save" || phase == "pugi_safe_save") {
    std::string document = file_bytes(input);
    pugi::xml_document dom;
    if (!dom.load_buffer_inplace(document.data(), document.size())) return 1;
    reset_kb = status_kb("VmRSS:");
    reset_peak();
    timed([&] {
      if (phase == "pugi_safe_save") {
        safe_save(dom, output);
      } else if (!dom.save_file(output, "  ")) {
        std::exit(1);
      }
    });
    bytes = file_size(output);
  } else if (phase == "pugi_convert") {
    timed([&] {
      pugi::xml_document dom;
      if (!dom.load_file(input)) std::exit(1);
      check = take_values(dom);
      safe_save(dom, output);
    });
  } else if (phase == "shared_emit" || phase == "unshared_emit") {
    object_ptr root = shared_objects_model(count, phase == "shared_emit");
    reset_kb = status_kb("VmRSS:");
    reset_peak();
    timed([&] { tavex::write_document_file(root.get(), output, nullptr, nullptr, nullptr); });
    bytes = file_size(output);
  } else if (phase == "numbering") {
    object_ptr with = shared_objects_model(count, true);
    object_ptr without = shared_objects_model(count, false);
    const int turns = repeat_text != nullptr ? repeat : 3;
    double fastest[2] = {0, 0};
    long long written[2] = {0, 0};
    for (int turn = 0; turn < turns; ++turn) {
      for (int which = 0; which < 2; ++which) {
        const double start = cpu_now();
        tavex::write_document_file((which == 0 ? with : without).get(), output, nullptr, nullptr,
                                   nullptr);
        const double cpu = cpu_now() - start;
        if (turn == 0 || cpu < fastest[which]) fastest[which] = cpu;
        written[which] = file_size(output);
      }
    }
    std::printf("%.6f %.6f %lld %lld\n", fastest[0], fastest[1], written[0], written[1]);
    std::fflush(stdout);
    _exit(0);
  } else if (phase == "verify") {
    const std::string document = file_bytes(input);
    object_ptr root = read_model(input);
    tavex::write_document_file(root.get(), output, nullptr, nullptr, nullptr);
    const std::string written = file_bytes(output);
    check = without_refs(written) == without_refs(document) ? 1 : 0;
  } else {
    std::fprintf(stderr, "unknown phase %s\n", phase.c_str());
    return 2;
  }

  const long peak_kb = status_kb("VmHWM:") - (reset_kb >= 0 ? reset_kb : base_kb);
  std::printf("%.9f %lld %ld %.0f %.9f\n", seconds, bytes, peak_kb, check, wall_seconds);
  std::fflush(stdout);
  // The objects and trees still held go with the process; freeing them is not measured.
  _exit(0);
}
