// A handle handed out by a binding object (the process table, the console
// session) and given back to it when the scope ends, also when an error ends
// the scope early.
#pragma once

namespace supervision {

template <typename Owner, void (Owner::*Release)(void*)>
class OwnedHandle {
 public:
  OwnedHandle(Owner& owner, void* handle) : owner_(owner), handle_(handle) {}
  ~OwnedHandle() {
    if (handle_ != nullptr) (owner_.*Release)(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  void* Get() const { return handle_; }

 private:
  Owner& owner_;
  void* handle_;
};

}  // namespace supervision
