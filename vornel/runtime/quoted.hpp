// A text marked off by quotes in a message or a brief display: the one quoting function the
// runtime and every front end share. Messages quote names as they are ('Body'); displays of
// a user's text choose how its control bytes show and how much of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vornel {

struct quoting {
  // How bytes below 0x20 show inside the quotes.
  enum class controls {
    kept,      // as they are: names, which hold none
    hex,       // \xNN, and DEL too: every byte can be told from the text shown
    readable,  // \n and \t, any other as '?': a summary for the eye
  };
  char mark = '\'';
  // The mark and the backslash preceded by a backslash, so that the quoted text ends at
  // the first unescaped mark.
  bool escape_mark = false;
  controls control = controls::kept;
  // Bytes shown before "..." stands for the rest.
  std::size_t longest = std::string::npos;
};

// The text between two marks, shown as `how` says: quoted("x") is 'x'.
std::string quoted(std::string_view text, const quoting& how = {});

}  // namespace vornel
