// The global allocation functions for the tabrake executable: memory comes
// from malloc, large blocks on huge pages where the kernel has them, and
// when there is none left the process says how much it asked for and
// aborts. Linked into the executable only (CMake's TABRAKE_OWN_ALLOCATION),
// so tests keep the library's own behaviour.
//
// Only the forms that tabrake's code and the C++ library's compiled code
// call with ordinary alignment are replaced: a run never takes the aligned
// and nothrow forms, and the library's own versions of those, which forward
// to these or to malloc and free, work on the same heap.
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

#include "base/messages.h"

namespace {

// Writes "memory allocation of N bytes failed" and a line feed to standard
// error and aborts. Allocates nothing: the heap is what just failed.
[[noreturn]] void allocation_failed(std::size_t size) {
  char text[64];
  // The head, the 20 digits of the largest size, the tail and a line feed.
  static_assert(tabrake::kAllocationFailedHead.size() + 20 +
                    tabrake::kAllocationFailedTail.size() + 1 <=
                sizeof(text));
  std::size_t length = 0;
  for (char c : tabrake::kAllocationFailedHead) text[length++] = c;
  char digits[24];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + size % 10);
    size /= 10;
  } while (size > 0);
  while (count > 0) text[length++] = digits[--count];
  for (char c : tabrake::kAllocationFailedTail) text[length++] = c;
  text[length++] = '\n';
  // The report is best effort; the abort follows whatever happens.
  ssize_t ignored = write(STDERR_FILENO, text, length);
  (void)ignored;
  abort();
}

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// Asks for the whole 2 MiB pages inside a large block to be backed by huge
// pages. Such a block (a large manifest's text, the members of a big
// section) is filled right away, and each first touch of a 4 KiB page is a
// fault of its own; a huge page takes one fault per 2 MiB. The block's ends
// stay on small pages, so no memory is mapped beyond the block. Only advice:
// where huge pages are off, nothing changes, and where none is free the
// kernel falls back to small pages.
void advise_huge_pages(void* block, std::size_t size) {
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
#if defined(MADV_HUGEPAGE)  // Linux's; other systems have no such advice
  if (last > first) {
    // madvise takes the aligned address that the arithmetic made.
    madvise(
        reinterpret_cast<void*>(first),  // NOLINT(performance-no-int-to-ptr)
        last - first, MADV_HUGEPAGE);
  }
#else
  static_cast<void>(first);
  static_cast<void>(last);
#endif
}

void* allocate(std::size_t size) {
  void* p = malloc(size == 0 ? 1 : size);
  if (p == nullptr) allocation_failed(size);
  if (size >= kHugePage) advise_huge_pages(p, size);
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }

// Every form hands the memory back to free, which serves malloc.
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }
