/*
 * Manages the two sides and the primitive list that a joint owns, from one table. A new joint gets
 * both sides at once, so code that holds one can reach them without a null check. What each side
 * is attached to is kept by JointSide, not here.
 */
#include "model/joint.hpp"

#include "core/field_description.hpp"
#include "model/joint_side.hpp"
#include "model/primitive.hpp"

namespace tavex {

namespace {
// Both sides have the same class and differ only by field name, "base" or "follower".
constexpr auto joint_fields = std::tuple{
    slot_field{"base", &Joint::base, &make_default<JointSide>, "JointSide"},
    slot_field{"follower", &Joint::follower, &make_default<JointSide>, "JointSide"},
    list_field{"primitives", &Joint::primitives, &make_default<Primitive>, "Primitive"},
};
}  // namespace

Joint::Joint(tavex_base* parent) : element_kind(parent) {
  construct_fields(*this, joint_fields);
}

Joint::Joint(tavex_base* parent, xml_reader& reader) : element_kind(parent, reader) {
  read_fields(reader, *this, joint_fields);
}

Joint::Joint(tavex_base* parent, const Joint& source) : element_kind(parent, source) {
  copy_fields(source, *this, joint_fields);
}

// Destroying a side also gives up the reference it holds to its connection.
Joint::~Joint() {
  release_fields(*this, joint_fields);
}

void Joint::write(xml_writer& writer) const {
  Block::write(writer);
  write_fields(writer, *this, joint_fields);
}

std::span<const property_row> Joint::host_properties() {
  static constexpr auto rows = host_rows<joint_fields>();
  return rows;
}

std::span<const field_info> Joint::field_infos() {
  static constexpr auto infos = tavex::field_infos<joint_fields>();
  return infos;
}

}  // namespace tavex
