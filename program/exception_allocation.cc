// The memory of thrown exceptions, for the static executable on x86-64.
// libstdc++'s own allocator sets aside an emergency pool of some 70 KiB from
// the heap before main runs, so every later block of a run lands on pages
// of its own; the program catches nothing, so a throw ends the run anyway.
// These take the same memory from malloc, without the pool. Defining all
// four keeps libstdc++'s allocator out of the link; a missing one would
// bring it back as a duplicate definition, which the link rejects.
#include <stdlib.h>
#include <string.h>

#include <cstddef>
#include <exception>

namespace {

// The C++ ABI's header before a thrown object (__cxa_refcounted_exception)
// and the size of a dependent exception, as GCC lays them out on x86-64.
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kDependentSize = 112;

void* cleared_block(std::size_t size, std::size_t cleared) {
  void* block = malloc(size);
  // As in libstdc++ once its pool is used up: nothing left to throw with.
  if (block == nullptr) std::terminate();
  memset(block, 0, cleared);
  return block;
}

}  // namespace

extern "C" {

void* __cxa_allocate_exception(std::size_t size) noexcept {
  return static_cast<char*>(cleared_block(size + kHeaderSize, kHeaderSize)) +
         kHeaderSize;
}

void __cxa_free_exception(void* object) noexcept {
  free(static_cast<char*>(object) - kHeaderSize);
}

void* __cxa_allocate_dependent_exception() noexcept {
  return cleared_block(kDependentSize, kDependentSize);
}

void __cxa_free_dependent_exception(void* exception) noexcept {
  free(exception);
}

}  // extern "C"
