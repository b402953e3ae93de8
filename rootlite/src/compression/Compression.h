// Compression frames of ROOT records.
//
// A compressed payload is a sequence of blocks, each a 9-byte header
//   2-byte tag, 1 method byte, 3-byte LE compressed size c, 3-byte LE uncompressed size u
// followed by c bytes of codec data:
//   "ZL" method 8   zlib stream (2-byte header, deflate data, Adler-32)
//   "XZ" method 0   .xz stream
//   "L4" method 1   8-byte big-endian XXH64 (seed 0) of the LZ4 data, then one raw LZ4 block
//   "ZS" method 1   one zstd frame
//   "CS" method 8   raw deflate data (ROOT's old algorithm; read only)
// Objects larger than kMaxBlockSize are cut into kMaxBlockSize-byte chunks, one block each.
//
// A compression setting is 100 * algorithm + level; level 0 means "store raw".
#ifndef ROOTLITE_COMPRESSION_COMPRESSION_H
#define ROOTLITE_COMPRESSION_COMPRESSION_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rootlite::zip {

enum class Algorithm : int {
  kGlobal = 0,  // ROOT's global default, which is zlib
  kZLIB = 1,
  kLZMA = 2,
  kOldROOT = 3,
  kLZ4 = 4,
  kZSTD = 5,
};

constexpr size_t kBlockHeaderSize = 9;
constexpr size_t kMaxBlockSize = 0xFFFFFF;  // largest c or u a header can hold
constexpr size_t kLZ4ChecksumSize = 8;

constexpr int MakeSetting(Algorithm a, int level) { return 100 * static_cast<int>(a) + level; }
// Raw algorithm number (setting / 100) and level (setting % 100) of a non-negative setting.
constexpr int AlgorithmOf(int setting) { return setting / 100; }
constexpr int LevelOf(int setting) { return setting % 100; }
// True when Zip would try to compress with this setting (positive level).
constexpr bool IsCompressedSetting(int setting) { return setting > 0 && LevelOf(setting) > 0; }

// The algorithm Zip writes for a setting: settings 1..9, 0xx and 3xx give zlib, as does any
// algorithm number ROOT does not know (ROOT falls back to zlib for those).
Algorithm WrittenAlgorithm(int setting);

struct BlockHeader {
  char tag[2] = {0, 0};
  uint8_t method = 0;
  uint32_t compressedSize = 0;    // c: bytes after the header
  uint32_t uncompressedSize = 0;  // u
  Algorithm algorithm = Algorithm::kGlobal;  // kOldROOT for "CS"
  size_t totalSize() const { return kBlockHeaderSize + compressedSize; }
};

// Parses the header at p (avail bytes readable). Throws FormatError when fewer than 9 bytes are
// there or the tag/method pair is unknown; `offset` is the header's payload offset for messages.
BlockHeader ReadBlockHeader(const uint8_t* p, size_t avail, size_t offset = 0);
// True when p starts with a complete header carrying a known tag and method.
bool LooksLikeBlock(const uint8_t* p, size_t avail);

// Checks, before any output is sized, that the block headers of an n-byte payload tile it
// exactly and declare `objlen` uncompressed bytes in all. Throws FormatError otherwise.
void CheckFrames(const uint8_t* src, size_t n, size_t objlen);

// Decompresses a whole payload (one or more blocks) into exactly dstLen bytes at dst.
// Throws FormatError on anything wrong: truncated header, unknown tag or method, c beyond the
// payload, u beyond the remaining output, codec error, a codec result other than u bytes, LZ4
// checksum mismatch, payload bytes left over, or the blocks ending before dstLen bytes.
void Unzip(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen);

// Compresses src as ROOT does for `setting` into `out` (resized to the result) and returns the
// compressed size. Returns 0 (and empties `out`) when the record must be stored raw: level 0,
// empty input, or a result not smaller than the input. Throws std::invalid_argument for a
// negative setting.
size_t Zip(int setting, const uint8_t* src, size_t srcLen, std::vector<uint8_t>& out);

}  // namespace rootlite::zip

#endif
