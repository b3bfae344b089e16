// The byte array on Windows: a VARIANT of type VT_ARRAY | VT_UI1 owning a one-dimensional
// SAFEARRAY with lower bound 0.
#include "platform/byte_array.h"

#include <windows.h>
#include <oleauto.h>

#include <cstring>

namespace nv::platform {

// Impl's VARIANT is either VT_EMPTY or owns one SAFEARRAY of bytes, and VariantClear in Clear
// destroys that array and resets the type.
struct ByteArray::Impl {
  VARIANT variant;
  Impl() {
    std::memset(&variant, 0, sizeof variant);  // VT_EMPTY, every byte zero
  }
  // Any other variant type yields null, so HoldsBytes, size and data report an empty array instead
  // of reading a V_ARRAY that is not there.
  SAFEARRAY* Array() const {
    return V_VT(&variant) == (VT_ARRAY | VT_UI1) ? V_ARRAY(&variant) : nullptr;
  }
};

ByteArray::ByteArray() : impl_(std::make_unique<Impl>()) {}
ByteArray::~ByteArray() { Clear(); }

bool ByteArray::Assign(std::span<const std::uint8_t> bytes) {
  // Clearing first means every failure below leaves the variant VT_EMPTY, not holding the previous
  // bytes.
  Clear();
  // SafeArrayCreateVector takes a ULONG count, so a larger span is refused rather than cut short.
  if (bytes.size() > 0xFFFFFFFFu) return false;
  SAFEARRAY* array = ::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (array == nullptr) return false;
  void* target = nullptr;
  if (FAILED(::SafeArrayAccessData(array, &target))) {
    ::SafeArrayDestroy(array);
    return false;
  }
  // The copy is skipped for an empty span, whose data may be null, but a zero-length array is
  // still created and owned.
  if (!bytes.empty()) std::memcpy(target, bytes.data(), bytes.size());
  ::SafeArrayUnaccessData(array);
  // Type and pointer are set only after the copy, so the variant never owns a half-filled array.
  V_VT(&impl_->variant) = VT_ARRAY | VT_UI1;
  V_ARRAY(&impl_->variant) = array;
  return true;
}

void ByteArray::Clear() { ::VariantClear(&impl_->variant); }

bool ByteArray::HoldsBytes() const { return impl_->Array() != nullptr; }

std::size_t ByteArray::size() const {
  const SAFEARRAY* array = impl_->Array();
  return array ? array->rgsabound[0].cElements : 0;
}

const std::uint8_t* ByteArray::data() const {
  const SAFEARRAY* array = impl_->Array();
  return array ? static_cast<const std::uint8_t*>(array->pvData) : nullptr;
}

bool ByteArray::WithBytes(const std::function<bool(std::span<const std::uint8_t>)>& use) const {
  SAFEARRAY* array = impl_->Array();
  if (array == nullptr || ::SafeArrayGetDim(array) != 1) return false;
  LONG lower = 0, upper = -1;
  if (FAILED(::SafeArrayGetLBound(array, 1, &lower)) || FAILED(::SafeArrayGetUBound(array, 1, &upper)))
    return false;
  // The count comes from the array's own bounds in 64-bit arithmetic: lower 0 and upper 9 give 10,
  // and an empty array with upper -1 gives 0.
  const LONGLONG count = static_cast<LONGLONG>(upper) - lower + 1;
  void* bytes = nullptr;
  if (count < 0 || FAILED(::SafeArrayAccessData(array, &bytes))) return false;
  // The span is valid only during use: the data is locked around the call, so use must not keep
  // the pointer.
  const bool result = use(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(bytes),
                                                        static_cast<std::size_t>(count)));
  ::SafeArrayUnaccessData(array);
  return result;
}

const void* ByteArray::NativeVariant() const { return &impl_->variant; }

}  // namespace nv::platform
