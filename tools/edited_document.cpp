/*
 * Ties an edit's lock, input, parsed model and read report together, so the write-back uses what
 * the read learnt.
 */
#include "tools/edited_document.hpp"

namespace tavex::tool {

const option_info edited_output_option = {
    "output", 'o', 1, "OUT", "write the changed document to OUT ('-': standard output)"};

// Fields initialise in their declaration order: lock_ needs output_ ready, and must be held before
// the file is read, or another run's change could be lost.
edited_document::edited_document(const arguments& args, const std::string& file)
    : output_(args.value_or("output", file)),
      lock_(file, output_, lock_wait(args)),
      input_(file),
      read_(rewrite_reading()),
      root_(read_document(input_, &read_)) {}

void edited_document::write(bool force, const connection_record* before) const {
  write_edited(root_, input_, output_, force, before, read_);
}

}  // namespace tavex::tool
