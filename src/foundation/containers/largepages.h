// Blocks of fresh memory for large buffers that are filled soon after they
// are made (the graphic objects' slabs), mapped from the system directly,
// aligned to kLargePage (2 MiB) and advised as transparent huge pages: where
// the system backs a block so, its first touch costs one page fault per
// 2 MiB instead of one per 4 KiB page. Where the system refuses the advice
// (no transparent huge pages, or their use turned off) the block is the same
// memory in small pages: nothing else differs. Blocks are zero-filled.
//
// Threads: any thread may map and unmap; the advice hook for tests is set
// while no other thread maps. The caller owns a block until it unmaps it.
#pragma once

#include <cstddef>

namespace largepages {

inline constexpr std::size_t kLargePage = std::size_t{2} * 1024 * 1024;

// Bytes rounded up to a multiple of kLargePage, at an address that is a
// multiple of kLargePage; nullptr when the system maps nothing.
void* Map(std::size_t Bytes) noexcept;
// A block from Map, with the Bytes given to Map; nullptr does nothing.
void Unmap(void* Block, std::size_t Bytes) noexcept;

// How many blocks the system accepted (true) and refused (false) the huge
// page advice for, over the process's life: for tests and measurements.
std::size_t AdvisedBlocks() noexcept;
std::size_t RefusedBlocks() noexcept;

// For tests: the call that gives the advice (0 accepted, else refused), so
// that a refusing system can be played; nullptr restores the system's.
// Answers the one it replaces.
using TAdvise = int (*)(void* Block, std::size_t Bytes);
TAdvise SetAdviseForTests(TAdvise Advise) noexcept;

}  // namespace largepages
