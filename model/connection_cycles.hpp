// Keeps the connections a document read makes free of cycles of counted references, all at
// once and in time linear in what is read, however the sides are connected.
#pragma once

#include <span>

namespace tavex {

// Of the connections the given joint sides hold (as the reader gives them to a fix-up check, each
// side as its tavex_base), drops
// those that lie on a cycle of counted references (ownership and connections together) and point
// back: to their own side, one of its owners, or an object that begins before the side in the
// document (as the order in which the sides are given and their owners are met tells). What is kept
// points forward along that order or leaves the cycle, so no cycle is left, and of two sides that
// hold each other's joints the first keeps its connection. The sides must belong to trees that hold
// no connections besides theirs, as a document being read does; a connection to an object
// outside every owner of the given sides is never on a cycle and is kept.
//
// When memory runs out, every given connection is dropped before the exception leaves, so
// that no cycle is ever left behind.
// undone[i] is set for each side whose connection is dropped.
void drop_connection_cycles(std::span<void* const> sides, std::span<bool> undone);

}  // namespace tavex
