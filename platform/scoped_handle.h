// One owner for every OS handle: a move-only wrapper that closes what it holds
// when it goes out of scope, also when an exception ends the scope early.
#pragma once

#include <utility>

namespace platform {

// Traits supply: `using Type`, `static Type Invalid()`, `static bool IsValid(Type)`
// and `static void Close(Type)`.
template <typename Traits>
class ScopedHandle {
 public:
  using Type = typename Traits::Type;

  ScopedHandle() : value_(Traits::Invalid()) {}
  explicit ScopedHandle(Type value) : value_(value) {}
  ~ScopedHandle() { Reset(); }

  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& other) noexcept : value_(other.Release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  Type Get() const { return value_; }
  bool IsValid() const { return Traits::IsValid(value_); }
  explicit operator bool() const { return IsValid(); }

  // Gives up ownership without closing.
  Type Release() {
    Type v = value_;
    value_ = Traits::Invalid();
    return v;
  }

  void Reset(Type value = Traits::Invalid()) {
    if (Traits::IsValid(value_)) Traits::Close(value_);
    value_ = value;
  }

 private:
  Type value_;
};

}  // namespace platform
