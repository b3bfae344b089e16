// POSIX run-time library locale. There is no ANSI code page here, so the one that a Windows
// system of the same language would use is modelled: 932 for Japanese, 1252 otherwise.
#include "platform/codepage.h"

#include <iconv.h>

#include <clocale>
#include <cwctype>

namespace nv::platform {

namespace {

// Code page 1252 for the bytes 0x80 to 0x9F; every other byte is its own code. The five
// bytes that the code page leaves unassigned map to the C1 control of the same value, as
// Windows converts them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool LocaleIsJapanese() {
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  if (name == nullptr) return false;
  // "ja", "ja_JP.UTF-8", "ja_JP.eucJP", "ja_JP@..." are all Japanese.
  return name[0] == 'j' && name[1] == 'a' &&
         (name[2] == '\0' || name[2] == '_' || name[2] == '.' || name[2] == '@');
}

// One CP932 converter per thread, opened on first use and kept: a Shift-JIS document asks
// for every two-byte character several times.
class Cp932Decoder {
 public:
  Cp932Decoder() : cd_(iconv_open("UTF-16LE", "CP932")) {}
  ~Cp932Decoder() {
    if (Valid()) iconv_close(cd_);
  }
  Cp932Decoder(const Cp932Decoder&) = delete;
  Cp932Decoder& operator=(const Cp932Decoder&) = delete;

  std::optional<char16_t> Decode(unsigned char lead, unsigned char trail) {
    if (!Valid()) return std::nullopt;
    // Like mbstowcs of the two bytes as a string: a zero trail byte ends the input.
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char out[4] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = trail == 0 ? 1 : 2;
    std::size_t outLeft = sizeof out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    const std::size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
    // The whole input must convert, as a multibyte conversion of the string does.
    if (result == static_cast<std::size_t>(-1) || inLeft != 0 || outPtr - out < 2)
      return std::nullopt;
    return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                 (static_cast<unsigned char>(out[1]) << 8));
  }

 private:
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t cd_;
};

}  // namespace

void UseUserDefaultLocale() { std::setlocale(LC_CTYPE, ""); }

char16_t ToUpperUnit(char16_t unit) {
  if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
  const wint_t upper = std::towupper(static_cast<wint_t>(unit));
  // A UTF-16 unit maps to a UTF-16 unit; anything else is left alone.
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : unit;
}

std::optional<char16_t> ConvertAnsiDoubleByte(unsigned char lead, unsigned char trail) {
  if (LocaleIsJapanese()) {
    thread_local Cp932Decoder decoder;
    return decoder.Decode(lead, trail);
  }
  if (lead == 0) return std::nullopt;
  if (lead >= 0x80 && lead <= 0x9F) return kCp1252High[lead - 0x80];
  return static_cast<char16_t>(lead);
}

}  // namespace nv::platform
