// What kind of path a folder path is, as far as the program's extraction rules care.
#pragma once

#include <cstddef>
#include <string_view>

namespace nv::platform {

// Length of the root of an absolute path on a local drive: 3 for "C:\" on Windows, 1 for
// "/" (or "\") on POSIX. 0 for everything else: relative paths, drive-relative paths such
// as "C:dir", and network paths ("\\server\share", "//server/share").
[[nodiscard]] std::size_t LocalRootLength(std::u16string_view path);

}  // namespace nv::platform
