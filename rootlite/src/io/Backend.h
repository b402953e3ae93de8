// Byte access to a file: a file descriptor, or a memory image (for tests and fuzzing).
#ifndef ROOTLITE_IO_BACKEND_H
#define ROOTLITE_IO_BACKEND_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bytes/Buffer.h"

namespace rootlite {

// The device failed to deliver bytes that the file has (the message gives errno's text):
// not damage of the file's contents. A FormatError, so that every reader that copes with
// damage copes with this too; readers that tell the two apart catch IoError first.
class IoError : public FormatError {
 public:
  explicit IoError(const std::string& what) : FormatError(what) {}
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual int64_t Size() const = 0;
  // Reads exactly n bytes at pos; throws FormatError when [pos, pos+n) is not inside the
  // file, IoError when the device fails.
  virtual void ReadAt(int64_t pos, void* dst, size_t n) = 0;
  // Writes n bytes at pos, growing the file; short writes and interrupted calls are
  // resumed. Returns false on an I/O error (errno set).
  virtual bool WriteAt(int64_t pos, const void* src, size_t n) = 0;
  // Writes a then b at pos, in one system call where the backend can; false with errno
  // set (and *failedAt the byte it failed at) as WriteAt.
  virtual bool WriteAt2(int64_t pos, const void* a, size_t na, const void* b, size_t nb, int64_t* failedAt) {
    if (!WriteAt(pos, a, na)) {
      if (failedAt) *failedAt = pos;
      return false;
    }
    if (!WriteAt(pos + static_cast<int64_t>(na), b, nb)) {
      if (failedAt) *failedAt = pos + static_cast<int64_t>(na);
      return false;
    }
    return true;
  }
  // Makes what was written durable; false with errno set when the device reports an error.
  virtual bool Flush() { return true; }
  virtual bool Truncate(int64_t size) { return false; }
  // Releases the file; false with errno set when closing reports an error (a write
  // that the system had accepted failed after all). Later calls do nothing.
  virtual bool Close() { return true; }
  virtual bool Writable() const = 0;
};

// Opens `path`: for reading only, or read/write (creating or truncating as asked).
// Returns null with errno set on failure. In builds with ROOTLITE_FAULT_INJECTION, the
// environment variable ROOTLITE_IO_FAULT can make its calls fail (see Backend.cxx).
std::unique_ptr<Backend> OpenFileBackend(const std::string& path, bool write, bool create, bool truncate);
// A read-only view of bytes the caller keeps alive.
std::unique_ptr<Backend> MemoryBackend(const uint8_t* data, size_t size);

}  // namespace rootlite

#endif
