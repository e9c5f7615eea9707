// The global allocation functions for the tabrake executable: memory comes
// from malloc, and when there is none left the process says how much it
// asked for and aborts. Linked into the executable only, so tests keep the
// library's own behaviour.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <new>

namespace {

// Writes "memory allocation of N bytes failed" and a line feed to standard
// error and aborts. Allocates nothing: the heap is what just failed.
[[noreturn]] void allocation_failed(std::size_t size) {
  char text[64];
  constexpr char kHead[] = "memory allocation of ";
  constexpr char kTail[] = " bytes failed\n";
  std::size_t length = 0;
  for (char c : kHead) {
    if (c != '\0') text[length++] = c;
  }
  char digits[24];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + size % 10);
    size /= 10;
  } while (size > 0);
  while (count > 0) text[length++] = digits[--count];
  for (char c : kTail) {
    if (c != '\0') text[length++] = c;
  }
  // The report is best effort; the abort follows whatever happens.
  ssize_t ignored = write(STDERR_FILENO, text, length);
  (void)ignored;
  abort();
}

void* allocate(std::size_t size) {
  void* p = malloc(size == 0 ? 1 : size);
  if (p == nullptr) allocation_failed(size);
  return p;
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  auto align = static_cast<std::size_t>(alignment);
  if (align < sizeof(void*)) align = sizeof(void*);
  void* p = nullptr;
  if (posix_memalign(&p, align, size == 0 ? 1 : size) != 0) {
    allocation_failed(size);
  }
  return p;
}

// The nothrow forms keep their promise to return null: their callers (the
// library's temporary buffers) have a way to go on without the memory.
void* try_allocate(std::size_t size) noexcept {
  return malloc(size == 0 ? 1 : size);
}

void* try_allocate_aligned(std::size_t size,
                           std::align_val_t alignment) noexcept {
  auto align = static_cast<std::size_t>(alignment);
  if (align < sizeof(void*)) align = sizeof(void*);
  void* p = nullptr;
  if (posix_memalign(&p, align, size == 0 ? 1 : size) != 0) return nullptr;
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return try_allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return try_allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t&) noexcept {
  return try_allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return try_allocate_aligned(size, alignment);
}

// Every form of delete hands the memory back to free, which serves both
// malloc and posix_memalign.
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete(void* p, std::align_val_t,
                     const std::nothrow_t&) noexcept {
  free(p);
}
void operator delete[](void* p, std::align_val_t,
                       const std::nothrow_t&) noexcept {
  free(p);
}
