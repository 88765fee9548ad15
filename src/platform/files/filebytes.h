// The bytes of a whole file held in memory, for readers that walk a file of
// many megabytes at once (the parcel import). A buffer of 2 MiB or more is a
// private anonymous mapping aligned to 2 MiB and advised as huge pages, so
// that filling it costs the process a fault per 2 MiB instead of one per
// 4 KiB page; where the system refuses the advice the mapping keeps small
// pages, and where it refuses the mapping the bytes go to the heap. Smaller
// buffers are on the heap.
//
// Any thread; an object is used by one thread at a time. It owns its memory;
// movable, not copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class File;

class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes();
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // Reads the first Size bytes of the open file. False, the buffer empty,
  // when the memory cannot be had (last error kErrorNotEnoughMemory) or the
  // file yields fewer bytes (the read's last error).
  bool Read(File& file, std::size_t size);
  std::string_view View() const { return {data_, size_}; }
  std::size_t Size() const { return size_; }
  // Whether the bytes lie in a mapping of their own (large buffers).
  bool Mapped() const { return map_ != nullptr; }
  // Frees the memory; the buffer is empty.
  void Clear();

  // Buffers from this size on are mapped.
  static constexpr std::size_t kMapFrom = std::size_t{2} << 20;

 private:
  void* map_ = nullptr;  // the whole mapping, aligned
  std::size_t mapLength_ = 0;
  std::string heap_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace platform
