// Big-endian byte buffers for ROOT records.
//
// Positions are those ROOT uses inside a record: counted from the first byte of
// the key, so a buffer for a key payload starts with fKeyLen bytes of key header
// (or room for it). Object and class references are these positions plus 2.
//
// RBuffer reads from a borrowed byte range. Every read is bounds-checked; a read
// past the end throws FormatError naming what was being read and where, so a
// damaged record never reads outside its bytes.
//
// WBuffer appends to an owned, growable byte vector.
#ifndef ROOTLITE_BYTES_BUFFER_H
#define ROOTLITE_BYTES_BUFFER_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace rootlite {

// Raised inside rootlite when bytes do not form what they should. Caught at the
// ROOT-mirroring API, which turns it into one diagnostic and a null/negative result.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void ThrowFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ROOT's streaming constants.
constexpr uint32_t kByteCountMask = 0x40000000;
constexpr uint32_t kNewClassTag = 0xFFFFFFFF;
constexpr uint32_t kClassMask = 0x80000000;
constexpr uint32_t kMapOffset = 2;
constexpr uint16_t kStreamedMemberWise = 0x4000;
constexpr uint32_t kIsReferenced = 1u << 4;
constexpr uint32_t kMaxByteCount = 0x3FFFFFFF;

template <typename T>
inline T ByteSwap(T v) {
  static_assert(std::is_trivially_copyable_v<T>);
  if constexpr (sizeof(T) == 1) {
    return v;
  } else if constexpr (sizeof(T) == 2) {
    uint16_t u;
    std::memcpy(&u, &v, 2);
    u = __builtin_bswap16(u);
    std::memcpy(&v, &u, 2);
    return v;
  } else if constexpr (sizeof(T) == 4) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    u = __builtin_bswap32(u);
    std::memcpy(&v, &u, 4);
    return v;
  } else {
    static_assert(sizeof(T) == 8);
    uint64_t u;
    std::memcpy(&u, &v, 8);
    u = __builtin_bswap64(u);
    std::memcpy(&v, &u, 8);
    return v;
  }
}

// Loads/stores a big-endian value at p (no alignment needed).
template <typename T>
inline T LoadBE(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return ByteSwap(v);
}
template <typename T>
inline void StoreBE(uint8_t* p, T v) {
  v = ByteSwap(v);
  std::memcpy(p, &v, sizeof(T));
}

void CopyArrayFromBE(void* dst, const uint8_t* src, size_t n, size_t size);
void CopyArrayToBE(uint8_t* dst, const void* src, size_t n, size_t size);

// Converts n big-endian elements of size `size` (1, 2, 4 or 8) from src into native order at dst.
// A single element is converted inline (the per-entry path of trees).
inline void CopyFromBE(void* dst, const uint8_t* src, size_t n, size_t size) {
  if (n != 1) return CopyArrayFromBE(dst, src, n, size);
  switch (size) {
    case 8: { uint64_t v = LoadBE<uint64_t>(src); std::memcpy(dst, &v, 8); return; }
    case 4: { uint32_t v = LoadBE<uint32_t>(src); std::memcpy(dst, &v, 4); return; }
    case 2: { uint16_t v = LoadBE<uint16_t>(src); std::memcpy(dst, &v, 2); return; }
    case 1: *static_cast<uint8_t*>(dst) = *src; return;
    default: CopyArrayFromBE(dst, src, n, size);
  }
}
// Converts n native elements of size `size` from src into big-endian order at dst.
inline void CopyToBE(uint8_t* dst, const void* src, size_t n, size_t size) {
  if (n != 1) return CopyArrayToBE(dst, src, n, size);
  switch (size) {
    case 8: { uint64_t v; std::memcpy(&v, src, 8); StoreBE(dst, v); return; }
    case 4: { uint32_t v; std::memcpy(&v, src, 4); StoreBE(dst, v); return; }
    case 2: { uint16_t v; std::memcpy(&v, src, 2); StoreBE(dst, v); return; }
    case 1: *dst = *static_cast<const uint8_t*>(src); return;
    default: CopyArrayToBE(dst, src, n, size);
  }
}

// The header that starts most streamed objects.
struct VersionHeader {
  int16_t version = 0;
  bool hasByteCount = false;
  uint32_t byteCount = 0;  // bytes after the count word, version included
  size_t start = 0;        // position of the count word (or of the version if none)
  size_t end() const { return start + 4 + byteCount; }
};

