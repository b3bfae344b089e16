// DES key schedule and data path as FIPS 46 publishes them, table by table, and the
// hexadecimal text around them.
#include "package/des_crypt.h"

#include <algorithm>
#include <bit>

namespace nv::package {

namespace {

// Permuted Choice 1: 64 key bits to 56 (the parity bits 8, 16, ... 64 drop out).
constexpr std::uint8_t kPc1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Permuted Choice 2: the 56 bits of C and D to a 48-bit subkey.
constexpr std::uint8_t kPc2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Left rotations of C and D before each iteration.
constexpr int kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Initial permutation IP and its inverse.
constexpr std::uint8_t kIp[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// Applied in DecryptBlock to the swapped halves R16 L16 after the sixteen iterations.
constexpr std::uint8_t kIpInverse[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

// Expansion E: the 32-bit right half to 48 bits.
constexpr std::uint8_t kE[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

// Permutation P of the selection functions' 32 output bits.
constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Selection functions S1..S8: row from the outer bits, column from the inner four.
constexpr std::uint8_t kS[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Bit 0 is the most significant bit of bytes[0]. For example, bit 9 is read as (bytes[1] >> 6) &
// 1.
bool GetBit(std::span<const std::uint8_t> bytes, std::size_t bit) {  // 0-based from the top
  return (bytes[bit / 8] >> (7 - bit % 8)) & 1;
}

// Only ORs a bit in and never clears one, so every caller must start from zeroed bytes.
void SetBit(std::span<std::uint8_t> bytes, std::size_t bit) {
  bytes[bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
}

// 28 bits of a 56-bit value (bits first..first+27) as the low bits of an integer.
std::uint32_t Half(std::span<const std::uint8_t, 7> cd, std::size_t first) {
  // Reads the 28 bits most significant first. C is bits 0..27 and D is bits 28..55 of the 7-byte
  // cd.
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 28; ++i) value = (value << 1) | (GetBit(cd, first + i) ? 1u : 0u);
  return value;
}

// Only sets bits, so cd must start zeroed; SetKey gives each round a fresh zeroed array.
void StoreHalf(std::uint32_t value, std::span<std::uint8_t, 7> cd, std::size_t first) {
  for (std::size_t i = 0; i < 28; ++i)
    if ((value >> (27 - i)) & 1) SetBit(cd, first + i);
}

// The mask keeps the result within 28 bits. For example, 0x8000000 rotated by 1 becomes 0x0000001.
std::uint32_t RotateLeft28(std::uint32_t value, int count) {
  return ((value << count) | (value >> (28 - count))) & 0x0FFFFFFFu;
}

// The cipher function f(R, K): expansion, key mixing, selection functions, permutation P.
std::array<std::uint8_t, 4> Feistel(std::span<const std::uint8_t, 4> right, const DesSubkey& subkey) {
  std::array<std::uint8_t, 6> expanded{};
  // The 4-byte right half grows to 6 bytes, and each 6-byte group of the result is XORed with the
  // matching subkey byte.
  PermuteBits(kE, 48, right, expanded);
  for (std::size_t i = 0; i < 6; ++i) expanded[i] ^= subkey[i];
  std::array<std::uint8_t, 4> selected{};
  for (std::size_t box = 0; box < 8; ++box) {
    unsigned group = 0;
    for (std::size_t i = 0; i < 6; ++i) group = (group << 1) | (GetBit(expanded, box * 6 + i) ? 1u : 0u);
    // The row is the first and last of the six bits, and the column is the middle four. For
    // example, group 0b100101 (37) gives row (37>>4)&2 | 1 = 3 and column (37>>1)&15 = 2, which
    // selects kS[0][3][2] = 8.
    const unsigned row = ((group >> 4) & 2u) | (group & 1u);
    const unsigned column = (group >> 1) & 0x0Fu;
    const unsigned value = kS[box][row][column];
    // Even boxes fill the high nibble and odd boxes the low nibble of byte box/2. This relies on
    // selected starting at zero.
    selected[box / 2] |= static_cast<std::uint8_t>(box % 2 == 0 ? value << 4 : value);
  }
  std::array<std::uint8_t, 4> out{};
  PermuteBits(kP, 32, selected, out);
  return out;
}

// EncryptHex always writes uppercase digits, while HexDigitValue accepts either case.
constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

// Keeps at most kMaxMessage characters of the text.
DesCryptException::DesCryptException(std::string_view text)
    : message_(text.substr(0, kMaxMessage)) {}

DesKey PrepareDesKey(std::string_view keyText) {
  // The key text is a C string in the ANSI code page: it ends at its first NUL.
  keyText = keyText.substr(0, keyText.find('\0'));
  DesKey key;
  // Key text shorter than the key is padded with 0x20 bytes, and text longer than the key is cut
  // at the key's size.
  key.fill(0x20);
  for (std::size_t i = 0; i < key.size() && i < keyText.size(); ++i)
    key[i] = static_cast<std::uint8_t>(keyText[i]);
  // When no key byte has an odd number of set bits and the top bit of key[0] is set, that top bit
  // is cleared. Otherwise the key is unchanged. For "pkg.exe", 'p' (0x70) has three set bits, so
  // nothing is altered.
  bool anyOdd = false;
  for (std::uint8_t byte : key) anyOdd = anyOdd || (std::popcount(byte) % 2 == 1);
  if (!anyOdd && (key[0] & 0x80)) key[0] &= 0x7F;
  return key;
}

// Throws DesCryptException with kDesHexMessage for any character that is not a hex digit.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  throw DesCryptException(kDesHexMessage);
}

// Table entries are 1-based source bit numbers counted from the top, and entry i fills output bit
// i. For example, kPc1's first entry 57 copies source bit 56, the top bit of byte 7, into output
// bit 0. An entry of 0 or one beyond the source leaves its bit clear. The count is the smallest of
// outputBits, the table length and the output's capacity.
void PermuteBits(std::span<const std::uint8_t> table, std::size_t outputBits,
                 std::span<const std::uint8_t> source, std::span<std::uint8_t> output) {
  // The output is zeroed first because SetBit can only set bits.
  for (std::uint8_t& byte : output) byte = 0;
  const std::size_t bits = std::min({outputBits, table.size(), output.size() * 8});
  for (std::size_t i = 0; i < bits; ++i) {
    const std::size_t from = table[i];
    if (from >= 1 && from <= source.size() * 8 && GetBit(source, from - 1)) SetBit(output, i);
  }
}

// Fills subkeys_ in schedule order K1..K16. C and D carry their rotations from round to round, and
// kShifts totals 28, so both halves end back where they started.
void DesCrypt::SetKey(const DesKey& key) {
  std::array<std::uint8_t, 7> cd{};
  PermuteBits(kPc1, 56, key, cd);
  std::uint32_t c = Half(cd, 0);
  std::uint32_t d = Half(cd, 28);
  for (std::size_t round = 0; round < 16; ++round) {
    c = RotateLeft28(c, kShifts[round]);
    d = RotateLeft28(d, kShifts[round]);
    std::array<std::uint8_t, 7> shifted{};
    StoreHalf(c, shifted, 0);
    StoreHalf(d, shifted, 28);
    PermuteBits(kPc2, 48, shifted, subkeys_[round]);
  }
}

// Runs sixteen iterations with the subkeys in the order given. With K1..K16 the routine encrypts,
// and with K16..K1 it decrypts, which is why EncryptHex and DecryptHex share it.
void DesCrypt::DecryptBlock(const DesSubkeys& subkeys, std::span<const std::uint8_t, 8> input,
                            std::span<std::uint8_t, 8> output) {
  std::array<std::uint8_t, 8> block{};
  PermuteBits(kIp, 64, input, block);
  std::array<std::uint8_t, 4> left{}, right{};
  std::copy(block.begin(), block.begin() + 4, left.begin());
  std::copy(block.begin() + 4, block.end(), right.begin());
  // Each iteration computes L' = R and R' = L XOR f(R, K).
  for (const DesSubkey& subkey : subkeys) {
    const std::array<std::uint8_t, 4> f = Feistel(right, subkey);
    std::array<std::uint8_t, 4> next{};
    for (std::size_t i = 0; i < 4; ++i) next[i] = static_cast<std::uint8_t>(left[i] ^ f[i]);
    left = right;
    right = next;
  }
  // The preoutput is R16 L16: the halves swap back after the last iteration.
  std::copy(right.begin(), right.end(), block.begin());
  std::copy(left.begin(), left.end(), block.begin() + 4);
  std::array<std::uint8_t, 8> result{};
  PermuteBits(kIpInverse, 64, block, result);
  std::copy(result.begin(), result.end(), output.begin());
}

void DesCrypt::DecryptHex(std::string_view text, std::vector<std::uint8_t>* output,
                          std::size_t* outputLength) const {
  // The text length must be a whole number of blocks, 16 hex characters per 8 bytes. Empty text
  // yields an empty output and a length of 0. Every throw happens before *output is touched.
  if (text.size() % 16 != 0) throw DesCryptException(kDesLengthMessage);
  if (output == nullptr) throw DesCryptException(kDesOutputMessage);

  std::vector<std::uint8_t> cipher(text.size() / 2);
  for (std::size_t i = 0; i < cipher.size(); ++i)
    cipher[i] = static_cast<std::uint8_t>(HexDigitValue(text[2 * i]) << 4 | HexDigitValue(text[2 * i + 1]));

  // Reversing the schedule into K16..K1 turns the block routine into decryption.
  DesSubkeys reversed;
  std::copy(subkeys_.rbegin(), subkeys_.rend(), reversed.begin());
  std::vector<std::uint8_t> plain(cipher.size());
  for (std::size_t at = 0; at < cipher.size(); at += kDesBlockSize)
    DecryptBlock(reversed, std::span<const std::uint8_t, 8>(cipher.data() + at, 8),
                 std::span<std::uint8_t, 8>(plain.data() + at, 8));

  // Padding is not removed, so the reported length is the full decrypted size. For example, 32 hex
  // characters give 16 bytes.
  if (outputLength) *outputLength = plain.size();
  *output = std::move(plain);
}

std::string DesCrypt::EncryptHex(std::span<const std::uint8_t> plain) const {
  std::vector<std::uint8_t> padded(plain.begin(), plain.end());
  // Pads with kDesPadding up to a whole number of blocks; empty input stays empty and gives an
  // empty string. "server=alpha;ok\n" is 16 bytes already, so it needs no padding and gives 32 hex
  // characters.
  padded.resize((plain.size() + kDesBlockSize - 1) / kDesBlockSize * kDesBlockSize, kDesPadding);
  std::string hex;
  hex.reserve(padded.size() * 2);
  std::array<std::uint8_t, 8> cipher{};
  for (std::size_t at = 0; at < padded.size(); at += kDesBlockSize) {
    // Passing subkeys_ in schedule order makes DecryptBlock encrypt.
    DecryptBlock(subkeys_, std::span<const std::uint8_t, 8>(padded.data() + at, 8), cipher);
    for (std::uint8_t byte : cipher) {
      hex += kHexDigits[byte >> 4];
      hex += kHexDigits[byte & 0x0F];
    }
  }
  return hex;
}

}  // namespace nv::package
