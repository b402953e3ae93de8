#include "io/Backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bytes/Buffer.h"

namespace rootlite {

namespace {

void CheckRange(int64_t pos, size_t n, int64_t size) {
  if (pos < 0 || static_cast<uint64_t>(pos) > static_cast<uint64_t>(size) ||
      n > static_cast<uint64_t>(size - pos))
    ThrowFormat("file too short: %zu bytes needed at offset %lld, but the file has %lld bytes", n,
                static_cast<long long>(pos), static_cast<long long>(size));
}

// Starts writing the file's dirty pages to the device without waiting for them, so that
// the synchronisation at close finds little left to do (nothing is durable before it).
void StartWriteback(int fd) {
#ifdef SYNC_FILE_RANGE_WRITE
  (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
#endif
}

// The system calls of a file backend, straight through.
struct PosixCalls {
  ssize_t Pread(int fd, void* p, size_t n, int64_t at) { return ::pread(fd, p, n, at); }
  ssize_t Pwritev(int fd, const iovec* v, int count, int64_t at) { return ::pwritev(fd, v, count, at); }
  int Sync(int fd) { return ::fdatasync(fd); }
  void Writeback(int fd) { StartWriteback(fd); }
  int Close(int fd) { return ::close(fd); }
};

template <typename Calls>
class FdBackend : public Backend {
 public:
  FdBackend(int fd, bool writable, std::string path, Calls calls = Calls())
      : fd_(fd), writable_(writable), path_(std::move(path)), calls_(std::move(calls)) {
    struct stat st;
    size_ = fstat(fd, &st) == 0 ? st.st_size : 0;
  }
  ~FdBackend() override { Close(); }
  int64_t Size() const override { return size_; }
  void ReadAt(int64_t pos, void* dst, size_t n) override {
    CheckRange(pos, n, size_);
    auto* p = static_cast<char*>(dst);
    int64_t at = pos;
    while (n > 0) {
      ssize_t r = calls_.Pread(fd_, p, n, at);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        int err = errno;
        throw IoError("cannot read " + path_ + " at byte " + std::to_string(at) + ": " + std::strerror(err));
      }
      // the file shrank under us since it was opened
      if (r == 0) ThrowFormat("file ends at byte %lld while reading %zu bytes there", static_cast<long long>(at), n);
      p += r;
      at += r;
      n -= static_cast<size_t>(r);
    }
  }
  bool WriteAt2(int64_t pos, const void* a, size_t na, const void* b, size_t nb, int64_t* failedAt) override {
    iovec v[2] = {{const_cast<void*>(a), na}, {const_cast<void*>(b), nb}};
    int first = 0;
    int64_t at = pos;
    bool ok = true;
    while (first < 2) {
      if (v[first].iov_len == 0) {
        ++first;
        continue;
      }
      ssize_t r = calls_.Pwritev(fd_, v + first, 2 - first, at);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        ok = false;
        break;
      }
      if (r == 0) {  // no progress and no reason: the device is full
        errno = ENOSPC;
        ok = false;
        break;
      }
      at += r;
      for (size_t left = static_cast<size_t>(r); left > 0 && first < 2;) {
        size_t take = std::min(left, v[first].iov_len);
        v[first].iov_base = static_cast<char*>(v[first].iov_base) + take;
        v[first].iov_len -= take;
        left -= take;
        if (v[first].iov_len == 0) ++first;
      }
    }
    if (at > size_) size_ = at;
    if (!ok && failedAt) *failedAt = at;
    unflushed_ += static_cast<uint64_t>(at - pos);
    if (unflushed_ >= kWritebackBytes) {
      calls_.Writeback(fd_);
      unflushed_ = 0;
    }
    return ok;
  }
  // one buffer: the loop of two, with an empty second
  bool WriteAt(int64_t pos, const void* src, size_t n) override { return WriteAt2(pos, src, n, nullptr, 0, nullptr); }
  bool Flush() override {
    if (fd_ < 0 || !writable_) return true;
    while (calls_.Sync(fd_) != 0) {
      if (errno == EINTR) continue;
      return errno == EINVAL || errno == EROFS;  // a file that cannot be synchronised (a pipe, a special file)
    }
    return true;
  }
  bool Truncate(int64_t size) override {
    if (!writable_ || ::ftruncate(fd_, size) != 0) return false;
    size_ = size;
    return true;
  }
  bool Close() override {
    if (fd_ < 0) return true;
    int fd = fd_;
    fd_ = -1;
    // not retried on EINTR: the descriptor is released either way
    return calls_.Close(fd) == 0 || errno == EINTR;
  }
  bool Writable() const override { return writable_; }

