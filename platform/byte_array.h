// A byte array in the form the platform exchanges binary data in: on Windows an OLE
// automation VARIANT holding a one-dimensional SAFEARRAY of VT_UI1 with lower bound 0, as
// the package's configuration data has always been held; on POSIX a plain byte vector.
// Callers see the same operations on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace nv::platform {

class ByteArray {
 public:
  ByteArray();  // holds nothing (VT_EMPTY)
  ByteArray(const ByteArray&) = delete;
  ByteArray& operator=(const ByteArray&) = delete;
  ~ByteArray();

  // Replaces what is held with a copy of bytes (an empty array for no bytes). False, with
  // nothing held, when the array cannot be created or its data cannot be reached.
  [[nodiscard]] bool Assign(std::span<const std::uint8_t> bytes);
  // Lets go of the array (VariantClear on Windows).
  void Clear();

  // True when an array of unsigned bytes is held.
  [[nodiscard]] bool HoldsBytes() const;

  // The bytes held, read in place; empty when none are held. Valid until Assign or Clear.
  [[nodiscard]] std::size_t size() const;
  [[nodiscard]] const std::uint8_t* data() const;
  [[nodiscard]] const std::uint8_t* begin() const { return data(); }
  [[nodiscard]] const std::uint8_t* end() const { return data() + size(); }

  // Calls use with the bytes while access to them is held (SafeArrayAccessData, the count
  // from the first dimension's bounds). False when no byte array is held or its data
  // cannot be reached; otherwise what use returns.
  [[nodiscard]] bool WithBytes(const std::function<bool(std::span<const std::uint8_t>)>& use) const;

  // Windows: the VARIANT itself, for code that hands it on; POSIX: null.
  [[nodiscard]] const void* NativeVariant() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nv::platform
