#include "bytes/Buffer.h"

#include <cstdarg>
#include <algorithm>
#include <cstdio>

namespace rootlite {

void ThrowFormat(const char* fmt, ...) {
  char msg[1024];
  std::va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(msg, sizeof msg, fmt, ap);
  va_end(ap);
  throw FormatError(msg);
}

void CopyArrayFromBE(void* dst, const uint8_t* src, size_t n, size_t size) {
  switch (size) {
    case 1:
      std::memcpy(dst, src, n);
      break;
    case 2: {
      auto* d = static_cast<uint16_t*>(dst);
      for (size_t i = 0; i < n; ++i) d[i] = LoadBE<uint16_t>(src + 2 * i);
      break;
    }
    case 4: {
      auto* d = static_cast<uint32_t*>(dst);
      for (size_t i = 0; i < n; ++i) d[i] = LoadBE<uint32_t>(src + 4 * i);
      break;
    }
    case 8: {
      auto* d = static_cast<uint64_t*>(dst);
      for (size_t i = 0; i < n; ++i) d[i] = LoadBE<uint64_t>(src + 8 * i);
      break;
    }
    default:
      ThrowFormat("unsupported element size %zu", size);
  }
}

void CopyArrayToBE(uint8_t* dst, const void* src, size_t n, size_t size) {
  switch (size) {
    case 1:
      std::memcpy(dst, src, n);
      break;
    case 2: {
      auto* s = static_cast<const uint16_t*>(src);
      for (size_t i = 0; i < n; ++i) StoreBE<uint16_t>(dst + 2 * i, s[i]);
      break;
    }
    case 4: {
      auto* s = static_cast<const uint32_t*>(src);
      for (size_t i = 0; i < n; ++i) StoreBE<uint32_t>(dst + 4 * i, s[i]);
      break;
    }
    case 8: {
      auto* s = static_cast<const uint64_t*>(src);
      for (size_t i = 0; i < n; ++i) StoreBE<uint64_t>(dst + 8 * i, s[i]);
      break;
    }
    default:
      ThrowFormat("unsupported element size %zu", size);
  }
}

void RBuffer::Overrun(size_t n, const char* what) const {
  ThrowFormat("record too short: %s of %zu bytes at offset %zu, but only %zu bytes remain", what, n,
              pos_, size_ - pos_);
}

std::string_view RBuffer::ReadTStringView() {
  Need(1, "a string length");
  size_t len = data_[pos_++];
  if (len == 255) {
    Need(4, "a long string length");
    int32_t l = LoadBE<int32_t>(data_ + pos_);
    pos_ += 4;
    if (l < 0) ThrowFormat("negative string length %d at offset %zu", l, pos_ - 4);
    len = static_cast<size_t>(l);
  }
  Need(len, "a string");
  std::string_view s(reinterpret_cast<const char*>(data_ + pos_), len);
  pos_ += len;
  return s;
}

std::string RBuffer::ReadTString() { return std::string(ReadTStringView()); }

std::string RBuffer::ReadCString(size_t maxLen) {
  size_t start = pos_;
  size_t limit = std::min(size_, pos_ + maxLen);
  while (pos_ < limit && data_[pos_] != 0) ++pos_;
  if (pos_ >= limit) ThrowFormat("unterminated class name at offset %zu", start);
  std::string s(reinterpret_cast<const char*>(data_ + start), pos_ - start);
  ++pos_;
  return s;
}

VersionHeader RBuffer::ReadVersion(const char* cls) {
  VersionHeader h;
  h.start = pos_;
  Need(2, cls);
  if (remaining() >= 4) {
    uint32_t w = LoadBE<uint32_t>(data_ + pos_);
    if ((w & kByteCountMask) && w != kNewClassTag && !(w & kClassMask)) {
      h.hasByteCount = true;
      h.byteCount = w & ~kByteCountMask;
      if (h.byteCount < 2 || h.byteCount > size_ - pos_ - 4)
        ThrowFormat("%s at offset %zu declares %u bytes, but the record has %zu left", cls, pos_,
                    h.byteCount, size_ - pos_ - 4);
      pos_ += 4;
    }
  }
  h.version = ReadI16();
  return h;
}

void RBuffer::CheckByteCount(const VersionHeader& h, const char* cls) {
  if (!h.hasByteCount) return;
  size_t end = h.end();
  if (pos_ > end)
    ThrowFormat("%s (version %d) at offset %zu: read %zu bytes, but its byte count says %u", cls,
                h.version, h.start, pos_ - h.start - 4, h.byteCount);
  pos_ = end;
}

void WBuffer::WriteTString(std::string_view s) {
  if (s.size() < 255) {
    WriteU8(static_cast<uint8_t>(s.size()));
  } else {
    WriteU8(255);
    WriteI32(static_cast<int32_t>(s.size()));
  }
  WriteBytes(s.data(), s.size());
}

void WBuffer::WriteCString(std::string_view s) {
  WriteBytes(s.data(), s.size());
  WriteU8(0);
}

size_t WBuffer::WriteVersion(int16_t version) {
  size_t p = pos();
  WriteU32(0);
  WriteI16(version);
  return p;
}

void WBuffer::SetByteCount(size_t countPos) {
  uint32_t n = static_cast<uint32_t>(pos() - countPos - 4);
  Patch<uint32_t>(countPos, n | kByteCountMask);
}

}  // namespace rootlite
