// DES (FIPS 46) in electronic codebook mode over hexadecimal text: how an encrypted
// configuration file of a package is turned back into its plain bytes, and the encryption
// the packer uses to make such a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nv::package {

// Bad input to the decryption. Thrown and copied by value; the message is 8-bit text of at
// most kMaxMessage characters (a longer text is cut, as the message buffer always was).
class DesCryptException {
 public:
  static constexpr std::size_t kMaxMessage = 1023;
  explicit DesCryptException(std::string_view text);
  [[nodiscard]] const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// The three messages.
inline constexpr char kDesLengthMessage[] = "Input string is not a multiple of 16 characters!";
inline constexpr char kDesOutputMessage[] = "Bad output buffer";
inline constexpr char kDesHexMessage[] = "Input text contains a non-hexadecimal character!";

inline constexpr std::size_t kDesBlockSize = 8;
// The byte EncryptHex pads the last block with. Decryption keeps padding, so it ends up in
// the configuration file the installer reads: a blank is harmless trailing white space in
// the text formats such files use (INI, XML after the root element, key=value lists).
inline constexpr std::uint8_t kDesPadding = 0x20;
using DesKey = std::array<std::uint8_t, 8>;
using DesSubkey = std::array<std::uint8_t, 6>;  // 48 bits, bit 1 the top bit of byte 0
using DesSubkeys = std::array<DesSubkey, 16>;

// The key made from a key text: its first 8 bytes (up to a NUL), padded with blanks. When
// none of the 8 bytes has odd parity and the first has its top bit set, that bit is
// cleared; every other key is used as it stands.
[[nodiscard]] DesKey PrepareDesKey(std::string_view keyText);

// The value 0..15 of a hexadecimal digit (0-9, A-F, a-f); DesCryptException otherwise.
[[nodiscard]] int HexDigitValue(char c);

// Sets each of the first outputBits bits of output from the source bit that table names
// (1-based, bit 1 being the top bit of source[0]); the rest of output is cleared. Table
// entries outside the source leave their bit clear. Every fixed permutation of DES (PC-1,
// PC-2, IP, IP^-1, E, P) goes through here.
void PermuteBits(std::span<const std::uint8_t> table, std::size_t outputBits,
                 std::span<const std::uint8_t> source, std::span<std::uint8_t> output);

class DesCrypt {
 public:
  // Builds the 16 subkeys, K1 first, by the DES key schedule. The parity bits (the lowest
  // bit of each byte) are ignored and never checked.
  void SetKey(const DesKey& key);
  [[nodiscard]] const DesSubkeys& subkeys() const { return subkeys_; }

  // Decodes text (two hexadecimal digits per byte, 16 per block, nothing else allowed) and
  // decrypts every 8-byte block independently. The result is exactly half as long as the
  // text; padding in the plain text is kept. Checks, in this order: the length is a
  // multiple of 16 (kDesLengthMessage), output is given (kDesOutputMessage), every
  // character is a digit (kDesHexMessage). On any failure DesCryptException is thrown and
  // neither output nor outputLength is touched.
  void DecryptHex(std::string_view text, std::vector<std::uint8_t>* output,
                  std::size_t* outputLength = nullptr) const;

  // The packer's side: the plain bytes padded with kDesPadding to a whole number of
  // blocks (no padding when they fill whole blocks), encrypted block by block with the
  // subkeys in forward order, as upper-case hexadecimal.
  [[nodiscard]] std::string EncryptHex(std::span<const std::uint8_t> plain) const;

  // One DES pass over one block with the subkeys in the order they are applied: K1..K16
  // encrypts, K16..K1 decrypts.
  static void DecryptBlock(const DesSubkeys& subkeys, std::span<const std::uint8_t, 8> input,
                           std::span<std::uint8_t, 8> output);

 private:
  DesSubkeys subkeys_{};
};

}  // namespace nv::package
