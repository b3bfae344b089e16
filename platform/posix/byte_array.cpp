// The byte array on POSIX: a vector and whether it is held.
#include "platform/byte_array.h"

#include <new>
#include <vector>

namespace nv::platform {

// held tells an empty array apart from holding nothing. Assign with no bytes leaves an empty
// vector with held true, so WithBytes calls use with an empty span; after Clear, HoldsBytes and
// WithBytes both answer false.
struct ByteArray::Impl {
  std::vector<std::uint8_t> bytes;
  bool held = false;
};

ByteArray::ByteArray() : impl_(std::make_unique<Impl>()) {}
ByteArray::~ByteArray() = default;

bool ByteArray::Assign(std::span<const std::uint8_t> bytes) {
  // Clearing first means a failed allocation leaves nothing held, as Assign promises.
  Clear();
  try {
    impl_->bytes.assign(bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  impl_->held = true;
  return true;
}

void ByteArray::Clear() {
  impl_->bytes.clear();
  // Gives the storage back rather than keeping its capacity for a later Assign.
  impl_->bytes.shrink_to_fit();
  impl_->held = false;
}

bool ByteArray::HoldsBytes() const { return impl_->held; }
std::size_t ByteArray::size() const { return impl_->bytes.size(); }
const std::uint8_t* ByteArray::data() const { return impl_->bytes.data(); }

bool ByteArray::WithBytes(const std::function<bool(std::span<const std::uint8_t>)>& use) const {
  if (!impl_->held) return false;
  return use(std::span<const std::uint8_t>(impl_->bytes.data(), impl_->bytes.size()));
}

const void* ByteArray::NativeVariant() const { return nullptr; }

}  // namespace nv::platform
