// check's findings as SARIF 2.1.0, the format code-scanning services read: one run of the
// tool, a rule for each kind of finding, and one result per finding with its level (error
// or warning), message, file and place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/check/diagnostic.hpp"
#include "tools/json_writer.hpp"

namespace tavex::tool {

class sarif_writer {
 public:
  // Writes, on standard output, the log up to the run's first result.
  sarif_writer();
  // The results that follow are about the file shown as `file`, whose bytes are `text`
  // (kept by the caller until the next file starts).
  void start_file(const std::string& file, line_source& lines);
  // One finding in that file.
  void result(const diagnostic& d);
  // Ends the log.
  void finish();

 private:
  json_writer out_;
  std::string uri_;               // the file's
  line_source* lines_ = nullptr;  // its lines
};

// The rule of a finding: its name, or "invalid" for a file the reader refuses.
std::string sarif_rule_id(const diagnostic& d);

// A file name as a URI reference: a relative one for a relative name (to the folder the tool
// runs in), a file: URI for an absolute one; bytes other than unreserved ones and '/'
// percent-encoded.
std::string file_uri(const std::string& name);

}  // namespace tavex::tool
