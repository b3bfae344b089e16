// Shift-JIS for expat: first-byte map, encoding handler and two-byte converter.
#include "xml/shift_jis.h"

#include <string_view>

#include "platform/codepage.h"
#include "xml/xml_document.h"

namespace nv::xml {

namespace {

constexpr std::array<std::int32_t, 256> MakeShiftJisByteMap() {
  std::array<std::int32_t, 256> map{};
  for (int b = 0x00; b <= 0x08; ++b) map[b] = -1;
  for (int b = 0x09; b <= 0x0F; ++b) map[b] = b;  // the parser itself refuses 0x0B, 0x0C, 0x0E, 0x0F
  for (int b = 0x10; b <= 0x1F; ++b) map[b] = -1;
  // 0x20 to 0x7F: 0, the byte itself (0x5C stays the backslash, 0x7E the tilde).
  for (int b = 0x80; b <= 0x9F; ++b) map[b] = -2;
  for (int b = 0xA0; b <= 0xDF; ++b) map[b] = 0xFF60 + (b - 0xA0);  // half-width katakana
  for (int b = 0xE0; b <= 0xFE; ++b) map[b] = -2;
  map[0xFF] = -1;
  return map;
}

}  // namespace

const std::array<std::int32_t, 256> ShiftJisByteMap = MakeShiftJisByteMap();

int XMLCALL ShiftJisEncodingHandler(void*, const XML_Char* name, XML_Encoding* info) {
  if (name == nullptr || info == nullptr) return 0;
  // Encoding names in an XML declaration are ASCII ([A-Za-z][A-Za-z0-9._-]*); anything else
  // cannot be ours. Widened byte by byte, so the comparison allocates nothing.
  std::u16string_view wanted = u"SHIFT_JIS";
  char16_t widened[16] = {};
  std::size_t length = 0;
  for (const XML_Char* p = name; *p; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte >= 0x80 || length == std::size(widened)) return 0;
    widened[length++] = byte;
  }
  if (CompareNoCase(std::u16string_view(widened, length), wanted) != 0) return 0;
  for (int b = 0; b < 256; ++b) info->map[b] = ShiftJisByteMap[b] == 0 ? b : ShiftJisByteMap[b];
  info->data = nullptr;
  info->convert = ShiftJisConvert;
  info->release = nullptr;
  return 1;
}

int XMLCALL ShiftJisConvert(void*, const char* sequence) {
  const auto converted = platform::ConvertAnsiDoubleByte(static_cast<unsigned char>(sequence[0]),
                                                         static_cast<unsigned char>(sequence[1]));
  return converted ? static_cast<int>(*converted) : -1;
}

}  // namespace nv::xml
