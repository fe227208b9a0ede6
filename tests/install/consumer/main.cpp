// Drives the installed module through the installed runtime: makes a body with a frame,
// writes it to the file given as argument, reads the file back and prints what it read.
#include <exception>
#include <iostream>

#include "runtime/runtime.hpp"

// Returns 0 when the file was written and read back, 1 when any step fails and 2 when the argument
// is missing or there are too many.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: consumer FILE\n";
    return 2;
  }
  try {
    // Loading comes first, as the package looked up next is the module's own. The reference is
    // kept for the path printed at the end.
    const vornel::Module& module = vornel::load_module(TAVEX_MODULE_PATH);
    KDApplication* package = vornel::find_package("tavex");
    vornel::Ref xml = vornel::create(vornel::find_class(package, "xml"));

    vornel::Ref body = vornel::create(vornel::find_class(package, "Body"));
    vornel::set(body, "name", vornel::Value::from_text("link"));
    vornel::set(body, "mass", vornel::Value::from_scalar(2.5));
    // The result is the handle of the frame now in the body's list, so setting its position
    // changes the body directly and nothing has to be assigned back.
    vornel::Value frame = vornel::invoke(body, "add_frames", {});
    vornel::set(frame.as_handle(), "position", vornel::Value::from_doubles(1, 3, {1, 2, 3}));
    vornel::invoke(xml, "emit",
                   {vornel::Value::from_handle(body), vornel::Value::from_text(argv[1])});

    vornel::Value read = vornel::invoke(xml, "parse", {vornel::Value::from_text(argv[1])});
    // A file that cannot be read gives no object, and the reads below need one.
    if (!read.as_handle()) {
      std::cerr << "consumer: cannot read back " << argv[1] << "\n";
      return 1;
    }
    const vornel::Value frames = vornel::get(read.as_handle(), "frames");
    // An empty list makes at(0) throw, which ends in the handler below with status 1.
    const vornel::Matrix position = vornel::get(frames.as_handles().at(0), "position").as_matrix();
    std::cout << "module " << module.path() << "\n"
              << "name " << vornel::get(read.as_handle(), "name").as_text() << "\n"
              << "mass " << vornel::get(read.as_handle(), "mass").as_scalar() << "\n"
              << "position " << position.real.at(0) << " " << position.real.at(1) << " "
              << position.real.at(2) << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "consumer: " << e.what() << "\n";
    return 1;
  }
}
