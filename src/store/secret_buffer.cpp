/*
 * Keeps secret bytes in private anonymous pages of their own, always followed by a zero byte for
 * c_str. Growing maps larger pages, copies the bytes and wipes and unmaps the old ones. Moves hand
 * the mapping over and leave the source empty.
 */
#include "store/secret_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <utility>

namespace meldora {

namespace {

std::size_t PageSize() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

char* MapPages(std::size_t bytes) {
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  // Not in a core dump; where the kernel knows no such advice, the wipe still holds.
  madvise(pages, bytes, MADV_DONTDUMP);
  return static_cast<char*>(pages);
}

void WipeAndUnmap(char* pages, std::size_t bytes) {
  if (pages == nullptr) return;
  // explicit_bzero is not removed as a dead store before munmap.
  explicit_bzero(pages, bytes);
  munmap(pages, bytes);
}

}  // namespace

SecretBuffer::SecretBuffer(SecretBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
  if (this != &other) {
    // The target's own pages are wiped before it takes over the source's.
    Clear();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void SecretBuffer::Append(std::string_view text) {
  const std::size_t needed = size_ + text.size() + 1;  // and the terminating zero
  if (needed > capacity_) {
    // Rounds up to whole pages. With 4096-byte pages, 10 bytes held plus 5000 appended need 5011
    // bytes, so 8192 are mapped.
    const std::size_t capacity = (needed + PageSize() - 1) / PageSize() * PageSize();
    char* grown = MapPages(capacity);
    if (size_ > 0) std::memcpy(grown, data_, size_);
    WipeAndUnmap(data_, capacity_);
    data_ = grown;
    capacity_ = capacity;
  }
  std::memcpy(data_ + size_, text.data(), text.size());
  size_ += text.size();
  data_[size_] = '\0';
}

void SecretBuffer::Clear() {
  WipeAndUnmap(data_, capacity_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

}  // namespace meldora
