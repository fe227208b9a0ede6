// Wrapper objects: an Octave object of the +tavex package holds, in its property
// "tavex_ref_", the id of one host reference kept here; its delete method gives it back.
#pragma once

#include <octave/oct.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/runtime.hpp"

namespace tavex_octave {

// The Octave class all wrappers derive from, and the property holding a wrapper's id.
inline constexpr const char* wrapper_class = "tavex.Object";
inline constexpr const char* id_property = "tavex_ref_";

// A new wrapper object holding the handle, or [] for an empty handle. Its class is named
// after the handle's host class ("tavex.Body"), or after the nearest superclass that has an
// Octave class.
octave_value wrap(vornel::Ref handle);

// True when the value is one wrapper object.
bool is_wrapper(const octave_value& value);

// The handle a wrapper holds (a reference of its own); std::runtime_error for any other value
// and for a wrapper whose reference is gone.
vornel::Ref unwrap(const octave_value& value);

// Called by a wrapper under construction: with no token, makes a new host instance of the
// class the wrapper's Octave class is named after; with the token that wrap() passes, takes
// over the reference waiting for it. Returns the id the wrapper keeps.
std::uint64_t bind(const std::string& octave_class, const octave_value_list& token);

// Gives back the reference of that id; an id not held (already released) is ignored.
void release(std::uint64_t id);

// Number of references held for wrappers.
std::size_t held_count();

}  // namespace tavex_octave
