// On-disk records of the file layer: key header, directory record, free segment.
#ifndef ROOTLITE_IO_RECORDS_H
#define ROOTLITE_IO_RECORDS_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bytes/Buffer.h"

namespace rootlite {

// Files switch to 64-bit offsets past this size.
constexpr int64_t kStartBigFile = 2000000000;
constexpr int32_t kBEGIN = 100;

// TKey header, at the start of every record.
//   off  size  field
//    0    4    fNbytes    record length (header + stored payload)
//    4    2    fVersion   4, or 1004 with 64-bit seeks
//    6    4    fObjLen    payload length after decompression
//   10    4    fDatime    TDatime of writing
//   14    2    fKeyLen    header length (strings included)
//   16    2    fCycle
//   18   4/8   fSeekKey   offset of this record
//  22/26 4/8   fSeekPdir  offset of the owning directory's record
//  26/34  -    fClassName, fName, fTitle (TStrings)
struct KeyHeader {
  int32_t fNbytes = 0;
  int16_t fVersion = 4;
  int32_t fObjLen = 0;
  uint32_t fDatime = 0;
  int16_t fKeyLen = 0;
  int16_t fCycle = 1;
  int64_t fSeekKey = 0;
  int64_t fSeekPdir = 0;
  std::string fClassName;
  std::string fName;
  std::string fTitle;
  // Bytes that follow the strings inside the header (the TBasket header of baskets).
  std::vector<uint8_t> fExtra;

  bool IsBig() const { return fVersion > 1000; }
  // Header length for the current strings, seek width and extra bytes.
  int32_t ComputeKeyLen() const;
  // Length of the fixed fields and strings alone.
  int32_t StringsEnd() const { return ComputeKeyLen() - static_cast<int32_t>(fExtra.size()); }
  // A key's own header must fit in its fKeyLen; a keys list's copy need not: ROOT 5.28 lists a
  // directory as TDirectoryFile while its record, whose header fKeyLen measures, says TDirectory.
  void Read(RBuffer& b, bool checkKeyLen = true);
  void Write(WBuffer& b) const;
  bool IsCompressed() const { return fObjLen > fNbytes - fKeyLen; }
};

// The smallest key header: the fixed fields with 32-bit seeks and three empty strings.
// Whether a key of class `cls` holds a directory (TKey::IsFolder).
inline bool IsDirectoryClass(const std::string& cls) { return cls == "TDirectory" || cls == "TDirectoryFile"; }

constexpr size_t kMinKeyHeaderSize = 26 + 3;
// In a key with 64-bit seeks, the top 16 bits of fSeekPdir hold a process-id offset.
constexpr int64_t kPidOffsetMask = 0x0000FFFFFFFFFFFFLL;

// Key versions: 4 with 32-bit seeks, 1004 with 64-bit seeks.
constexpr int16_t kKeyVersion = 4;
constexpr int16_t kKeyVersionBig = 1004;

// The header of a new record's key: version, strings, directory and cycle set,
// fKeyLen computed, with `extra` zero bytes after the strings for the writer to fill.
KeyHeader MakeKeyHeader(int16_t version, std::string className, std::string name, std::string title,
                        int64_t seekPdir, int16_t cycle, size_t extra = 0);

// TDirectory record (60 bytes; the small form pads to the size of the large one).
//   version(2) fDatimeC(4) fDatimeM(4) fNbytesKeys(4) fNbytesName(4)
//   fSeekDir fSeekParent fSeekKeys (4 each, or 8 with version > 1000)
//   UUID version(2) UUID(16) [12 zero bytes in the small form]
struct DirRecord {
  int16_t fVersion = 5;
  uint32_t fDatimeC = 0;
  uint32_t fDatimeM = 0;
  int32_t fNbytesKeys = 0;
  int32_t fNbytesName = 0;
  int64_t fSeekDir = 0;
  int64_t fSeekParent = 0;
  int64_t fSeekKeys = 0;
  std::array<uint8_t, 16> fUUID{};

  static constexpr int kSize = 60;
  void Read(RBuffer& b);
  // Always writes kSize bytes; 64-bit seeks when any seek needs them.
  void Write(WBuffer& b) const;
};

// TDatime packing of the current local time, or, when SOURCE_DATE_EPOCH is set
// (reproducible builds), of that time in UTC.
uint32_t DatimeNow();
// A random UUID, or, when SOURCE_DATE_EPOCH is set, one derived from it and
// `seed` (the file's name, and the directory's path inside it).
std::array<uint8_t, 16> NewUUID(const std::string& seed);
// SOURCE_DATE_EPOCH when set to a valid time, else -1.
int64_t SourceDateEpoch();

}  // namespace rootlite

#endif