 private:
  int fd_;
  bool writable_;
  std::string path_;
  Calls calls_;
  int64_t size_;
  // bytes written since writeback was last started
  static constexpr uint64_t kWritebackBytes = 8 << 20;
  uint64_t unflushed_ = 0;
};

#ifdef ROOTLITE_FAULT_INJECTION
// Test builds only: ROOTLITE_IO_FAULT="RULE[;RULE...]", RULE = OP:N:NAME, applies to the
// files whose name (the part after the last '/') is NAME, or begins with it when NAME ends
// with '*' (a file written under a partial name, "out.root.beamjoin-partial-PID": "out.root.*"):
//   read:N   a read of a range that holds byte N fails with EIO;
//   write:N  a write of a range that reaches byte N fails with EIO (nothing of it written);
//   sync:0   synchronising fails with EIO;   close:0  closing fails with EIO (after closing);
//   short:N  every write stores at most N bytes, and every other call is first interrupted (EINTR).
struct FaultCalls {
  int64_t readAt = -1, writeAt = -1, shortMax = 0;
  bool syncFails = false, closeFails = false;
  bool interrupt = false;

  ssize_t Pread(int fd, void* p, size_t n, int64_t at) {
    if (readAt >= 0 && at <= readAt && at + static_cast<int64_t>(n) > readAt) {
      errno = EIO;
      return -1;
    }
    return ::pread(fd, p, n, at);
  }
  ssize_t Pwrite(int fd, const void* p, size_t n, int64_t at) {
    if (writeAt >= 0 && at + static_cast<int64_t>(n) > writeAt) {
      errno = EIO;
      return -1;
    }
    if (shortMax > 0) {
      interrupt = !interrupt;
      if (interrupt) {
        errno = EINTR;
        return -1;
      }
      if (n > static_cast<size_t>(shortMax)) n = static_cast<size_t>(shortMax);
    }
    return ::pwrite(fd, p, n, at);
  }
  // a write of several buffers: as one, but short writes stop within the first
  ssize_t Pwritev(int fd, const iovec* v, int count, int64_t at) {
    size_t total = 0;
    for (int i = 0; i < count; ++i) total += v[i].iov_len;
    if (writeAt >= 0 && at + static_cast<int64_t>(total) > writeAt) {
      errno = EIO;
      return -1;
    }
    if (shortMax > 0) return Pwrite(fd, v[0].iov_base, v[0].iov_len, at);
    return ::pwritev(fd, v, count, at);
  }
  int Sync(int fd) {
    if (syncFails) {
      errno = EIO;
      return -1;
    }
    return ::fdatasync(fd);
  }
  void Writeback(int fd) { StartWriteback(fd); }
  int Close(int fd) {
    int r = ::close(fd);
    if (closeFails) {
      errno = EIO;
      return -1;
    }
    return r;
  }
};

// The rules of ROOTLITE_IO_FAULT for `path`; false when none applies.
bool FaultRulesFor(const std::string& path, FaultCalls& calls) {
  const char* env = std::getenv("ROOTLITE_IO_FAULT");
  if (!env || !*env) return false;
  std::string base = path.substr(path.find_last_of('/') + 1);
  std::string rules = env;
  bool any = false;
  size_t start = 0;
  while (start <= rules.size()) {
    size_t end = rules.find(';', start);
    if (end == std::string::npos) end = rules.size();
    std::string rule = rules.substr(start, end - start);
    start = end + 1;
    size_t a = rule.find(':'), b = a == std::string::npos ? a : rule.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string name = rule.substr(b + 1);
    const bool prefix = !name.empty() && name.back() == '*';
    if (prefix ? base.compare(0, name.size() - 1, name, 0, name.size() - 1) != 0 : name != base) continue;
    std::string op = rule.substr(0, a);
    int64_t n = std::strtoll(rule.c_str() + a + 1, nullptr, 10);
    any = true;
    if (op == "read") calls.readAt = n;
    else if (op == "write") calls.writeAt = n;
    else if (op == "sync") calls.syncFails = true;
    else if (op == "close") calls.closeFails = true;
    else if (op == "short") calls.shortMax = n;
    else any = false;
  }
  return any;
}
#endif

class MemBackend : public Backend {
 public:
  MemBackend(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int64_t Size() const override { return static_cast<int64_t>(size_); }
  void ReadAt(int64_t pos, void* dst, size_t n) override {
    CheckRange(pos, n, static_cast<int64_t>(size_));
    if (n > 0) std::memcpy(dst, data_ + pos, n);  // an empty image has no data pointer
  }
  bool WriteAt(int64_t, const void*, size_t) override {
    errno = EROFS;
    return false;
  }
  bool Writable() const override { return false; }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

std::unique_ptr<Backend> OpenFileBackend(const std::string& path, bool write, bool create, bool truncate) {
  int flags = write ? O_RDWR : O_RDONLY;
  if (create) flags |= O_CREAT;
  if (truncate) flags |= O_TRUNC;
  // non-blocking, so that a FIFO swapped in for the file fails here instead of waiting for a writer
  flags |= O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : ESPIPE;  // not a file one can seek in
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#ifdef ROOTLITE_FAULT_INJECTION
  FaultCalls faults;
  if (FaultRulesFor(path, faults)) return std::make_unique<FdBackend<FaultCalls>>(fd, write, path, faults);
#endif
  return std::make_unique<FdBackend<PosixCalls>>(fd, write, path);
}

std::unique_ptr<Backend> MemoryBackend(const uint8_t* data, size_t size) {
  return std::make_unique<MemBackend>(data, size);
}

}  // namespace rootlite
