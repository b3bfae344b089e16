// Win32 run-time library locale: setlocale, towupper and mbstowcs of the C run-time library.
#include "platform/codepage.h"

#include <clocale>
#include <cstdlib>
#include <cwctype>

namespace nv::platform {

void UseUserDefaultLocale() { std::setlocale(LC_ALL, ""); }

char16_t ToUpperUnit(char16_t unit) {
  return static_cast<char16_t>(std::towupper(static_cast<wint_t>(unit)));
}

std::optional<char16_t> ConvertAnsiDoubleByte(unsigned char lead, unsigned char trail) {
  const char bytes[3] = {static_cast<char>(lead), static_cast<char>(trail), '\0'};
  wchar_t wide[2] = {};
  // At most two units: a code page without two-byte characters gives one per byte.
  const std::size_t count = std::mbstowcs(wide, bytes, 2);
  if (count == static_cast<std::size_t>(-1) || count == 0) return std::nullopt;
  return static_cast<char16_t>(wide[0]);
}

}  // namespace nv::platform
