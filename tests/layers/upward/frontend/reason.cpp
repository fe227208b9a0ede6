// The front-end layer may read the parser's header for diagnostics, not the reader's.
#include "xml/parser.hpp"
#include "xml/reader.hpp"
