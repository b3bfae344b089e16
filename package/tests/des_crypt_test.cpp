// Tests of the configuration cipher: DES against published known answers in both
// directions, the hexadecimal input rules and their messages, and the key preparation.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "package/des_crypt.h"

namespace nv::package {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(HexDigitValue(hex[i]) * 16 + HexDigitValue(hex[i + 1])));
  return out;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  for (std::uint8_t b : bytes) {
    out += "0123456789ABCDEF"[b >> 4];
    out += "0123456789ABCDEF"[b & 15];
  }
  return out;
}

DesKey Key(std::string_view hex) {
  DesKey key{};
  const auto bytes = Bytes(hex);
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

DesCrypt Cipher(std::string_view keyHex) {
  DesCrypt des;
  des.SetKey(Key(keyHex));
  return des;
}

std::string MessageOf(const DesCrypt& des, std::string_view text, bool withOutput = true) {
  std::vector<std::uint8_t> out;
  try {
    des.DecryptHex(text, withOutput ? &out : nullptr);
  } catch (const DesCryptException& e) {
    return e.message();
  }
  return "(no exception)";
}

struct KnownAnswer {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Published DES known answers (FIPS 81 and NIST SP 800-17 tables among them).
constexpr KnownAnswer kKnownAnswers[] = {
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},  // "Now is t"
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},  // variable plain text
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},  // variable key
    {"10316E028C8F3B4A", "0000000000000000", "82DCBAFBDEAB6602"},  // permutation test
    {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
};

TEST(DesCrypt, KnownAnswersBothDirections) {
  for (const KnownAnswer& kat : kKnownAnswers) {
    SCOPED_TRACE(kat.key);
    const DesCrypt des = Cipher(kat.key);
    EXPECT_EQ(des.EncryptHex(Bytes(kat.plain)), kat.cipher);
    std::vector<std::uint8_t> plain;
    std::size_t length = 99;
    des.DecryptHex(kat.cipher, &plain, &length);
    EXPECT_EQ(plain, Bytes(kat.plain));
    EXPECT_EQ(length, 8u);
  }
}

// 1,000 chained encryptions exercise every S-box entry a few hundred times; the expected last
// blocks come from an independent implementation (CBC over zero blocks with the start
// block as IV gives the same chain).
TEST(DesCrypt, LongChainsMatchAnIndependentImplementation) {
  struct Chain {
    const char* key;
    const char* last;
  };
  for (const Chain& chain : {Chain{"133457799BBCDFF1", "72AC681262968052"},
                             Chain{"0E329232EA6D0D73", "96530351D186A5E3"}}) {
    SCOPED_TRACE(chain.key);
    const DesCrypt des = Cipher(chain.key);
    std::string block = "0123456789ABCDEF";
    for (int i = 0; i < 1000; ++i) block = des.EncryptHex(Bytes(block));
    EXPECT_EQ(block, chain.last);
    std::vector<std::uint8_t> plain;
    for (int i = 0; i < 1000; ++i) {
      des.DecryptHex(block, &plain);
      block = Hex(plain);
    }
    EXPECT_EQ(block, "0123456789ABCDEF");
  }
}

TEST(DesCrypt, ParityBitsDoNotEnterTheSubkeys) {
  const DesCrypt a = Cipher("133457799BBCDFF1");
  const DesCrypt b = Cipher("123456789ABCDEF0");  // every byte with its lowest bit flipped
  EXPECT_EQ(a.subkeys(), b.subkeys());
  // K1 of this key as the FIPS 46 worked example gives it.
  EXPECT_EQ(a.subkeys()[0], (DesSubkey{0x1B, 0x02, 0xEF, 0xFC, 0x70, 0x72}));
}

TEST(DesCrypt, BlocksAreIndependentAndCaseDoesNotMatter) {
  const DesCrypt des = Cipher("133457799BBCDFF1");
  std::vector<std::uint8_t> upper, lower;
  des.DecryptHex("85E813540F0AB40585E813540F0AB405", &upper);
  des.DecryptHex("85e813540f0aB40585E813540F0ab405", &lower);
  EXPECT_EQ(upper, Bytes("0123456789ABCDEF0123456789ABCDEF"));
  EXPECT_EQ(lower, upper);

  std::vector<std::uint8_t> empty{1, 2, 3};
  std::size_t length = 7;
  des.DecryptHex("", &empty, &length);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(length, 0u);
}

