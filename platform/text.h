// Text conversions and comparisons. Core text is UTF-16 (char16_t) everywhere; 8-bit text
// is in the system's ANSI code page on Windows and UTF-8 on POSIX.
#pragma once

#include <string>
#include <string_view>

namespace nv::platform {

// UTF-16 to the system's ANSI code page (the default replacement character for what the
// code page cannot hold) and back. On POSIX the "ANSI" code page is UTF-8.
[[nodiscard]] std::string ToAnsi(std::u16string_view text);
[[nodiscard]] std::u16string FromAnsi(std::string_view text);

// Strict UTF-8 <-> UTF-16, the same on every platform (expat delivers UTF-8). Invalid
// sequences become U+FFFD; an unpaired surrogate becomes U+FFFD in UTF-8.
[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view text);
[[nodiscard]] std::string Utf16ToUtf8(std::u16string_view text);

// Case-insensitive comparison of whole texts as the platform's user-interface calls do it
// (lstrcmpiW on Windows): <0, 0, >0.
[[nodiscard]] int CompareNoCase(std::u16string_view a, std::u16string_view b);
[[nodiscard]] inline bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  return CompareNoCase(a, b) == 0;
}

}  // namespace nv::platform
