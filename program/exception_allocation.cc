// The memory of thrown exceptions, for the static executable with libstdc++.
// libstdc++'s own allocator sets aside an emergency pool of some 70 KiB from
// the heap before main runs, so every later block of a run lands on pages
// of its own; the program catches nothing, so a throw ends the run anyway.
// These take the same memory from malloc, without the pool. Defining all
// four keeps libstdc++'s allocator out of the link; a missing one would
// bring it back as a duplicate definition, which the link rejects. CMake
// compiles this file first on its own and leaves it out where the checks
// below fail, so that other libraries keep their own allocator.
#include <stdlib.h>
#include <string.h>
#include <unwind.h>

#include <cstddef>
#include <exception>
#include <typeinfo>

#if !defined(__GLIBCXX__) || defined(__ARM_EABI_UNWINDER__)
#error "the exception header below is libstdc++'s, for the Itanium unwinder"
#endif

namespace {

// libstdc++'s __cxa_exception and __cxa_dependent_exception (libsupc++'s
// unwind-cxx.h, which is not installed), field for field: the two differ
// only in their first field's type. Built from the unwinder's and the
// library's own types, so their sizes follow the machine.
struct CxaException {
  void* exception_type_or_primary;
  void (*exception_destructor)(void*);
  std::terminate_handler unexpected_handler;
  std::terminate_handler terminate_handler;
  void* next_exception;
  int handler_count;
  int handler_switch_value;
  const unsigned char* action_record;
  const unsigned char* language_specific_data;
  _Unwind_Ptr catch_temp;
  void* adjusted_ptr;
  _Unwind_Exception unwind_header;
};

// __cxa_refcounted_exception: a reference count before the header.
struct CxaRefcountedException {
  int reference_count;  // _Atomic_word
  CxaException exception;
};

// The header before a thrown object, and a dependent exception.
constexpr std::size_t kHeaderSize = sizeof(CxaRefcountedException);
constexpr std::size_t kDependentSize = sizeof(CxaException);

// The library finds the header just before the object: a header of a
// multiple of malloc's alignment keeps it for the object.
static_assert(kHeaderSize % alignof(std::max_align_t) == 0);
#if defined(__x86_64__)
// The sizes libstdc++ has on x86-64, where the layout is known to hold.
static_assert(kHeaderSize == 128 && kDependentSize == 112);
#endif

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

// The C++ ABI's own name, which this file replaces.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
void* __cxa_allocate_dependent_exception() noexcept {
  return cleared_block(kDependentSize, kDependentSize);
}

// The C++ ABI's own name, which this file replaces.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
void __cxa_free_dependent_exception(void* exception) noexcept {
  free(exception);
}

}  // extern "C"
