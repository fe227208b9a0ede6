// Completion of the tool's command lines in the shell. The tool itself works out what may
// stand in the word being typed: from its commands, their options and their synopses, and,
// for an object path, from the document the command line names.
#pragma once

#include <string>
#include <vector>

namespace tavex::tool {

// The hidden command the shell's completion function runs:
//   tavex __complete INDEX WORD...
// The WORDs are those after "tavex" as typed (quotes and backslashes kept); INDEX (from 0)
// is the one being completed. The reply's first line says what to do, the lines after it
// are the candidates, quoted for the shell the way the word was begun:
//   words    a chosen candidate is followed by a space
//   partial  some candidates go on (an object, a list): no space after one
//   files    complete a file name
//   none     nothing fits
inline constexpr const char* completion_command = "__complete";

// The reply for the arguments after completion_command. Never fails: a document that
// cannot be read simply offers no paths.
std::string complete_command_line(const std::vector<std::string>& args);

}  // namespace tavex::tool
