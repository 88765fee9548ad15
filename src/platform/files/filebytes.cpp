#include "platform/files/filebytes.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

#include "platform/files/files.h"

namespace platform {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A private anonymous mapping of at least Length bytes whose start lies on a
// 2 MiB boundary, advised as huge pages; nullptr when it cannot be had.
// MapLength: the length mapped, a multiple of 2 MiB.
void* MapAligned(std::size_t Length, std::size_t& MapLength) {
  MapLength = 0;
  if (Length > SIZE_MAX - 2 * kHugePage) return nullptr;
  const std::size_t rounded = (Length + kHugePage - 1) / kHugePage * kHugePage;
  // Mapped a huge page longer, then cut to the boundary at both ends.
  const std::size_t wide = rounded + kHugePage;
  void* raw = ::mmap(nullptr, wide, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  const std::size_t head = aligned - start;
  const std::size_t tail = wide - head - rounded;
  if (head > 0) ::munmap(raw, head);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + rounded), tail);
  // Refused where huge pages are switched off: the mapping keeps small ones.
  (void)::madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);
  MapLength = rounded;
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

FileBytes::~FileBytes() { Clear(); }

FileBytes::FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this == &other) return *this;
  Clear();
  map_ = std::exchange(other.map_, nullptr);
  mapLength_ = std::exchange(other.mapLength_, 0);
  heap_ = std::move(other.heap_);
  other.heap_.clear();
  size_ = std::exchange(other.size_, 0);
  other.data_ = nullptr;
  data_ = map_ != nullptr ? static_cast<const char*>(map_) : heap_.data();
  return *this;
}

void FileBytes::Clear() {
  if (map_ != nullptr) ::munmap(map_, mapLength_);
  map_ = nullptr;
  mapLength_ = 0;
  heap_ = std::string();
  data_ = nullptr;
  size_ = 0;
}

bool FileBytes::Read(File& file, std::size_t size) {
  Clear();
  char* into = nullptr;
  if (size >= kMapFrom) {
    map_ = MapAligned(size, mapLength_);
    into = static_cast<char*>(map_);
  }
  if (into == nullptr) {
    try {
      heap_.resize(size);
    } catch (const std::bad_alloc&) {
      Clear();
      SetLastError(kErrorNotEnoughMemory);
      return false;
    }
    into = heap_.data();
  }
  if (size > 0 && file.ReadAt(0, into, size) != static_cast<std::int64_t>(size)) {
    Clear();
    return false;
  }
  data_ = into;
  size_ = size;
  return true;
}

}  // namespace platform
