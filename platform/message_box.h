// A modal message box; on POSIX the text goes to standard error.
#pragma once

#include <cstdint>
#include <string_view>

namespace nv::platform {

enum class MessageIcon : std::uint32_t { None, Error, Warning, Information };

// owner is a native window handle or null.
void ShowMessageBox(void* owner, std::u16string_view text, std::u16string_view caption, MessageIcon icon);

}  // namespace nv::platform
