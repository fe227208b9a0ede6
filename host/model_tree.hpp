// Walks over the tree of owned model objects without recursion, for the checks the host
// binding makes before copying or writing a tree a host may have built to any depth.
#pragma once

#include <cstddef>
#include <vector>

#include "core/tavex_base.hpp"

namespace tavex {

// The objects `owner` owns through its object and list properties (those whose parent it
// is), in property order. Shared references, such as a joint side's connection, are not
// children.
void owned_children(tavex_base* owner, std::vector<tavex_base*>& children);

// Number of object levels from `root` down to its deepest owned descendant (1 for an object
// that owns nothing), counting at most up to `limit + 1`: a result above `limit` only says
// that the tree is deeper than that.
std::size_t owned_depth(tavex_base* root, std::size_t limit);

// True when `candidate` is `object` or one of its ancestors (parent links).
bool is_self_or_ancestor(const tavex_base* candidate, const tavex_base* object);

// The deepest tree of owned objects the module copies or writes. A readable document
// cannot hold one as deep: each object level costs the parser at least three stack entries
// (the object's start tag, the children written before its lists, the list's start tag)
// of the ten thousand it has, so nothing a file can carry is refused. Copying and writing
// recurse once per level, and the bound keeps that far from the end of the stack.
inline constexpr std::size_t max_object_depth = 4000;

}  // namespace tavex
