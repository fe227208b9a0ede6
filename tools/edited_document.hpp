// The FILE an editing command (set, add, remove) changes: locked against other runs that
// edit it, read once as a rewrite reads it, and written back to OUT (--output, FILE
// itself by default) with everything a rewrite keeps.
#pragma once

#include <string>

#include "tools/arguments.hpp"
#include "tools/document_rewrite.hpp"
#include "tools/edit_lock.hpp"
#include "tools/input_file.hpp"

namespace tavex::tool {

// The --output row of an editing command's options.
extern const option_info edited_output_option;

class edited_document {
 public:
  // Takes the lock, waiting as --wait says, then reads `file`.
  edited_document(const arguments& args, const std::string& file);
  edited_document(const edited_document&) = delete;
  edited_document& operator=(const edited_document&) = delete;

  const vornel::Ref& root() const { return root_; }
  const std::string& output() const { return output_; }
  // Writes the model back (write_edited); `before` names the sides' old targets, or null.
  void write(bool force, const connection_record* before) const;

 private:
  const std::string output_;
  const edit_lock lock_;
  const input_file input_;
  read_report read_;
  const vornel::Ref root_;
};

}  // namespace tavex::tool
