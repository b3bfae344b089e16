// Fuzz target for the configuration cipher's input: the first 8 bytes are a key text, the
// rest is the hexadecimal cipher text. Bad input must raise exactly the message its first
// fault calls for; good input must decrypt to half its length and encrypt back to itself.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "package/des_crypt.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nv::package;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view keyText = input.substr(0, 8);
  const std::string_view text = input.substr(keyText.size());

  DesCrypt des;
  des.SetKey(PrepareDesKey(keyText));
  bool allHex = true;
  for (char c : text) allHex = allHex && std::isxdigit(static_cast<unsigned char>(c));

  std::vector<std::uint8_t> plain{0xEE};
  std::size_t length = 12345;
  try {
    des.DecryptHex(text, &plain, &length);
  } catch (const DesCryptException& e) {
    if (text.size() % 16 != 0) {
      Check(e.message() == kDesLengthMessage);
    } else {
      Check(!allHex && e.message() == kDesHexMessage);
    }
    Check(plain.size() == 1 && plain[0] == 0xEE && length == 12345);
    return 0;
  }
  Check(text.size() % 16 == 0 && allHex);
  Check(plain.size() == text.size() / 2 && length == plain.size());

  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Check(des.EncryptHex(plain) == upper);
  return 0;
}
