// Path kinds on Windows: a local absolute path starts with a drive letter, ":" and "\".
#include "platform/paths.h"

namespace nv::platform {

std::size_t LocalRootLength(std::u16string_view path) {
  if (path.size() < 3) return 0;
  const char16_t d = path[0];
  const bool letter = (d >= u'A' && d <= u'Z') || (d >= u'a' && d <= u'z');
  return letter && path[1] == u':' && path[2] == u'\\' ? 3 : 0;
}

}  // namespace nv::platform
