#include "model/joint.hpp"

#include "core/element_rules.hpp"
#include "core/owned_fields.hpp"
#include "model/joint_side.hpp"

namespace tavex {

namespace {
constexpr auto joint_children = std::tuple{
    slot_child{"base", &Joint::base, &make_default<JointSide>},
    slot_child{"follower", &Joint::follower, &make_default<JointSide>},
    list_child{"primitives", &Joint::primitives},
};
}  // namespace

Joint::Joint(tavex_base* parent) : Block(parent) {
  unwind_release guard(this, base, follower);
  base = make_default<JointSide>(this);
  follower = make_default<JointSide>(this);
}

Joint::Joint(tavex_base* parent, xml_reader& reader) : Block(parent, reader) {
  unwind_release guard(this, base, follower, primitives);
  read_children(reader, *this, joint_children);
}

Joint::Joint(tavex_base* parent, const Joint& source) : Block(parent, source) {
  unwind_release guard(this, base, follower, primitives);
  clone_into(source.base, this, base);
  clone_into(source.follower, this, follower);
  clone_list(source.primitives, this, primitives);
}

Joint::~Joint() {
  release_fields(this, base, follower, primitives);
}

tavex_base* Joint::clone(tavex_base* new_parent) const {
  return new Joint(new_parent, *this);
}

void Joint::write(xml_writer& writer) const {
  Block::write(writer);
  write_children(writer, *this, joint_children);
}

const char* Joint::element_name() const {
  return "Joint";
}

}  // namespace tavex
