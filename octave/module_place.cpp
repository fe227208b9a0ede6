/*
 * Works out the paths at which the module may lie, taken from the folder this oct-file was loaded
 * from, and hands them to the front-end layer's link, which does the loading. A failed load is
 * rethrown as a front-end failure carrying the places tried.
 */
#include "module_place.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <vector>

namespace tavex_octave {

namespace {

namespace fs = std::filesystem;

// The folder holding this oct-file, as the loader saw it.
fs::path own_folder() {
  Dl_info info{};
  // The address of a function in this oct-file makes dladdr name this library and not the Octave
  // program that loaded it.
  if (dladdr(reinterpret_cast<void*>(&own_folder), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  std::error_code error;
  fs::path file = fs::canonical(info.dli_fname, error);
  if (error) file = info.dli_fname;
  return file.parent_path();
}

// Where the module may be, in the order tried.
std::vector<std::string> beside_the_oct_file() {
  const fs::path here = own_folder();
  const fs::path file = TAVEX_MODULE_FILE;
  std::vector<std::string> places;
  for (const fs::path& place :
       {here / file, here / ".." / file, here / TAVEX_MODULE_BUILD_FOLDER / file}) {
    // Folds ".." by text alone, without touching the disk: /a/oct/../m becomes /a/m.
    places.push_back(place.lexically_normal().string());
  }
  return places;
}

}  // namespace

tavex::frontend::module_link& module_link() {
  using link = tavex::frontend::module_link;
  try {
    return link::load(link::places(beside_the_oct_file()));
  } catch (const tavex::frontend::module_not_loaded& e) {
    throw tavex::frontend::failure("cannot load the tavex module (" + e.tried() +
                                   "); set TAVEX_MODULE to its path");
  }
}

}  // namespace tavex_octave
