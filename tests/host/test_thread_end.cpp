// Threads of the host that use the module and then end, one after another (the host's
// objects are not shared between threads at once). The module keeps memory for a thread's
// next read (the region its objects were laid out in, the lists a connection check walks
// with); what a thread kept is let go when it ends, and nothing of it may be touched after
// that, neither by the thread's own end nor by the threads that come after it.
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "module_session.hpp"

namespace {

using namespace host_test;

using ThreadEnd = ModuleFolderTest;

Ref parse(const std::string& path) {
  Value v = vornel::invoke(make("xml"), "parse", {text(path)});
  return v.empty() ? Ref() : v.as_handle();
}

void emit(const Ref& root, const std::string& path) {
  vornel::invoke(make("xml"), "emit", {Value::from_handle(root), text(path)});
}

// A body with a frame, and a joint whose base is connected to the frame: setting the
// connection checks it for a cycle, reading it back resolves it.
Ref connected_model(const std::string& name) {
  Ref root = make("KinovarXMLFile");
  vornel::set(root, "modelName", text(name));
  Ref top = get_object(root, "subsystem");
  Ref body = add(top, "bodies");
  Ref frame = add(body, "frames");
  vornel::set(frame, "name", text("tip"));
  Ref joint = add(top, "joints");
  vornel::set(get_object(joint, "base"), "connection", Value::from_handle(frame));
  return root;
}

// What one round of use found wrong, or nothing.
std::string check_read_back(const std::string& file, const std::string& name) {
  Ref root = parse(file);
  if (!root) return file + " does not read back";
  if (get_text(root, "modelName") != name)
    return file + ": model name " + get_text(root, "modelName");
  Ref top = get_object(root, "subsystem");
  Ref frame =
      vornel::get(vornel::get(top, "bodies").as_handles().at(0), "frames").as_handles().at(0);
  Ref joint = vornel::get(top, "joints").as_handles().at(0);
  if (get_object(get_object(joint, "base"), "connection") != frame) {
    return file + ": the joint's base is not connected to the frame";
  }
  return {};
}

// Each round makes a model, writes it, reads it back (the read's objects laid out in the
// thread's region), checks it, connects it again and writes what was read: the same bytes.
std::string use_the_module(const std::string& folder_file, const std::string& name) {
  try {
    for (int round = 0; round < 3; ++round) {
      emit(connected_model(name), folder_file);
      const std::string first = file_bytes(folder_file);
      if (std::string wrong = check_read_back(folder_file, name); !wrong.empty()) return wrong;
      Ref again = parse(folder_file);
      // Connecting a side of what was read checks for a cycle among the read objects.
      Ref top = get_object(again, "subsystem");
      Ref frame =
          vornel::get(vornel::get(top, "bodies").as_handles().at(0), "frames").as_handles().at(0);
      Ref joint = vornel::get(top, "joints").as_handles().at(0);
      vornel::set(get_object(joint, "base"), "connection", Value::from_handle(frame));
      emit(again, folder_file);
      if (file_bytes(folder_file) != first) return folder_file + " reads back differently";
    }
    return {};
  } catch (const std::exception& e) {
    return name + ": " + e.what();
  }
}

TEST_F(ThreadEnd, ThreadsThatUseTheModuleAndEndLeaveItSound) {
  // The main thread has its own kept memory before and while the others come and go.
  ASSERT_EQ(use_the_module(path("main.xml"), "main"), "");
  for (int i = 0; i < 6; ++i) {
    const std::string name = "thread" + std::to_string(i);
    std::string wrong = "did not run";
    std::thread worker([&] { wrong = use_the_module(path(name + ".xml"), name); });
    worker.join();
    EXPECT_EQ(wrong, "") << name;
  }
  // What the threads wrote reads on the main thread, and the main thread still reads.
  for (int i = 0; i < 6; ++i) {
    const std::string name = "thread" + std::to_string(i);
    EXPECT_EQ(check_read_back(path(name + ".xml"), name), "");
  }
  EXPECT_EQ(use_the_module(path("main.xml"), "main"), "");
}

}  // namespace
