/*
 * Finds the stored text properties that change when written and read again. walk_values calls the
 * visitor for the values below root, and each text is compared with what text_read_back makes of
 * it.
 */
#include "unkept_texts.hpp"

#include "model_walk.hpp"
#include "property.hpp"
#include "xml/values.hpp"

namespace tavex::frontend {

std::vector<unkept_text> unkept_texts(const vornel::Ref& root) {
  std::vector<unkept_text> unkept;
  const auto visit = [&](const std::string& object_path, const std::string& property,
                         const vornel::Ref& object, const vornel::Ref&) {
    const KDPropInfo* info = find_property(object.class_of(), property);
    if (info == nullptr) return;
    const property_info described = describe(object.class_of(), info);
    // A text the host keeps alone is not written at all.
    if (described.kind != field_kind::text || !described.stored) return;
    const vornel::Value value = vornel::get(object, property);
    if (value.kind() != vornel::ValueKind::text) return;
    const std::string& text = value.as_text();
    // Settles plain texts before a read-back copy is made. `text` refers into `value`, which must
    // live until the push_back below.
    if (reads_back_plain(text)) return;
    std::string back = text_read_back(text);
    if (back != text) {
      unkept.push_back({path_with_property(object_path, property), text, std::move(back)});
    }
  };
  // There is no second model to compare with, so the twin is null and the visitor ignores it.
  walk_values(root, vornel::Ref(), visit);
  return unkept;
}

}  // namespace tavex::frontend