class RBuffer {
 public:
  RBuffer() = default;
  RBuffer(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  size_t pos() const { return pos_; }
  size_t remaining() const { return size_ - pos_; }
  void SetPos(size_t p) {
    if (p > size_) ThrowFormat("cannot seek to offset %zu of a %zu-byte record", p, size_);
    pos_ = p;
  }
  void Skip(size_t n) {
    Need(n, "skipped bytes");
    pos_ += n;
  }
  const uint8_t* Here() const { return data_ + pos_; }

  // Throws unless n more bytes are there.
  void Need(size_t n, const char* what) const {
    if (n > size_ - pos_) Overrun(n, what);
  }

  template <typename T>
  T Read() {
    Need(sizeof(T), "a number");
    T v = LoadBE<T>(data_ + pos_);
    pos_ += sizeof(T);
    return v;
  }
  uint8_t ReadU8() { return Read<uint8_t>(); }
  int8_t ReadI8() { return Read<int8_t>(); }
  uint16_t ReadU16() { return Read<uint16_t>(); }
  int16_t ReadI16() { return Read<int16_t>(); }
  uint32_t ReadU32() { return Read<uint32_t>(); }
  int32_t ReadI32() { return Read<int32_t>(); }
  uint64_t ReadU64() { return Read<uint64_t>(); }
  int64_t ReadI64() { return Read<int64_t>(); }
  float ReadF32() { return Read<float>(); }
  double ReadF64() { return Read<double>(); }
  bool ReadBool() { return Read<uint8_t>() != 0; }

  // n elements of size `size` into native order at dst.
  void ReadArray(void* dst, size_t n, size_t size) {
    if (size != 0 && n > (size_ - pos_) / size) Overrun(n * size, "an array");
    CopyFromBE(dst, data_ + pos_, n, size);
    pos_ += n * size;
  }
  template <typename T>
  void ReadArray(T* dst, size_t n) {
    ReadArray(static_cast<void*>(dst), n, sizeof(T));
  }

  // TString: one length byte, or 255 and a 4-byte length; no terminator.
  std::string ReadTString();
  std::string_view ReadTStringView();
  // NUL-terminated string (class names after kNewClassTag).
  std::string ReadCString(size_t maxLen = 1024);

  // Reads an optional byte count and a version. `cls` names the class in errors.
  VersionHeader ReadVersion(const char* cls);
  // After reading an object: moves to its declared end. Reading past the end means
  // the layout was misread and throws; stopping short skips members we do not know.
  void CheckByteCount(const VersionHeader& h, const char* cls);

  // Reference maps of one record (object and class references by map offset).
  std::unordered_map<uint32_t, void*>& ObjectMap() { return objMap_; }
  std::unordered_map<uint32_t, std::string>& ClassMap() { return classMap_; }

  // Nesting guard for recursive object reads.
  int& Depth() { return depth_; }
  // Ownership of objects read from this record: the first owning container to
  // claim an object gets it; later references to it do not own it.
  bool Claim(const void* obj) { return obj && claimed_.insert(obj).second; }

 private:
  [[noreturn]] void Overrun(size_t n, const char* what) const;

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  int depth_ = 0;
  std::unordered_map<uint32_t, void*> objMap_;
  std::unordered_map<uint32_t, std::string> classMap_;
  std::unordered_set<const void*> claimed_;
};

class WBuffer {
 public:
  WBuffer() = default;
  explicit WBuffer(size_t reserve) { Reserve(reserve); }
  WBuffer(const WBuffer&) = delete;
  WBuffer& operator=(const WBuffer&) = delete;
  WBuffer(WBuffer&&) = default;
  WBuffer& operator=(WBuffer&&) = default;

  size_t pos() const { return size_; }
  const uint8_t* data() const { return buf_.get(); }
  uint8_t* data() { return buf_.get(); }
  // A copy of the bytes written.
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(buf_.get(), buf_.get() + size_); }
  void Clear() {
    size_ = 0;
    if (!objMap_.empty()) objMap_.clear();
    if (!classMap_.empty()) classMap_.clear();
  }
  // Sets the size; bytes added are zero.
  void Resize(size_t n) {
    if (n > size_) {
      Reserve(n);
      std::memset(buf_.get() + size_, 0, n - size_);
    }
    size_ = n;
  }
  void Reserve(size_t n) {
    if (n <= cap_) return;
    size_t c = std::max(n, cap_ * 2);
    std::unique_ptr<uint8_t[]> nb(new uint8_t[c]);
    if (size_) std::memcpy(nb.get(), buf_.get(), size_);
    buf_ = std::move(nb);
    cap_ = c;
  }
  // Room for n more bytes, returned for the caller to fill.
  uint8_t* Extend(size_t n) {
    if (size_ + n > cap_) Reserve(size_ + n);
    uint8_t* p = buf_.get() + size_;
    size_ += n;
    return p;
  }

  template <typename T>
  void Write(T v) {
    StoreBE<T>(Extend(sizeof(T)), v);
  }
  void WriteU8(uint8_t v) { *Extend(1) = v; }
  void WriteI8(int8_t v) { *Extend(1) = static_cast<uint8_t>(v); }
  void WriteU16(uint16_t v) { Write(v); }
  void WriteI16(int16_t v) { Write(v); }
  void WriteU32(uint32_t v) { Write(v); }
  void WriteI32(int32_t v) { Write(v); }
  void WriteI64(int64_t v) { Write(v); }
  void WriteF32(float v) { Write(v); }
  void WriteF64(double v) { Write(v); }
  void WriteBool(bool v) { WriteU8(v ? 1 : 0); }
  void WriteBytes(const void* p, size_t n) {
    if (n) std::memcpy(Extend(n), p, n);
  }
  void WriteArray(const void* src, size_t n, size_t size) {
    if (n) CopyToBE(Extend(n * size), src, n, size);
  }
  template <typename T>
  void WriteArray(const T* src, size_t n) {
    WriteArray(static_cast<const void*>(src), n, sizeof(T));
  }
  void WriteTString(std::string_view s);
  void WriteCString(std::string_view s);

  // Writes a byte-count placeholder and a version; returns the placeholder position.
  size_t WriteVersion(int16_t version);
  // Fills the placeholder written at `countPos` with the bytes written since.
  void SetByteCount(size_t countPos);

  // Overwrites a value at an earlier position.
  template <typename T>
  void Patch(size_t at, T v) {
    StoreBE<T>(buf_.get() + at, v);
  }

  std::unordered_map<const void*, uint32_t>& ObjectMap() { return objMap_; }
  std::unordered_map<std::string, uint32_t>& ClassMap() { return classMap_; }

 private:
  std::unique_ptr<uint8_t[]> buf_;
  size_t size_ = 0;
  size_t cap_ = 0;
  std::unordered_map<const void*, uint32_t> objMap_;
  std::unordered_map<std::string, uint32_t> classMap_;
};

}  // namespace rootlite

#endif
