// The tool's version, the project's, given by the build.
#pragma once

#ifndef TAVEX_VERSION
#define TAVEX_VERSION "unknown"
#endif

namespace tavex::tool {

inline constexpr const char* version = TAVEX_VERSION;

}  // namespace tavex::tool
