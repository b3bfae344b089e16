// Windows text: the ANSI code page conversions and the user-interface comparison.
#include "platform/text.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace nv::platform {

std::string ToAnsi(std::u16string_view text) {
  if (text.empty()) return {};
  const auto* w = reinterpret_cast<const wchar_t*>(text.data());
  const int n = ::WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::u16string FromAnsi(std::string_view text) {
  if (text.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0)
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                          reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  // lstrcmpiW wants terminated strings; embedded zeros end the comparison as they would there.
  const std::u16string sa(a), sb(b);
  return ::lstrcmpiW(win32::W(sa), win32::W(sb));
}

}  // namespace nv::platform
