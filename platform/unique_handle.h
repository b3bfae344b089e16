// A move-only owner for operating-system handles: files, find handles, processes,
// libraries, icons. The handle type and its closer are template arguments, so one
// template serves every kind without a class per kind.
#pragma once

#include <utility>

namespace nv::platform {

template <typename T, auto Close, T Invalid = T{}>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(T value) : value_(value) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : value_(std::exchange(other.value_, Invalid)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.value_, Invalid));
    return *this;
  }
  ~UniqueHandle() { reset(); }

  [[nodiscard]] T get() const { return value_; }
  [[nodiscard]] bool valid() const { return value_ != Invalid; }
  explicit operator bool() const { return valid(); }

  [[nodiscard]] T release() { return std::exchange(value_, Invalid); }
  void reset(T value = Invalid) {
    if (value_ != Invalid) Close(value_);
    value_ = value;
  }

 private:
  T value_ = Invalid;
};

}  // namespace nv::platform
