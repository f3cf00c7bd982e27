#pragma once

#include <cstddef>
#include <string_view>

namespace meldora {

// Memory for a secret (a password made for a server, a request that carries
// one): pages of its own, left out of core dumps, wiped when the secret goes.
// Never copied; moved, the memory goes with it.
class SecretBuffer {
 public:
  SecretBuffer() = default;
  explicit SecretBuffer(std::string_view text) { Append(text); }
  ~SecretBuffer() { Clear(); }
  SecretBuffer(SecretBuffer&& other) noexcept;
  SecretBuffer& operator=(SecretBuffer&& other) noexcept;
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;

  void Append(std::string_view text);
  // Wipes the secret and gives its memory back.
  void Clear();

  const char* c_str() const { return data_ != nullptr ? data_ : ""; }
  std::string_view view() const { return {c_str(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // bytes mapped
};

}  // namespace meldora
