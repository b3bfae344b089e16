// POSIX has no message box: the text goes to standard error, caption first.
#include "platform/message_box.h"

#include <cstdio>

#include "platform/text.h"

namespace nv::platform {

void ShowMessageBox(void*, std::u16string_view text, std::u16string_view caption, MessageIcon) {
  std::fprintf(stderr, "%s: %s\n", Utf16ToUtf8(caption).c_str(), Utf16ToUtf8(text).c_str());
}

}  // namespace nv::platform
