// The deepest document the module reads, read, written, copied and let go on a thread with a
// small stack, as a host's threads may have: the walks over the objects keep their depth in
// memory of their own. The thread's stack is filled with a pattern before the work and looked
// at after it, so that the stack the work took is measured too, also where the system gives a
// thread more stack than it asks for (Windows gives at least about 1 MiB).
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "module_session.hpp"

namespace {

using namespace host_test;

constexpr std::size_t stack_size = std::size_t{128} << 10;
constexpr std::uint64_t pattern = 0x5aa5c33cf00f6996u;

// Subsystems nested `levels` deep below the document's root, the innermost named.
std::string chain_document(int levels) {
  std::string text = "<?xml version=\"1.0\"?>\n<KinovarXMLFile><subsystem>";
  for (int i = 0; i < levels; ++i) text += "<Subsystem><subsystems>";
  text += "</subsystems><name>\"innermost\"</name>";
  for (int i = 1; i < levels; ++i) text += "</Subsystem></subsystems>";
  return text + "</Subsystem></subsystem></KinovarXMLFile>\n";
}

// The part of the stack below `top` that is looked at: on Linux all of it (less a page), on
// Windows, whose stacks are larger than asked for, twice the size asked for.
struct stack_region {
  std::uint64_t* low;
  std::uint64_t* high;
};

stack_region region_below(std::uintptr_t top) {
  std::uintptr_t high = top - 2048;  // room for the frames of fill and count
  std::uintptr_t low = high - 2 * stack_size;
#ifdef __linux__
  pthread_attr_t attributes;
  void* address = nullptr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstack(&attributes, &address, &size);
    pthread_attr_destroy(&attributes);
    low = reinterpret_cast<std::uintptr_t>(address) + 4096;
  }
#endif
  auto align = [](std::uintptr_t p) {
    return reinterpret_cast<std::uint64_t*>(p & ~std::uintptr_t{7});
  };
  return {align(low) + 1, align(high)};
}

// From the top down, so that a stack that grows page by page (Windows) grows in order.
__attribute__((noinline, no_sanitize_address)) void fill(stack_region r) {
  for (volatile std::uint64_t* p = r.high; p-- != r.low;) *p = pattern;
}

// The bytes below `top` that something wrote since fill.
__attribute__((noinline, no_sanitize_address)) std::size_t used_below(std::uintptr_t top,
                                                                      stack_region r) {
  volatile std::uint64_t* p = r.low;
  while (p != r.high && *p == pattern) ++p;
  return static_cast<std::size_t>(top - reinterpret_cast<std::uintptr_t>(p));
}

struct work_on_thread {
  std::function<void()> work;
  std::size_t used = 0;
  bool reached_bottom = false;
  std::string failure;
};

void* run_measured(void* argument) {
  auto& run = *static_cast<work_on_thread*>(argument);
  char top_marker = 0;
  const auto top = reinterpret_cast<std::uintptr_t>(&top_marker);
  const stack_region region = region_below(top);
  fill(region);
  try {
    run.work();
  } catch (const std::exception& e) {
    run.failure = e.what();
  }
  run.used = used_below(top, region);
  run.reached_bottom = *region.low != pattern;
  return nullptr;
}

// Runs `work` on a new thread with a 128 KiB stack; the stack it took.
work_on_thread on_small_stack(std::function<void()> work) {
  work_on_thread run{std::move(work), 0, false, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  EXPECT_EQ(pthread_attr_setstacksize(&attributes, stack_size), 0);
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, &attributes, &run_measured, &run), 0);
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
  return run;
}

Ref parse(const std::string& path) {
  Value v = vornel::invoke(make("xml"), "parse", {text(path)});
  return v.empty() ? Ref() : v.as_handle();
}

void emit(const Ref& root, const std::string& path) {
  vornel::invoke(make("xml"), "emit", {Value::from_handle(root), text(path)});
}

class SmallStacks : public ModuleFolderTest {
 protected:
  void write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
};

// 2,000 subsystems, the top one and 1,999 nested in it, are as deep as objects nest.
constexpr int deepest = 2000;

TEST_F(SmallStacks, TheDeepestDocumentIsReadWrittenCopiedAndReleased) {
  write_file("deep.xml", chain_document(deepest));
  write_file("deeper.xml", chain_document(deepest + 1));
  std::string refused;
  const work_on_thread run = on_small_stack([&] {
    Ref root = parse(path("deep.xml"));
    emit(root, path("written.xml"));
    // A deep copy of the whole chain, below a new root.
    Ref copy = make("KinovarXMLFile");
    vornel::set(copy, "subsystem", Value::from_handle(get_object(root, "subsystem")));
    root.reset();
    emit(copy, path("copy.xml"));
    copy.reset();
    Ref again = parse(path("written.xml"));
    emit(again, path("again.xml"));
    again.reset();
    refused = error_of([&] { parse(path("deeper.xml")); });
  });
  EXPECT_EQ(run.failure, "");
  EXPECT_FALSE(run.reached_bottom) << "the walks took all of the stack";
  EXPECT_LT(run.used, stack_size) << "bytes of stack taken";
  std::printf("stack taken: %zu bytes\n", run.used);

  const std::string written = file_bytes(path("written.xml"));
  std::size_t levels = 0;
  for (std::size_t at = written.find("<Subsystem>"); at != std::string::npos;
       at = written.find("<Subsystem>", at + 1)) {
    ++levels;
  }
  EXPECT_EQ(levels, std::size_t{deepest});
  EXPECT_NE(written.find("\"innermost\""), std::string::npos);
  EXPECT_EQ(file_bytes(path("copy.xml")), written);
  EXPECT_EQ(file_bytes(path("again.xml")), written);
  EXPECT_NE(refused.find("nested more than 2000 levels deep"), std::string::npos) << refused;
}

}  // namespace
