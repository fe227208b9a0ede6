// Throughput and peak memory of scanning, and of scanning plus parsing into the element
// tree, beside pugixml's DOM parse of the same bytes.
//   tavex_bench_parse [megabytes] [rounds]         a generated document (default 100 MB, 5)
//   tavex_bench_parse --file <document> [rounds]
// MB are 10^6 bytes. Rounds interleave the three phases; the median of each is reported.
// Peak memory is measured once per phase, each in its own child process.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <istream>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/model_document.hpp"
#include "bench/process_status.hpp"
#include "xml/parser.hpp"
#include "xml/scanner.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

// An input stream over bytes held elsewhere, without copying them.
class memory_buf : public std::streambuf {
 public:
  explicit memory_buf(const std::string& bytes) {
    char* p = const_cast<char*>(bytes.data());
    setg(p, p, p + bytes.size());
  }
};

std::size_t scan_only(const std::string& document) {
  memory_buf buf(document);
  std::istream in(&buf);
  tavex::scanner scan(&in);
  std::size_t tokens = 0;
  // With every value made, as a caller that keeps them all would.
  for (int code; (code = scan.scan_token()) > 0; ++tokens) {
    if (code == tavex::NAME) {
      delete new std::string(scan.text());
    } else if (code == tavex::VALUE || code == tavex::STRING) {
      delete scan.make_value();
    }
  }
  return tokens;
}

std::unique_ptr<tavex::xml_node> parse(const std::string& document) {
  memory_buf buf(document);
  std::istream in(&buf);
  return std::unique_ptr<tavex::xml_node>(tavex::parse_document(in));
}

bool pugixml_parse(const std::string& document, pugi::xml_document& dom) {
  return static_cast<bool>(dom.load_buffer(document.data(), document.size()));
}

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

using tavex_bench::status_kb;

// Runs the phase in a child process and returns how far its peak resident size rose above
// the size it started with, in kilobytes (-1 when it could not be measured).
long peak_growth_kb(const std::function<void()>& phase) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(fds[0]);
    // Free memory kept by the allocator goes back first, or the phase would reuse pages
    // that are resident already.
    malloc_trim(0);
    {
      // Reset the peak to the current size, so that only the phase counts.
      std::ofstream clear("/proc/self/clear_refs");
      clear << "5";
    }
    const long start = status_kb("VmRSS:");
    phase();
    const long growth = status_kb("VmHWM:") - start;
    if (write(fds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  long growth = -1;
  if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return growth;
}

}  // namespace

int main(int argc, char** argv) {
  std::string document;
  int rounds = 5;
  int next = 1;
  if (argc > 2 && std::strcmp(argv[1], "--file") == 0) {
    std::ifstream file(argv[2], std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[2]);
      return 1;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    document = bytes.str();
    next = 3;
  } else {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 100.0;
    if (!(megabytes > 0 && megabytes <= 4000)) {
      std::fprintf(stderr, "usage: %s [megabytes] [rounds] | --file <document> [rounds]\n",
                   argv[0]);
      return 2;
    }
    document = tavex::bench::make_model_document(static_cast<std::size_t>(megabytes * 1e6));
    next = 2;
  }
  if (argc > next) rounds = std::max(1, std::atoi(argv[next]));
  const double mb = static_cast<double>(document.size()) / 1e6;

  // The tree must print back as the document's element text, or the figures mean nothing.
  {
    auto tree = parse(document);
    if (!tree) {
      std::fprintf(stderr, "the document is not accepted\n");
      return 1;
    }
    std::string printed;
    printed.reserve(document.size());
    tree->append_to(printed, 0, 2);
    const std::size_t root = document.find("<KinovarXMLFile>");
    std::printf("document: %.1f MB, %zu tokens; tree prints back %s\n", mb, scan_only(document),
                root != std::string::npos && document.compare(root, std::string::npos, printed) == 0
                    ? "identically"
                    : "DIFFERENTLY");
  }

  // Each phase starts from a tidied heap, so that none pays for the frees of another.
  std::vector<double> scan_s, parse_s, delete_s, pugi_s;
  for (int r = 0; r < rounds; ++r) {
    malloc_trim(0);
    auto start = clock_type::now();
    scan_only(document);
    scan_s.push_back(seconds_since(start));

    malloc_trim(0);
    start = clock_type::now();
    auto tree = parse(document);
    parse_s.push_back(seconds_since(start));
    start = clock_type::now();
    tree.reset();
    delete_s.push_back(seconds_since(start));

    malloc_trim(0);
    {
      pugi::xml_document dom;
      start = clock_type::now();
      if (!pugixml_parse(document, dom)) {
        std::fprintf(stderr, "pugixml does not accept the document\n");
        return 1;
      }
      pugi_s.push_back(seconds_since(start));
    }
  }

  const long scan_kb = peak_growth_kb([&] { scan_only(document); });
  const long parse_kb = peak_growth_kb([&] {
    auto tree = parse(document);
    if (!tree) _exit(1);
  });
  const long pugi_kb = peak_growth_kb([&] {
    pugi::xml_document dom;
    if (!pugixml_parse(document, dom)) _exit(1);
  });

  auto row = [&](const char* name, const std::vector<double>& s, long kb) {
    const double t = median(s);
    std::printf("%-26s %9.1f MB/s %9.1f ms %10.1f MB peak growth\n", name, mb / t, t * 1e3,
                kb < 0 ? -1.0 : static_cast<double>(kb) * 1024 / 1e6);
  };
  std::printf("median of %d interleaved rounds:\n", rounds);
  row("scan only", scan_s, scan_kb);
  row("scan + parse into tree", parse_s, parse_kb);
  row("pugixml DOM parse", pugi_s, pugi_kb);
  std::printf("%-26s %9.1f ms\n", "element tree deletion", median(delete_s) * 1e3);
  std::printf("scan + parse / pugixml throughput: %.2f (target at least 0.5)\n",
              median(pugi_s) / median(parse_s));
  return 0;
}
