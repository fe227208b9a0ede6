// Wrapper objects: an Octave object of the +tavex package holds the id of one host reference
// kept here (also in its property "tavex_ref_"), and gives it back when Octave lets it go.
// An object wrapper (tavex.Object and the classes generated from the host's) holds one
// handle; a list wrapper (tavex.List) holds a list as it was read.
#pragma once

#include <octave/oct.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "list_memo.hpp"
#include "runtime/runtime.hpp"

namespace tavex_octave {

// The Octave class all object wrappers derive from, the class of list wrappers, and the
// property holding a wrapper's id.
inline constexpr const char* wrapper_class = "tavex.Object";
inline constexpr const char* list_class = "tavex.List";
inline constexpr const char* id_property = "tavex_ref_";

// A new wrapper object holding the handle, or [] for an empty handle. Its class is named
// after the handle's host class ("tavex.Body"), or after the nearest superclass that has an
// Octave class. Made without running Octave code: wrappers are made for every element read.
octave_value wrap(vornel::Ref handle);
// A new list wrapper holding the list.
octave_value wrap_list(Snapshot list);

// True when the value is one object wrapper (one list wrapper).
bool is_wrapper(const octave_value& value);
bool is_list(const octave_value& value);

// The handle an object wrapper holds (a reference of its own); std::runtime_error for any
// other value and for a wrapper whose reference is gone.
vornel::Ref unwrap(const octave_value& value);
// The list a list wrapper holds; std::runtime_error for any other value.
Snapshot unwrap_list(const octave_value& value);

// The wrapper of a new host instance of the class the Octave class is named after, which
// an Octave constructor (tavex.Body()) gives instead of the object Octave made.
octave_value make_new(const std::string& octave_class, const octave_value_list& args);

// Gives back the reference of that id; an id not held (already released) is ignored.
void release(std::uint64_t id);

// Number of references held for wrappers.
std::size_t held_count();

}  // namespace tavex_octave
