// POSIX text: the "ANSI" code page is UTF-8.
#include "platform/text.h"

#include <cwctype>

namespace nv::platform {

std::string ToAnsi(std::u16string_view text) { return Utf16ToUtf8(text); }
std::u16string FromAnsi(std::string_view text) { return Utf8ToUtf16(text); }

// Compares UTF-16 units one by one after towlower, whose result depends on the C library's current
// locale; surrogate halves are compared as they are. When one text is a prefix of the other, the
// shorter sorts first.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<wint_t>(std::towlower(static_cast<wint_t>(a[i])));
    const auto cb = static_cast<wint_t>(std::towlower(static_cast<wint_t>(b[i])));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace nv::platform
