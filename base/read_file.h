// The manifest file read without waiting on what is not a file, and only
// as far as its bytes can still make a valid text.
#ifndef TABRAKE_BASE_READ_FILE_H_
#define TABRAKE_BASE_READ_FILE_H_

#include <cstddef>
#include <string>

#include "base/error.h"

namespace tabrake {

// Reads the file at `path` (relative to the working directory, links
// followed) as UTF-8 text. Never waits to open or read, and never opens
// what is not a regular file: its type is looked up first. Fails with
// "Could not find composer file" when `path` is not a regular file (a
// directory, device, FIFO or socket), with the system's error when it
// cannot be looked up, opened or read,
// or with "stream did not contain valid UTF-8" when a byte sequence that is
// not UTF-8 comes before any NUL byte. Reading stops at the first such
// sequence or NUL byte: a text with a NUL ends kBytesKeptAfterNul bytes
// after it (text_check.h), so that decoding it fails exactly as decoding
// the whole file would when the file is UTF-8. Memory is bounded by the
// bytes read, whatever size the file reports.
Result<std::string> read_manifest(const char* path);

// Reads of this many bytes or more have their pages made ready first.
inline constexpr std::size_t kPrefaultSize = std::size_t{64} << 10;

// Makes the whole pages of [data, data + size) present and writable in one
// step, where the kernel can (Linux 5.14 on) and `size` is at least
// kPrefaultSize; otherwise leaves them to be faulted in one by one as a
// read fills them. Fresh memory about to be read into faults a page at a
// time, and on a virtual machine each of those faults costs more than the
// copy itself.
void prefault(char* data, std::size_t size);

// A file opened for reading: its descriptor, which the owner closes, and
// the size it reported when opened (0 when it reported none).
struct RegularFile {
  int fd;
  std::size_t size;
};

// Opens the file at `path` for reading without waiting, as read_manifest
// does. Fails as read_manifest does when it is not a regular file or
// cannot be opened.
Result<RegularFile> open_regular_file(const char* path);

}  // namespace tabrake

#endif  // TABRAKE_BASE_READ_FILE_H_
