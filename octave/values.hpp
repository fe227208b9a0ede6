// Octave values to host values and back.
//
//   Octave                                   host
//   numeric or logical 2-D array      <->    matrix (double, single and int32 keep their
//                                            class; other classes reach the host as
//                                            "unknown", which it refuses)
//   char row vector (or empty)        <->    text
//   tavex object                      <->    handle ([] for an empty handle)
//   tavex.List or cell array of       <->    list of handles (a tavex.List)
//   tavex objects
//   []                                <->    no value
#pragma once

#include <octave/oct.h>

#include <string>
#include <vector>

#include "runtime/runtime.hpp"

namespace tavex_octave {

// What the receiving end takes, so that [] can stand for an empty handle or an empty list.
enum class Expect { value, handle, handles };

// The host value of an Octave value; std::runtime_error for values the host has no kind for.
vornel::Value to_host(const octave_value& value, Expect expect = Expect::value);
// The host values of the elements of a cell array of arguments, in order.
std::vector<vornel::Value> to_host_list(const Cell& values);

// What a value is, for messages: its class and dimensions ("int32 1x1", "complex double
// 3x3", "tavex.Body").
std::string describe(const octave_value& value);

// The Octave value of a host value (new wrappers for handles; a list of handles becomes a
// tavex.List of exactly those handles).
octave_value to_octave(const vornel::Value& value);

}  // namespace tavex_octave
