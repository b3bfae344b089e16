// Core paths use "\" as the separator; POSIX wants "/" and UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace nv::platform::posix {

inline std::string NativePath(std::u16string_view path) {
  std::string out = Utf16ToUtf8(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

}  // namespace nv::platform::posix
