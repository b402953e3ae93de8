#include "io/Records.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <random>

namespace rootlite {

int32_t KeyHeader::ComputeKeyLen() const {
  auto len = [](const std::string& s) -> int32_t {
    return static_cast<int32_t>(s.size() < 255 ? 1 + s.size() : 5 + s.size());
  };
  return (IsBig() ? 34 : 26) + len(fClassName) + len(fName) + len(fTitle) + static_cast<int32_t>(fExtra.size());
}

KeyHeader MakeKeyHeader(int16_t version, std::string className, std::string name, std::string title,
                        int64_t seekPdir, int16_t cycle, size_t extra) {
  KeyHeader h;
  h.fVersion = version;
  h.fClassName = std::move(className);
  h.fName = std::move(name);
  h.fTitle = std::move(title);
  h.fSeekPdir = seekPdir;
  h.fCycle = cycle;
  h.fExtra.assign(extra, 0);
  h.fKeyLen = static_cast<int16_t>(h.ComputeKeyLen());
  return h;
}

void KeyHeader::Read(RBuffer& b, bool checkKeyLen) {
  size_t start = b.pos();
  fNbytes = b.ReadI32();
  fVersion = b.ReadI16();
  fObjLen = b.ReadI32();
  fDatime = b.ReadU32();
  fKeyLen = b.ReadI16();
  fCycle = b.ReadI16();
  if (fVersion > 1000) {
    fSeekKey = b.ReadI64();
    fSeekPdir = b.ReadI64() & kPidOffsetMask;
  } else {
    fSeekKey = b.ReadI32();
    fSeekPdir = b.ReadI32();
  }
  fClassName = b.ReadTString();
  fName = b.ReadTString();
  fTitle = b.ReadTString();
  if (checkKeyLen && fKeyLen < static_cast<int32_t>(b.pos() - start))
    ThrowFormat("key '%s' declares a %d-byte header, but its fields take %zu bytes", fName.c_str(), fKeyLen,
                b.pos() - start);
}

void KeyHeader::Write(WBuffer& b) const {
  b.WriteI32(fNbytes);
  b.WriteI16(fVersion);
  b.WriteI32(fObjLen);
  b.WriteU32(fDatime);
  b.WriteI16(fKeyLen);
  b.WriteI16(fCycle);
  if (IsBig()) {
    b.WriteI64(fSeekKey);
    b.WriteI64(fSeekPdir);
  } else {
    b.WriteI32(static_cast<int32_t>(fSeekKey));
    b.WriteI32(static_cast<int32_t>(fSeekPdir));
  }
  b.WriteTString(fClassName);
  b.WriteTString(fName);
  b.WriteTString(fTitle);
  b.WriteBytes(fExtra.data(), fExtra.size());
}

void DirRecord::Read(RBuffer& b) {
  fVersion = b.ReadI16();
  fDatimeC = b.ReadU32();
  fDatimeM = b.ReadU32();
  fNbytesKeys = b.ReadI32();
  fNbytesName = b.ReadI32();
  if (fVersion > 1000) {
    fSeekDir = b.ReadI64();
    fSeekParent = b.ReadI64();
    fSeekKeys = b.ReadI64();
  } else {
    fSeekDir = b.ReadI32();
    fSeekParent = b.ReadI32();
    fSeekKeys = b.ReadI32();
  }
  if (b.remaining() >= 18) {
    b.ReadI16();
    for (auto& u : fUUID) u = b.ReadU8();
  }
}

void DirRecord::Write(WBuffer& b) const {
  size_t start = b.pos();
  bool big = fSeekDir > kStartBigFile || fSeekParent > kStartBigFile || fSeekKeys > kStartBigFile;
  b.WriteI16(big ? 1005 : 5);
  b.WriteU32(fDatimeC);
  b.WriteU32(fDatimeM);
  b.WriteI32(fNbytesKeys);
  b.WriteI32(fNbytesName);
  if (big) {
    b.WriteI64(fSeekDir);
    b.WriteI64(fSeekParent);
    b.WriteI64(fSeekKeys);
  } else {
    b.WriteI32(static_cast<int32_t>(fSeekDir));
    b.WriteI32(static_cast<int32_t>(fSeekParent));
    b.WriteI32(static_cast<int32_t>(fSeekKeys));
  }
  b.WriteI16(1);
  b.WriteBytes(fUUID.data(), fUUID.size());
  while (b.pos() - start < kSize) b.WriteU8(0);
}

int64_t SourceDateEpoch() {
  const char* env = std::getenv("SOURCE_DATE_EPOCH");
  if (!env || !*env) return -1;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(env, &end, 10);
  if (errno || *end || v < 0) return -1;
  return v;
}

uint32_t DatimeNow() {
  int64_t epoch = SourceDateEpoch();
  std::time_t t = epoch >= 0 ? static_cast<std::time_t>(epoch) : std::time(nullptr);
  std::tm tm{};
  if (epoch >= 0)
    gmtime_r(&t, &tm);
  else
    localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1995) year = 1995;
  if (year > 1995 + 63) year = 1995 + 63;  // the 6 bits TDatime has for it
  return (static_cast<uint32_t>(year - 1995) << 26) | (static_cast<uint32_t>(tm.tm_mon + 1) << 22) |
         (static_cast<uint32_t>(tm.tm_mday) << 17) | (static_cast<uint32_t>(tm.tm_hour) << 12) |
         (static_cast<uint32_t>(tm.tm_min) << 6) | static_cast<uint32_t>(tm.tm_sec);
}

namespace {
uint64_t Mix(uint64_t z) {  // splitmix64's finaliser
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}
}  // namespace

std::array<uint8_t, 16> NewUUID(const std::string& seed) {
  std::array<uint8_t, 16> u{};
  int64_t epoch = SourceDateEpoch();
  if (epoch >= 0) {
    // FNV-1a over the time and the seed, spread over 128 bits
    uint64_t h = 0xcbf29ce484222325ULL;
    auto add = [&h](uint8_t c) { h = (h ^ c) * 0x100000001b3ULL; };
    for (int i = 0; i < 8; ++i) add(static_cast<uint8_t>(static_cast<uint64_t>(epoch) >> (8 * i)));
    for (char c : seed) add(static_cast<uint8_t>(c));
    uint64_t a = Mix(h), b = Mix(h ^ 0x9e3779b97f4a7c15ULL);
    for (size_t i = 0; i < 8; ++i) {
      u[i] = static_cast<uint8_t>(a >> (8 * i));
      u[8 + i] = static_cast<uint8_t>(b >> (8 * i));
    }
    u[6] = (u[6] & 0x0F) | 0x80;  // version 8: custom, not random
    u[8] = (u[8] & 0x3F) | 0x80;
    return u;
  }
  std::random_device rd;
  for (size_t i = 0; i < u.size(); i += 4) {
    uint32_t r = rd();
    for (size_t j = 0; j < 4; ++j) u[i + j] = static_cast<uint8_t>(r >> (8 * j));
  }
  u[6] = (u[6] & 0x0F) | 0x40;  // version 4
  u[8] = (u[8] & 0x3F) | 0x80;
  return u;
}

}  // namespace rootlite
