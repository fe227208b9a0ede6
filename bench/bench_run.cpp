// The whole benchmark: generates the documents, runs every phase in its own process over
// interleaved rounds and prints medians, ranges, peak memory and the ratios to the peers.
//   tavex_bench --phase-program P --tool T [--sizes 1,10,100] [--rounds 5] [--shared N]
//               [--dir D] [--hostile with|only|none]
// MB are 10^6 bytes. D (default $BENCH_DIR, else /dev/shm, else /tmp) holds the documents
// and the written files; files are written there so that the device under it does not
// decide the figures of the writers.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/model_document.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "bench: %s\n", message.c_str());
  std::exit(1);
}

struct sample {
  double seconds = 0;  // processor time
  double wall = 0;
  double bytes = 0;
  double peak_mb = 0;
  double check = 0;
};

// Runs a program to its end. Its standard output is returned; the wall time, the processor
// time and the peak resident size of the whole process are filled in.
std::string run(const std::vector<std::string>& argv, sample* whole = nullptr,
                const std::vector<std::string>& environment = {}) {
  int fds[2];
  if (pipe(fds) != 0) die("no pipe");
  const auto start = clock_type::now();
  const pid_t child = fork();
  if (child < 0) die("cannot fork");
  if (child == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    execv(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) < 0) die("wait failed");
  const double wall = std::chrono::duration<double>(clock_type::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command;
    for (const std::string& a : argv) command += a + " ";
    die("failed: " + command);
  }
  if (whole) {
    whole->wall = wall;
    whole->seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    whole->peak_mb = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
  }
  return out;
}

double file_size(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) : 0;
}

