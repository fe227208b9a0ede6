// The module tavex.so, loaded through the host's runtime as any host loads it, and the few
// things of it every front end names: the package "tavex", its classes, an "xml" instance
// through which files are parsed and emitted. One link per process, made on first use and
// never destroyed: objects still alive when a front end's process exits let their
// references go through the module after static destructors may have run.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "failure.hpp"
#include "runtime/runtime.hpp"

namespace tavex::frontend {

// No place named a module that loads.
class module_not_loaded : public failure {
 public:
  // tried: each place with why it gave no module, separated by "; "; empty when there was
  // no place to try.
  explicit module_not_loaded(std::string tried)
      : failure(tried.empty() ? "no place to look for the module" : tried),
        tried_(std::move(tried)) {}
  const std::string& tried() const { return tried_; }

 private:
  std::string tried_;
};

class module_link {
 public:
  // The places to try: $TAVEX_MODULE alone when it is set and not empty, else the given
  // ones, in order.
  static std::vector<std::string> places(std::vector<std::string> otherwise);
  // The link, loading the first of the places that loads and registers the package "tavex"
  // when there is none yet (a later call with any places gives the link made first).
  // module_not_loaded when none does; a later call tries again.
  static module_link& load(const std::vector<std::string>& places);
  // Whether a link is made, and the link; failure before one is.
  static bool loaded();
  static module_link& get();

  const vornel::Module& module() const { return *module_; }
  // The place it was loaded from, as given.
  const std::string& path() const { return path_; }
  KDApplication* package() const { return package_; }
  // An instance of the class "xml", whose parse and emit read and write documents. A handle
  // belongs to one thread at a time: the thread that loaded the module gets the link's own,
  // every other thread one made for the call (a thread's own kept object would need a
  // destructor at the thread's end, which Windows runs after freeing its storage).
  vornel::Ref xml() const;
  // The class of that name in the package; failure when there is none.
  KDClass* model_class(const std::string& name) const;
  // The module's own count of its live model objects, or -1 when it exports none.
  long long live_objects() const;

 private:
  module_link(std::string path, const vornel::Module* module, KDApplication* package);
  std::string path_;
  const vornel::Module* module_;
  KDApplication* package_;
  vornel::Ref xml_;  // the loading thread's
  std::thread::id loading_thread_ = std::this_thread::get_id();
};

// True when the handle is an object of the named class of the package, or of a subclass.
bool is_instance(const vornel::Ref& object, const std::string& class_name);

}  // namespace tavex::frontend
