// An include running up, from the parser's layer to the model's.
#include "model/class_list.hpp"
#include "xml/parser.hpp"