std::vector<double> sorted(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v;
}
double median(const std::vector<double>& values) {
  const std::vector<double> v = sorted(values);
  const std::size_t n = v.size();
  if (n == 0) return 0;
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct series {
  std::vector<double> mb_per_s, wall_mb_per_s, peak_mb, seconds;
  double bytes = 0;
  void add(const sample& s) {
    mb_per_s.push_back(s.bytes / 1e6 / s.seconds);
    wall_mb_per_s.push_back(s.bytes / 1e6 / s.wall);
    peak_mb.push_back(s.peak_mb);
    seconds.push_back(s.seconds);
    bytes = s.bytes;
  }
  double rate() const { return median(mb_per_s); }
};

struct phase_info {
  const char* key;
  const char* label;
  const char* peer;  // key of the phase it is compared with, or null
};

const phase_info phases[] = {
    {"scan", "tavex scan only", "pugi_parse"},
    {"parse", "tavex scan + parse to tree", "pugi_parse"},
    {"packed", "tavex scan + parse, packed", "pugi_parse"},
    {"read", "tavex full read, first call", "pugi_first"},
    {"read_repeated", "tavex full read, repeated", "pugi_repeated"},
    {"emit", "tavex emit (model to file)", "pugi_save"},
    {"convert", "tavex convert (whole process)", "pugi_convert"},
    {"pugi_parse", "pugixml parse in place", nullptr},
    {"pugi_numbers", "pugixml parse + numbers", nullptr},
    {"pugi_first", "pugixml load_file + numbers, first", nullptr},
    {"pugi_repeated", "pugixml load_file + numbers, rep.", nullptr},
    {"pugi_save", "pugixml save to file", nullptr},
    {"pugi_convert", "pugixml file to file, safely (proc.)", nullptr},
};

// Calls of a repeated phase: enough that the median call is a steady figure, few enough
// that a large document takes a few seconds.
long repeated_calls(long long bytes) {
  return std::clamp(20000000 / std::max(1LL, bytes), 3LL, 2000LL);
}

std::string size_label(long long bytes) {
  char text[32];
  if (bytes < 1000000) {
    std::snprintf(text, sizeof text, "%lld KB", bytes / 1000);
  } else {
    std::snprintf(text, sizeof text, "%lld MB", bytes / 1000000);
  }
  return text;
}

// One timed phase (or tool run) on a document: its processor seconds and peak MB.
struct measured {
  std::vector<double> seconds, peak_mb;
  void add(const sample& s) {
    seconds.push_back(s.seconds);
    peak_mb.push_back(s.peak_mb);
  }
  double time() const { return median(seconds); }
  double peak() const { return median(peak_mb); }
};

std::string write_document(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  return path;
}

// The shapes that cost a careless reader most, beside the usual documents: each at two
// sizes, the second twice the first, so that time and memory show how they grow.
void hostile_shapes(const std::string& phase_program, const std::string& tool,
                    const std::string& dir, int rounds) {
  using tavex::bench::hostile_shape;
  using tavex::bench::make_hostile_document;
  struct document {
    std::string path;
    double mb;
    measured read, tool_run;
  };
  auto make = [&](const char* name, hostile_shape shape, int count) {
    const std::string text = make_hostile_document(shape, count);
    return document{write_document(dir + "/" + name + "-" + std::to_string(count) + ".xml", text),
                    static_cast<double>(text.size()) / 1e6,
                    {},
                    {}};
  };
  auto phase = [&](const std::string& path) {
    sample s;
    std::istringstream line(run({phase_program, "read", path}));
    double bytes = 0, peak_kb = 0, check = 0;
    line >> s.seconds >> bytes >> peak_kb >> check >> s.wall;
    s.peak_mb = peak_kb * 1024 / 1e6;
    return s;
  };
  auto tool_run = [&](std::vector<std::string> argv, int allowed_status = 0) {
    argv.insert(argv.begin(), {phase_program, "spawn", tool});
    std::istringstream line(run(argv));
    sample s;
    double zero = 0, peak_kb = 0;
    int status = -1;
    line >> s.seconds >> zero >> peak_kb >> status >> s.wall;
    if (status != 0 && status != allowed_status) die("failed: " + tool + " " + argv[3]);
    s.peak_mb = peak_kb * 1024 / 1e6;
    return s;
  };
  const char* inertia = "subsystem.bodies[0].inertia";

  document dense[] = {make("dense", hostile_shape::value_dense, 2500000),
                      make("dense", hostile_shape::value_dense, 5000000)};
  document dense_floor = make("dense", hostile_shape::value_dense, 9);
  document subsystems[] = {make("subsystems", hostile_shape::subsystem_targets, 8000),
                           make("subsystems", hostile_shape::subsystem_targets, 16000)};
  document frames[] = {make("frames", hostile_shape::frame_targets, 8000),
                       make("frames", hostile_shape::frame_targets, 16000)};
  document deep[] = {make("deep", hostile_shape::deep_nesting, 2450),
                     make("deep", hostile_shape::deep_nesting, 4900)};
  document deep_floor = make("deep", hostile_shape::deep_nesting, 1);
  document chains[] = {make("chain", hostile_shape::joint_chain, 20000),
                       make("chain", hostile_shape::joint_chain, 80000)};
  document one_line = make("one-line", hostile_shape::findings_on_one_line, 200000);
  document lines = make("lines", hostile_shape::findings_on_lines, 200000);
  std::size_t tree_text[2] = {};
  std::vector<double> line_ratios;  // check on one line / check on separate lines, by round
  for (int r = 0; r < rounds; ++r) {
    for (document& d : dense) {
      d.read.add(phase(d.path));
      d.tool_run.add(tool_run({"get", d.path, inertia}));
    }
    dense_floor.tool_run.add(tool_run({"get", dense_floor.path, inertia}));
    for (int i = 0; i < 2; ++i) {
      subsystems[i].read.add(phase(subsystems[i].path));
      frames[i].read.add(phase(frames[i].path));
    }
    // Nested deeper than models may be, the document is refused by the reader (status 1)
    // once check has looked it through.
    for (document& d : deep) d.tool_run.add(tool_run({"check", d.path}, 1));
    deep_floor.tool_run.add(tool_run({"check", deep_floor.path}));
    for (int i = 0; i < 2; ++i) {
      chains[i].tool_run.add(tool_run({"tree", chains[i].path}));
      if (r == 0) tree_text[i] = run({tool, "tree", chains[i].path}).size();
    }
    // The findings are warnings: check passes (status 0).
    one_line.tool_run.add(tool_run({"check", one_line.path}));
    lines.tool_run.add(tool_run({"check", lines.path}));
    line_ratios.push_back(one_line.tool_run.seconds.back() / lines.tool_run.seconds.back());
  }

  std::printf(
      "\nhostile shapes (medians of %d rounds; peak: rise of the resident set during\n"
      " the read, or the whole process's peak for the tool)\n",
      rounds);
  auto target = [](const char* what, double value, double bound) {
    std::printf("  %-58s %6.2f  <= %.2f  %s\n", what, value, bound,
                value <= bound ? "met" : "MISSED");
  };
  std::printf("value-dense leaf (one inertia leaf of N values; classes read nine)\n");
  for (const document& d : dense) {
    std::printf(
        "  %5.1f MB: read %.3f s, peak %.1f MB (%.2f x file); tavex get %.3f s, peak %.1f MB"
        " (%.1f MB over the same tool on a 9-value leaf)\n",
        d.mb, d.read.time(), d.read.peak(), d.read.peak() / d.mb, d.tool_run.time(),
        d.tool_run.peak(), d.tool_run.peak() - dense_floor.tool_run.peak());
  }
  target("value-dense read peak memory / file size", dense[1].read.peak() / dense[1].mb, 1.5);
  std::printf(
      "connection-heavy subsystem (N joints, both sides to one subsystem of N bodies)\n"
      "  against frame targets (each side to a frame of one of those bodies)\n");
  for (int i = 0; i < 2; ++i) {
    std::printf("  %5.1f / %.1f MB: read %.4f s / %.4f s, ratio %.2f\n", subsystems[i].mb,
                frames[i].mb, subsystems[i].read.time(), frames[i].read.time(),
                subsystems[i].read.time() / frames[i].read.time());
  }
  target("subsystem targets / frame targets, read time",
         subsystems[1].read.time() / frames[1].read.time(), 1.5);
  std::printf("  twice the joints: %.2f times the read time (subsystem targets), %.2f (frames)\n",
              subsystems[1].read.time() / subsystems[0].read.time(),
              frames[1].read.time() / frames[0].read.time());
  std::printf("deep nesting (subsystems nested N levels, tavex check)\n");
  for (const document& d : deep) {
    std::printf("  %5.3f MB: check %.3f s, peak %.1f MB (%.1f MB over the same on one level)\n",
                d.mb, d.tool_run.time(), d.tool_run.peak(),
                d.tool_run.peak() - deep_floor.tool_run.peak());
  }
  std::printf("  twice the levels: %.2f times the time, %.2f times the memory beyond one level's\n",
              deep[1].tool_run.time() / deep[0].tool_run.time(),
              (deep[1].tool_run.peak() - deep_floor.tool_run.peak()) /
                  (deep[0].tool_run.peak() - deep_floor.tool_run.peak()));
  std::printf("joint chain (a ground and N bodies, each joined to the one before, tavex tree)\n");
  for (int i = 0; i < 2; ++i) {
    std::printf("  %5.1f MB: tree %.3f s, %zu bytes of text (%.2f x file)\n", chains[i].mb,
                chains[i].tool_run.time(), tree_text[i],
                static_cast<double>(tree_text[i]) / (chains[i].mb * 1e6));
  }
  target("four times the chain: text of tree / four",
         static_cast<double>(tree_text[1]) / static_cast<double>(tree_text[0]) / 4, 1.1);
  std::printf(
      "200,000 findings of tavex check, all on one line against each on a line of its own\n"
      "  %.1f / %.1f MB: check %.3f s / %.3f s; one line / separate lines by round: median "
      "%.2f, worst %.2f\n",
      one_line.mb, lines.mb, one_line.tool_run.time(), lines.tool_run.time(), median(line_ratios),
      *std::max_element(line_ratios.begin(), line_ratios.end()));
  target("findings on one line / on separate lines, check time (median)", median(line_ratios), 1.5);
  for (const document* group : {dense, subsystems, frames, deep, chains}) {
    for (int i = 0; i < 2; ++i) std::remove(group[i].path.c_str());
  }
  std::remove(one_line.path.c_str());
  std::remove(lines.path.c_str());
  std::remove(dense_floor.path.c_str());
  std::remove(deep_floor.path.c_str());
}

// Sizes in MB, or in KB with a k after the number ("10k,100k,1,100").
std::vector<long long> parse_sizes(const std::string& text) {
  std::vector<long long> sizes;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    char* end = nullptr;
    const long long number = std::strtoll(part.c_str(), &end, 10);
    const bool kilo = end != nullptr && (*end == 'k' || *end == 'K');
    if (number <= 0 || end == nullptr || (*end != '\0' && !(kilo && end[1] == '\0'))) {
      die("bad size " + part);
    }
    sizes.push_back(number * (kilo ? 1000 : 1000000));
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  std::string phase_program, tool, sizes_text = "10k,100k,1,100", dir, hostile = "with";
  int rounds = 5;
  long shared = 1000000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) die("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "--phase-program") {
      phase_program = value();
    } else if (arg == "--tool") {
      tool = value();
    } else if (arg == "--sizes") {
      sizes_text = value();
    } else if (arg == "--rounds") {
      rounds = std::max(1, std::atoi(value().c_str()));
    } else if (arg == "--shared") {
      shared = std::atol(value().c_str());
    } else if (arg == "--dir") {
      dir = value();
    } else if (arg == "--hostile") {
      hostile = value();
      if (hostile != "with" && hostile != "only" && hostile != "none")
        die("--hostile takes with, only or none");
    } else {
      die("unknown argument " + arg);
    }
  }
  if (phase_program.empty() || tool.empty()) die("--phase-program and --tool are needed");
  const std::vector<long long> sizes = parse_sizes(sizes_text);
  if (dir.empty()) {
    const char* env = std::getenv("BENCH_DIR");
    struct stat info {};
    std::string parent = env ? env : (::stat("/dev/shm", &info) == 0 ? "/dev/shm" : "/tmp");
    std::string pattern = parent + "/tavex-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) die("cannot make a folder in " + parent);
    dir = pattern;
  }
  std::printf("files in %s\n", dir.c_str());
  if (hostile == "only") {
    hostile_shapes(phase_program, tool, dir, rounds);
    ::rmdir(dir.c_str());
    return 0;
  }

  // The documents, and a check that reading and emitting one gives the same text back:
  // otherwise the phases would not be doing the work they are named for.
  std::map<long long, std::string> documents;
  for (long long size : sizes) {
    const tavex::bench::model_shape shape =
        tavex::bench::shape_for_size(static_cast<std::size_t>(size));
    const std::string text = tavex::bench::make_model_document(shape);
    const std::string path = dir + "/model-" + std::to_string(size) + ".xml";
    std::ofstream(path, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    documents[size] = path;
    std::printf(
        "%7s document: %.3f MB, subsystems nested %d deep with fan-out %d, %d bodies "
        "each with %d frames\n",
        size_label(size).c_str(), static_cast<double>(text.size()) / 1e6, shape.depth,
        shape.fan_out, shape.bodies, shape.frames);
  }
  {
    const std::string& smallest = documents.begin()->second;
    const std::string verdict = run({phase_program, "verify", smallest, dir + "/verify.xml"});
    std::remove((dir + "/verify.xml").c_str());
    std::istringstream fields(verdict);
    double seconds = 0, bytes = 0, peak = 0, same = 0;
    fields >> seconds >> bytes >> peak >> same;
    if (same != 1) {
      die("reading and emitting " + smallest + " does not give the same text back");
    }
    std::printf("read + emit gives the document back, ref numbers aside\n");
  }

  // results[size][phase]
  std::map<long long, std::map<std::string, series>> results;
  // Emits of the model whose objects are all shared, and of the same without references.
  std::vector<double> with_refs, without_refs;
  double with_bytes = 0, without_bytes = 0;
  const std::string out = dir + "/written.xml";
  const std::string shared_count = std::to_string(shared);
  const auto started = clock_type::now();
  for (int r = 0; r < rounds; ++r) {
    for (long long size : sizes) {
      const std::string& doc = documents[size];
      // Every other round runs the phases in the opposite order, so that no phase always
      // comes after the same one (and meets the memory and caches it leaves).
      std::vector<const phase_info*> order;
      for (const phase_info& p : phases) order.push_back(&p);
      if (r % 2 == 1) std::reverse(order.begin(), order.end());
      for (const phase_info* phase : order) {
        const phase_info& p = *phase;
        sample s;
        std::vector<std::string> argv = {phase_program, p.key, doc, out};
        // Whole processes are run from the phase program, so that their peak does not
        // count what this driver holds.
        if (std::strcmp(p.key, "convert") == 0) {
          argv = {phase_program, "spawn", tool, "convert", doc, "-o", out};
        } else if (std::strcmp(p.key, "pugi_convert") == 0) {
          argv = {phase_program, "spawn", phase_program, p.key, doc, out};
        } else if (std::strcmp(p.key, "read_repeated") == 0 ||
                   std::strcmp(p.key, "pugi_repeated") == 0) {
          argv.push_back(std::to_string(repeated_calls(size)));
        }
        std::istringstream line(run(argv));
        double peak_kb = 0;
        line >> s.seconds >> s.bytes >> peak_kb >> s.check >> s.wall;
        s.peak_mb = peak_kb * 1024 / 1e6;
        if (argv[1] == "spawn") {
          if (s.check != 0) die("failed: " + argv[2] + " " + argv[3]);
          s.bytes = file_size(doc);
        }
        std::remove(out.c_str());
        results[size][p.key].add(s);
      }
    }
    if (shared > 0) {
      std::istringstream line(
          run({phase_program, "numbering", documents.begin()->second, out, shared_count}));
      double bytes[2] = {0, 0};
      line >> with_refs.emplace_back() >> without_refs.emplace_back() >> bytes[0] >> bytes[1];
      with_bytes = bytes[0];
      without_bytes = bytes[1];
      std::remove(out.c_str());
    }
    std::fprintf(stderr, "round %d of %d done (%.0f s)\n", r + 1, rounds,
                 std::chrono::duration<double>(clock_type::now() - started).count());
  }

  std::printf("\nmedian and range of %d interleaved rounds, each phase in its own process\n",
              rounds);
  std::printf(
      "(MB/s of the document's bytes, or of the bytes written for emit and save, over the\n"
      " processor time of the phase, and its median over elapsed time; peak: rise of the\n"
      " resident set during the phase, the document's copy in memory included where the\n"
      " phase works from memory; for whole processes their peak)\n");
  for (long long size : sizes) {
    auto& by_phase = results[size];
    const double doc_mb = file_size(documents[size]) / 1e6;
    std::printf("\n%s document (%.3f MB; repeated phases: median of %ld calls)\n",
                size_label(size).c_str(), doc_mb, repeated_calls(size));
    std::printf("%-37s %9s %19s %9s %9s %7s %8s\n", "phase", "MB/s", "range", "wall MB/s",
                "peak MB", "x file", "vs peer");
    for (const phase_info& p : phases) {
      const series& s = by_phase[p.key];
      const std::vector<double> v = sorted(s.mb_per_s);
      const double peak = median(s.peak_mb);
      std::string ratio = "";
      if (p.peer) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", s.rate() / by_phase[p.peer].rate());
        ratio = text;
      }
      std::printf("%-37s %9.1f %8.1f - %8.1f %9.1f %9.1f %7.2f %8s\n", p.label, s.rate(), v.front(),
                  v.back(), median(s.wall_mb_per_s), peak, peak / doc_mb, ratio.c_str());
    }
    std::printf("%-37s %8.0f us, first call %.0f us, tavex convert %.2f ms\n",
                "tavex per call, repeated", median(by_phase["read_repeated"].seconds) * 1e6,
                median(by_phase["read"].seconds) * 1e6, median(by_phase["convert"].seconds) * 1e3);
    std::printf("%-37s %8.0f us, first call %.0f us, file to file %.2f ms\n",
                "pugixml per call, repeated", median(by_phase["pugi_repeated"].seconds) * 1e6,
                median(by_phase["pugi_first"].seconds) * 1e6,
                median(by_phase["pugi_convert"].seconds) * 1e3);
  }

  // The targets: speed as a ratio to the peer on the same bytes in this run (above 1 is
  // faster), times of calls and whole processes by processor time, memory as a multiple of
  // the file.
  std::printf("\ntargets (medians)\n");
  auto target = [](const std::string& what, double value, const char* op, double bound) {
    const bool met = std::strcmp(op, ">=") == 0 ? value >= bound : value <= bound;
    std::printf("  %-62s %6.2f  %s %.2f  %s\n", what.c_str(), value, op, bound,
                met ? "met" : "MISSED");
  };
  auto at = [&](long long size) -> std::map<std::string, series>* {
    auto found = results.find(size);
    return found != results.end() ? &found->second : nullptr;
  };
  const std::pair<long long, double> read_bounds[] = {
      {10000, 1.0}, {100000, 1.0}, {1000000, 1.5}, {100000000, 1.6}};
  for (const auto& [size, bound] : read_bounds) {
    if (auto* r = at(size)) {
      target("full read, repeated / pugixml load_file + numbers at " + size_label(size),
             (*r)["read_repeated"].rate() / (*r)["pugi_repeated"].rate(), ">=", bound);
    }
  }
  if (auto* big = at(1000000000), *hundred = at(100000000); big && hundred) {
    target("full read MB/s at 1 GB / at 100 MB", (*big)["read"].rate() / (*hundred)["read"].rate(),
           ">=", 0.9);
  }
  if (auto* small = at(10000)) {
    target("first call at 10 KB: tavex time / pugixml time",
           median((*small)["read"].seconds) / median((*small)["pugi_first"].seconds), "<=", 1.5);
    target("convert at 10 KB: tavex process / pugixml safe file to file",
           median((*small)["convert"].seconds) / median((*small)["pugi_convert"].seconds),
           "<=", 1.2);
    target("emit / pugixml save at 10 KB", (*small)["emit"].rate() / (*small)["pugi_save"].rate(),
           ">=", 1.0);
  }
  for (long long size : {100000000LL, 1000000000LL}) {
    if (auto* r = at(size)) {
      if (size == 100000000LL) {
        target("emit / pugixml save at 100 MB", (*r)["emit"].rate() / (*r)["pugi_save"].rate(),
               ">=", 1.5);
      }
      target("full read peak memory (VmHWM) / file size at " + size_label(size),
             median((*r)["read"].peak_mb) / (file_size(documents[size]) / 1e6), "<=", 1.2);
    }
  }
  {
    auto& largest = results[sizes.back()];
    std::printf("  %-62s %6.2f  (reported)\n",
                ("element tree parse / pugixml parse at " + size_label(sizes.back())).c_str(),
                largest["parse"].rate() / largest["pugi_parse"].rate());
  }
  if (shared > 0) {
    // The references make the text longer too, so the time beyond the emit without them is
    // the numbering and the writing of the references' text together: a bound on the
    // numbering from above. Each round's figures are the fastest of its turns; the rounds'
    // fastest is taken, since on a shared machine noise only ever adds time.
    const double with = sorted(with_refs).front(), without = sorted(without_refs).front();
    const double numbering = with - without;
    std::printf(
        "\nemit of %ld shared objects, each written in full and referred to once (fastest of\n"
        "%zu rounds, each the fastest of its turns): %.3f s for %.1f MB; the same model\n"
        "without the references %.3f s for %.1f MB; numbering and writing the references\n"
        "%.3f s (median over the rounds %.3f s)\n",
        shared, with_refs.size(), with, with_bytes / 1e6, without, without_bytes / 1e6, numbering,
        median(with_refs) - median(without_refs));
    char what[96];
    std::snprintf(what, sizeof what, "numbering %ld shared objects / that emit", shared);
    if (numbering > 0) {
      target(what, numbering / with, "<=", 0.10);
    } else {
      std::printf("  %-58s below what the run can resolve\n", what);
    }
  }
  if (hostile == "with") hostile_shapes(phase_program, tool, dir, rounds);
  for (const auto& [mb, path] : documents) std::remove(path.c_str());
  ::rmdir(dir.c_str());
  return 0;
}