TEST(DesCrypt, BadInputGivesItsMessageAndLeavesTheOutputAlone) {
  const DesCrypt des = Cipher("133457799BBCDFF1");
  struct Case {
    std::string text;
    bool withOutput;
    const char* message;
  };
  const std::string good = "85E813540F0AB405";
  const Case cases[] = {
      {"0123456789ABCDEFG", true, kDesLengthMessage},      // 17 characters, one bad
      {"GGGGGGGGGGGGGGGGG", true, kDesLengthMessage},
      {good + "\r\n", true, kDesLengthMessage},            // a trailing line break
      {good.substr(0, 15), true, kDesLengthMessage},
      {"0123456789ABCDEF0", false, kDesLengthMessage},     // length is checked first
      {good, false, kDesOutputMessage},
      {"G" + good.substr(1) + good, true, kDesHexMessage},
      {good + good.substr(0, 15) + "g", true, kDesHexMessage},
      {good.substr(0, 8) + " " + good.substr(9) + good, true, kDesHexMessage},
      {good + std::string("0123456\0" "89ABCDEF", 16), true, kDesHexMessage},  // NUL inside
      {"0x" + good.substr(2), true, kDesHexMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(MessageOf(des, c.text, c.withOutput), c.message);
  }

  std::vector<std::uint8_t> output{9, 9};
  std::size_t length = 42;
  EXPECT_THROW(des.DecryptHex(good + "0Z" + good.substr(2), &output, &length), DesCryptException);
  EXPECT_EQ(output, (std::vector<std::uint8_t>{9, 9}));
  EXPECT_EQ(length, 42u);
}

TEST(DesCrypt, HexDigitValueAcceptsExactlyTheHexDigits) {
  int accepted = 0;
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    try {
      const int value = HexDigitValue(ch);
      ++accepted;
      const int expected = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      EXPECT_EQ(value, expected) << c;
    } catch (const DesCryptException& e) {
      EXPECT_EQ(e.message(), kDesHexMessage);
      EXPECT_FALSE(std::isxdigit(c)) << c;
    }
  }
  EXPECT_EQ(accepted, 22);
}

TEST(DesCrypt, EncryptHexPadsWithBlanksThatDecryptionKeeps) {
  const DesCrypt des = Cipher("0E329232EA6D0D73");
  const std::string text = "abc";
  const std::string hex = des.EncryptHex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  EXPECT_EQ(hex.size(), 16u);
  std::vector<std::uint8_t> plain;
  des.DecryptHex(hex, &plain);
  EXPECT_EQ(std::string(plain.begin(), plain.end()), "abc     ");

  const std::vector<std::uint8_t> whole(16, 0x41);  // two whole blocks: no padding block
  des.DecryptHex(des.EncryptHex(whole), &plain);
  EXPECT_EQ(plain, whole);
  EXPECT_EQ(des.EncryptHex({}), "");
}

TEST(DesCrypt, PrepareDesKey) {
  struct Case {
    std::string text;
    std::string key;
  };
  const Case cases[] = {
      {"abc", "abc     "},                       // short: blanks, never adjusted
      {"setup.pkg.xml", "setup.pk"},             // only the first 8 bytes
      {"", "        "},
      {"\xC0" "AAAAAAA", "\x40" "AAAAAAA"},      // all even parity, top bit set: cleared
      {"\x81" "AAAAAAA" "zz", "\x01" "AAAAAAA"},
      {"\xC0" "AAAAAAC", "\xC0" "AAAAAAC"},      // 'C' has odd parity: unchanged
      {"\xC1" "AAAAAAA", "\xC1" "AAAAAAA"},
      {"AAAAAAAA", "AAAAAAAA"},                  // even parity but first byte below 0x80
      {"\xC0" "A", "\xC0" "A      "},            // blanks have odd parity
      {std::string("ab\0cdefgh", 9), "ab      "}, // the text ends at its NUL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const DesKey key = PrepareDesKey(c.text);
    EXPECT_EQ(std::string(key.begin(), key.end()), c.key);
  }
}

TEST(DesCrypt, PermuteBits) {
  const std::array<std::uint8_t, 2> source{0b1000'0001, 0b0100'0000};
  std::array<std::uint8_t, 2> out{0xFF, 0xFF};
  // Reverse the 16 bits; the output is cleared first.
  const std::uint8_t reverse[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  PermuteBits(reverse, 16, source, out);
  EXPECT_EQ(out, (std::array<std::uint8_t, 2>{0b0000'0010, 0b1000'0001}));
  // Fewer output bits than bytes; bits may repeat; entries outside the source stay clear.
  const std::uint8_t pick[4] = {1, 1, 10, 17};
  PermuteBits(pick, 4, source, out);
  EXPECT_EQ(out, (std::array<std::uint8_t, 2>{0b1110'0000, 0}));
}

TEST(DesCrypt, ExceptionMessageIsCutAt1023Characters) {
  EXPECT_EQ(DesCryptException(std::string(1023, 'x')).message().size(), 1023u);
  EXPECT_EQ(DesCryptException(std::string(5000, 'x')).message(), std::string(1023, 'x'));
  EXPECT_EQ(DesCryptException("short").message(), "short");
}

}  // namespace
}  // namespace nv::package
