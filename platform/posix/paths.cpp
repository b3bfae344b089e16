// Path kinds on POSIX: a local absolute path starts with one separator; two in a row name a
// network location and are not local.
#include "platform/paths.h"

namespace nv::platform {

std::size_t LocalRootLength(std::u16string_view path) {
  auto separator = [](char16_t c) { return c == u'/' || c == u'\\'; };
  if (path.empty() || !separator(path[0])) return 0;
  if (path.size() > 1 && separator(path[1])) return 0;
  return 1;
}

}  // namespace nv::platform
