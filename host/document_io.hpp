// Reading a model file into objects and writing objects to a model file, as the class
// "xml" does for the host.
#pragma once

#include "base/tavex_base.hpp"
#include "files/file_system.hpp"
#include "xml/read_observer.hpp"

namespace tavex {

// The root object of the document in the file (one counted reference for the caller), or
// null when the file cannot be opened or read, or holds no document the reader accepts. A
// document the parser takes but the model does not read (objects nested deeper than the
// model reads, more items in one element or more element names than a document counts) is
// refused with a GenericException* naming the file and the reason.
// An observer hears what the read passes over and undoes (xml/read_observer.hpp).
tavex_base* read_document_file(const char* path, read_observer* observer = nullptr);

// What parse tells on this thread: the callback tavex_observe_reading set, or null.
read_observer* reading_observer();
// Events of the kinds given alone go to the callback.
void observe_reading(read_callback callback, void* context,
                     read_event_kinds kinds = all_read_events);
void observe_documents(document_callback callback, void* context);

// Writes `root` and everything it owns as a document to `path`, with the DOCTYPE line
// the three parts give (none without a name). Refuses, with a GenericException* naming
// the file and the reason and before anything is written: DOCTYPE parts that cannot stand
// on one line, a tree nested too deeply to be read back, a value that cannot be written
// (NaN), and any failure to write the file completely. An existing regular file is only
// replaced once the new one is complete; one that is read-only or has other names (hard
// links) is refused.
void write_document_file(const tavex_base* root, const char* path, const char* doctype_name,
                         const char* doctype_word, const char* doctype_literal,
                         file_system& files = system_files());

}  // namespace tavex
