/*
 * Turns ROOT record payloads into their uncompressed bytes and back, one framed block at a time.
 * Unzip parses each header, checks both declared sizes against the input and output left, and
 * hands the block to a decoder that must use up exactly c bytes and yield exactly u. Zip cuts its
 * input into chunks, calls one encoder per chunk and writes the header once the compressed size is
 * known; an encoder's 0 makes it drop the whole result. Both directions share the tag table and a
 * per-thread set of codec contexts, which calls on one thread reuse.
 */
#include "compression/Compression.h"

#include <libdeflate.h>
#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>
#include <xxhash.h>
#include <zstd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "bytes/Buffer.h"

namespace rootlite::zip {
namespace {

constexpr uint8_t kMethodDeflate = 8;  // Z_DEFLATED
constexpr uint8_t kMethodLZMA = 0;
constexpr uint8_t kMethodLZ4 = 1;      // LZ4 major version
constexpr uint8_t kMethodZSTD = 1;     // zstd major version
// Caps the level in Zip and also sizes Contexts::deflaters, so a capped level is a valid index
// there.
constexpr int kMaxLevel = 9;

// One row ties a block's on-disk tag and method byte to its algorithm. The tag is two bare
// characters without a terminating NUL, so compare and print it byte by byte.
struct TagInfo {
  char tag[2];
  uint8_t method;
  Algorithm algorithm;
  const char* name;
};

// FindTag searches this by tag, NameOf and Zip by algorithm; each tag and each algorithm has one
// row, so the first match is the only one. A new algorithm needs a row here and a case in the
// switches of Unzip, Zip and WrittenAlgorithm.
constexpr TagInfo kTags[] = {
    {{'Z', 'L'}, kMethodDeflate, Algorithm::kZLIB, "zlib"},
    {{'X', 'Z'}, kMethodLZMA, Algorithm::kLZMA, "xz"},
    {{'L', '4'}, kMethodLZ4, Algorithm::kLZ4, "LZ4"},
    {{'Z', 'S'}, kMethodZSTD, Algorithm::kZSTD, "zstd"},
    {{'C', 'S'}, kMethodDeflate, Algorithm::kOldROOT, "old-ROOT deflate"},
};

// Reads two bytes at p without a length, so callers must have checked that they exist. The method
// byte is left for the caller to compare.
const TagInfo* FindTag(const uint8_t* p) {
  for (const TagInfo& t : kTags)
    if (p[0] == static_cast<uint8_t>(t.tag[0]) && p[1] == static_cast<uint8_t>(t.tag[1])) return &t;
  return nullptr;
}

const char* NameOf(Algorithm a) {
  for (const TagInfo& t : kTags)
    if (t.algorithm == a) return t.name;
  return "?";
}

// Little-endian, unlike the numbers LoadBE reads. Bytes 10 27 00 (hex) give 0x002710 = 10000.
uint32_t Load24(const uint8_t* p) { return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16); }
// Keeps only the low 24 bits, so v must not exceed kMaxBlockSize. Zip ensures this by limiting the
// chunk length.
void Store24(uint8_t* p, size_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
}

// Keeps control characters of a damaged tag out of the error message.
char Printable(uint8_t c) { return (c >= 0x20 && c < 0x7f) ? char(c) : '?'; }

// Codec state reused across calls on one thread; created on first use.
struct Contexts {
  libdeflate_decompressor* inflater = nullptr;
  // libdeflate fixes the level when a compressor is allocated, so there is one slot per level.
  // Slot 0 stays null because Zip returns before encoding at level 0.
  libdeflate_compressor* deflaters[kMaxLevel + 1] = {};
  ZSTD_DCtx* zstdD = nullptr;
  ZSTD_CCtx* zstdC = nullptr;
  std::unique_ptr<char[]> lz4Fast;
  std::unique_ptr<char[]> lz4HC;
  // liblzma requires this initial value before the first use of a stream. Later initialisations of
  // the same stream reuse its memory, so lzma_end is called only in the destructor.
  lzma_stream xzDec = LZMA_STREAM_INIT;
  lzma_stream xzEnc = LZMA_STREAM_INIT;
  lzma_index_hash* xzIndex = nullptr;

  ~Contexts() {
    if (inflater) libdeflate_free_decompressor(inflater);
    for (auto* c : deflaters)
      if (c) libdeflate_free_compressor(c);
    // The zstd free functions accept null, and lzma_end accepts a stream that was only
    // initialised, so codecs this thread did not use need no test.
    ZSTD_freeDCtx(zstdD);
    ZSTD_freeCCtx(zstdC);
    lzma_end(&xzDec);
    lzma_end(&xzEnc);
    if (xzIndex) lzma_index_hash_end(xzIndex, nullptr);
  }
};

// A thread's contexts are freed when the thread ends. The main thread's end (exit)
// destroys its thread-local objects before the static ones, and files still open are
// closed (and written) by a static one: the pointer, which has no destructor, stays
// usable then, and contexts made after the owner's end are the process's last.
thread_local Contexts* tContexts = nullptr;
struct ContextsOwner {
  ~ContextsOwner() {
    delete tContexts;
    // Without this reset, a Tls() call later in the thread's shutdown would return the freed
    // object instead of making a new one.
    tContexts = nullptr;
  }
};
// Set once per thread and not cleared. Like the pointer it has no destructor, so after the owner
// is gone it still tells Tls() not to reach the owner's declaration again.
thread_local bool tContextsOwned = false;

// The reference belongs to the calling thread and must not be handed to another one or kept past
// the thread's end.
Contexts& Tls() {
  if (!tContexts) {
    tContexts = new Contexts;
    if (!tContextsOwned) {
      // Constructed when control first gets here, which registers its destructor for the end of
      // the thread. It stores nothing and deletes whatever tContexts points to at that time.
      thread_local ContextsOwner owner;
      tContextsOwned = true;
    }
  }
  return *tContexts;
}

// Kept apart from FormatError because a failed allocation says nothing about the bytes being read.
[[noreturn]] void OutOfMemory() { throw std::bad_alloc(); }

libdeflate_decompressor* Inflater() {
  Contexts& c = Tls();
  if (!c.inflater && !(c.inflater = libdeflate_alloc_decompressor())) OutOfMemory();
  return c.inflater;
}

// ---------------------------------------------------------------------------------------------
// Decoders. Each gets the c bytes after the header and must fill exactly u bytes of dst.

const char* DeflateResultName(libdeflate_result r) {
  switch (r) {
    case LIBDEFLATE_BAD_DATA: return "corrupt data or checksum mismatch";
    case LIBDEFLATE_SHORT_OUTPUT: return "stream ends early";
    case LIBDEFLATE_INSUFFICIENT_SPACE: return "stream produces more than the declared size";
    default: return "unknown error";
  }
}

// The two formats differ only in the zlib header and Adler-32 trailer, so one function serves
// both. The offset `at` is used only in messages.
void DecodeDeflate(bool zlibWrapper, const uint8_t* in, size_t c, uint8_t* dst, size_t u,
                   size_t at) {
  const char* name = zlibWrapper ? "zlib" : "old-ROOT deflate";
  size_t used = 0, got = 0;
  libdeflate_result r = zlibWrapper
                            ? libdeflate_zlib_decompress_ex(Inflater(), in, c, dst, u, &used, &got)
                            : libdeflate_deflate_decompress_ex(Inflater(), in, c, dst, u, &used, &got);
  if (r != LIBDEFLATE_SUCCESS)
    ThrowFormat("%s block at offset %zu (c=%zu, u=%zu): %s", name, at, c, u, DeflateResultName(r));
  // Since a pointer for the output size is passed, libdeflate reports success even when the stream
  // yields fewer than u bytes, so the size is compared here.
  if (got != u)
    ThrowFormat("%s block at offset %zu decompressed to %zu bytes, header declares u=%zu", name,
                at, got, u);
  // The _ex functions stop at the end of the stream and accept bytes after it; this check turns
  // such leftovers into an error.
  if (used != c)
    ThrowFormat("%s block at offset %zu: stream ends after %zu of its c=%zu bytes", name, at, used,
                c);
}

void DecodeLZ4(const uint8_t* in, size_t c, uint8_t* dst, size_t u, size_t at) {
  // Must come before the subtraction below, which would wrap around for c < 8.
  if (c < kLZ4ChecksumSize)
    ThrowFormat("LZ4 block at offset %zu: c=%zu is too small for the %zu-byte checksum", at, c,
                kLZ4ChecksumSize);
  const uint8_t* data = in + kLZ4ChecksumSize;
  size_t n = c - kLZ4ChecksumSize;
  uint64_t stored = LoadBE<uint64_t>(in);
  // The hash covers the compressed bytes, not the output, so damage is found before the decoder
  // runs.
  uint64_t computed = XXH64(data, n, 0);
  if (stored != computed)
    ThrowFormat("LZ4 block at offset %zu: checksum mismatch (stored %016llx, computed %016llx)",
                at, (unsigned long long)stored, (unsigned long long)computed);
  // Both sizes come from 24-bit header fields, so they are at most 16777215 and fit in an int.
  int r = LZ4_decompress_safe(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(dst),
                              int(n), int(u));
  if (r < 0)
    ThrowFormat("LZ4 block at offset %zu (c=%zu, u=%zu): corrupt data or output larger than u",
                at, c, u);
  if (size_t(r) != u)
    ThrowFormat("LZ4 block at offset %zu decompressed to %d bytes, header declares u=%zu", at, r,
                u);
}

void DecodeZSTD(const uint8_t* in, size_t c, uint8_t* dst, size_t u, size_t at) {
  // ZSTD_decompressDCtx would accept several frames in a row. Measuring the first frame and
  // requiring it to span all c bytes limits a block to one frame.
  size_t frame = ZSTD_findFrameCompressedSize(in, c);
  if (ZSTD_isError(frame))
    ThrowFormat("zstd block at offset %zu (c=%zu): bad frame (%s)", at, c,
                ZSTD_getErrorName(frame));
  if (frame != c)
    ThrowFormat("zstd block at offset %zu: frame ends after %zu of its c=%zu bytes", at, frame, c);
  // The content size is optional in a zstd frame. If it is present it must equal u before any
  // decoding is done; if not, the comparison of r with u below decides.
  unsigned long long content = ZSTD_getFrameContentSize(in, c);
  if (content != ZSTD_CONTENTSIZE_UNKNOWN && content != ZSTD_CONTENTSIZE_ERROR && content != u)
    ThrowFormat("zstd block at offset %zu: frame declares %llu bytes, header declares u=%zu", at,
                content, u);
  Contexts& ctx = Tls();
  if (!ctx.zstdD && !(ctx.zstdD = ZSTD_createDCtx())) OutOfMemory();
  size_t r = ZSTD_decompressDCtx(ctx.zstdD, dst, u, in, c);
  if (ZSTD_isError(r))
    ThrowFormat("zstd block at offset %zu (c=%zu, u=%zu): %s", at, c, u, ZSTD_getErrorName(r));
  if (r != u)
    ThrowFormat("zstd block at offset %zu decompressed to %zu bytes, header declares u=%zu", at, r,
                u);
}

const char* LzmaResultName(lzma_ret r) {
  switch (r) {
    case LZMA_MEM_ERROR: return "out of memory";
    case LZMA_MEMLIMIT_ERROR: return "memory limit reached";
    case LZMA_FORMAT_ERROR: return "not an xz stream";
    case LZMA_OPTIONS_ERROR: return "unsupported options";
    case LZMA_DATA_ERROR: return "corrupt data";
    case LZMA_BUF_ERROR: return "truncated data";
    case LZMA_UNSUPPORTED_CHECK: return "unsupported integrity check";
    case LZMA_PROG_ERROR: return "invalid block header";
    default: return "unknown error";
  }
}

// Frees the filter options lzma_block_header_decode allocated.
struct FilterOptions {
  lzma_filter f[LZMA_FILTERS_MAX + 1];
  FilterOptions() {
    // Every id starts as the chain terminator, so the destructor finds an empty chain and frees
    // nothing if no filter was decoded.
    for (auto& x : f) x = {LZMA_VLI_UNKNOWN, nullptr};
  }
  // The null allocator means plain free(), matching the null allocator passed to
  // lzma_block_header_decode.
  ~FilterOptions() { lzma_filters_free(f, nullptr); }
};

// An .xz stream decoded block by block, so that each block's LZMA dictionary can be capped:
// no match reaches further back than the output produced so far (< u), so a dictionary of
// at least u bytes decodes exactly what the declared one would, whatever size the stream claims.
void DecodeXZ(const uint8_t* in, size_t c, uint8_t* dst, size_t u, size_t at) {
  constexpr size_t kStreamHeader = LZMA_STREAM_HEADER_SIZE;
  // Header and footer take 12 bytes each, so anything under 24 cannot be a stream. This also makes
  // sure the header decode below stays within the input.
  if (c < 2 * kStreamHeader)
    ThrowFormat("xz block at offset %zu: c=%zu is too small for an xz stream", at, c);
  lzma_stream_flags head;
  lzma_ret r = lzma_stream_header_decode(&head, in);
  if (r != LZMA_OK)
    ThrowFormat("xz block at offset %zu: bad stream header (%s)", at, LzmaResultName(r));

  Contexts& ctx = Tls();
  // Passing the previous hash object resets and reuses it; a null pointer makes a new one. It
  // collects the sizes of the decoded blocks for comparison with the stream's index.
  lzma_index_hash* index = lzma_index_hash_init(ctx.xzIndex, nullptr);
  if (!index) OutOfMemory();
  ctx.xzIndex = index;

  // Rounded up to a power of two and never below liblzma's minimum of 4096: u = 100000 gives
  // 131072, u = 1000 gives 4096. As u is below 2^24, the rounding cannot overflow.
  const uint32_t dictCap = std::bit_ceil(uint32_t(std::max<size_t>(u, LZMA_DICT_SIZE_MIN)));
  size_t pos = kStreamHeader;
  size_t produced = 0;
  while (true) {
    if (pos >= c)
      ThrowFormat("xz block at offset %zu: stream truncated after %zu of c=%zu bytes", at, pos, c);
    // A block header starts with its encoded size, which is never 0, so a zero byte here can only
    // open the index that follows the last block.
    if (in[pos] == 0x00) break;  // index indicator
    lzma_block block{};
    block.version = 1;
    block.check = head.check;
    // The byte b stands for (b + 1) * 4 bytes, so 0x02 means a 12-byte header.
    block.header_size = lzma_block_header_size_decode(in[pos]);
    // lzma_block_header_decode takes no input length and trusts header_size, so the bound has to
    // be checked before that call.
    if (block.header_size > c - pos)
      ThrowFormat("xz block at offset %zu: block header of %u bytes at stream offset %zu exceeds "
                  "c=%zu",
                  at, block.header_size, pos, c);
    FilterOptions filters;
    block.filters = filters.f;
    r = lzma_block_header_decode(&block, nullptr, in + pos);
    if (r != LZMA_OK)
      ThrowFormat("xz block at offset %zu: bad block header at stream offset %zu (%s)", at, pos,
                  LzmaResultName(r));
    for (lzma_filter* f = filters.f; f->id != LZMA_VLI_UNKNOWN; ++f)
      if (f->id == LZMA_FILTER_LZMA2 || f->id == LZMA_FILTER_LZMA1) {
        auto* o = static_cast<lzma_options_lzma*>(f->options);
        // Only ever lowers the size, and must happen before lzma_block_decoder, which sets up the
        // dictionary. A declared 64 MiB with u = 100000 becomes 131072 bytes.
        if (o->dict_size > dictCap) o->dict_size = dictCap;
      }
    // The decoder keeps a pointer to `block` and stores the final sizes in it, so `block` has to
    // stay alive until the loop below has finished.
    r = lzma_block_decoder(&ctx.xzDec, &block);
    if (r != LZMA_OK)
      ThrowFormat("xz block at offset %zu: cannot decode block at stream offset %zu (%s)", at, pos,
                  LzmaResultName(r));
    lzma_stream& s = ctx.xzDec;
    s.next_in = in + pos + block.header_size;
    // Covers the rest of the payload, including later blocks and the index; the block decoder
    // stops by itself at the end of its block.
    s.avail_in = c - pos - block.header_size;
    s.next_out = dst + produced;
    s.avail_out = u - produced;
    // lzma_code returns LZMA_BUF_ERROR once repeated calls make no progress, so the loop ends on
    // truncated input and on full output alike.
    do {
      r = lzma_code(&s, LZMA_RUN);
    } while (r == LZMA_OK);
    if (r != LZMA_STREAM_END) {
      // Both causes give the same code. No output space left means the stream holds more than u
      // bytes; otherwise the input ran out.
      if (r == LZMA_BUF_ERROR && s.avail_out == 0)
        ThrowFormat("xz block at offset %zu: stream produces more than the declared u=%zu bytes",
                    at, u);
      ThrowFormat("xz block at offset %zu (c=%zu, u=%zu): %s", at, c, u, LzmaResultName(r));
    }
    // avail_out started at u - produced, so this is the running total over all blocks. With u =
    // 100 and 60 bytes done, a 40-byte block leaves avail_out at 0 and the total at 100.
    produced = u - s.avail_out;
    pos = size_t(s.next_in - in);
    r = lzma_index_hash_append(index, lzma_block_unpadded_size(&block), block.uncompressed_size);
    if (r != LZMA_OK)
      ThrowFormat("xz block at offset %zu: bad block sizes (%s)", at, LzmaResultName(r));
  }
  // Compares the stored index with the sizes appended above and moves pos past it. LZMA_OK here
  // means that more input was wanted, which is why it is reported as truncated.
  r = lzma_index_hash_decode(index, in, &pos, c);
  if (r != LZMA_STREAM_END)
    ThrowFormat("xz block at offset %zu: bad stream index (%s)", at,
                r == LZMA_OK ? "truncated data" : LzmaResultName(r));
  if (c - pos < kStreamHeader)
    ThrowFormat("xz block at offset %zu: stream footer truncated (%zu of %zu bytes)", at, c - pos,
                kStreamHeader);
  lzma_stream_flags foot;
  r = lzma_stream_footer_decode(&foot, in + pos);
  if (r != LZMA_OK)
    ThrowFormat("xz block at offset %zu: bad stream footer (%s)", at, LzmaResultName(r));
  // The comparison skips backward_size because a decoded stream header does not carry one, so the
  // footer's value is checked against the index size separately.
  if (lzma_stream_flags_compare(&head, &foot) != LZMA_OK ||
      foot.backward_size != lzma_index_hash_size(index))
    ThrowFormat("xz block at offset %zu: stream footer does not match header and index", at);
  pos += kStreamHeader;
  // Rejects padding or a second stream after the footer.
  if (pos != c)
    ThrowFormat("xz block at offset %zu: stream ends after %zu of its c=%zu bytes", at, pos, c);
  if (produced != u)
    ThrowFormat("xz block at offset %zu decompressed to %zu bytes, header declares u=%zu", at,
                produced, u);
}

// ---------------------------------------------------------------------------------------------
// Encoders. Each compresses n bytes into at most cap bytes at out and returns the size written,
// or 0 when the result does not fit (the caller then stores the record raw).

size_t EncodeZlib(int level, const uint8_t* src, size_t n, uint8_t* out, size_t cap) {
  Contexts& ctx = Tls();
  // A reference to the slot, so the assignment below caches the new compressor for later calls at
  // this level.
  libdeflate_compressor*& c = ctx.deflaters[level];
  if (!c && !(c = libdeflate_alloc_compressor(level))) OutOfMemory();
  size_t r = libdeflate_zlib_compress(c, src, n, out, cap);
  // FLEVEL as zlib writes it (libdeflate files level 7 under "default"); 0x78xx % 31 == 0.
  if (r >= 2) out[1] = level < 2 ? 0x01 : level < 6 ? 0x5e : level == 6 ? 0x9c : 0xda;
  return r;
}

size_t EncodeXZ(int level, const uint8_t* src, size_t n, uint8_t* out, size_t cap) {
  lzma_options_lzma opt;
  // A nonzero return means the preset is not supported; the record is then stored raw.
  if (lzma_lzma_preset(&opt, uint32_t(level))) return 0;
  // As ROOT does: the dictionary need not exceed a quarter of the input.
  uint32_t dict = std::max<uint32_t>(uint32_t(n / 4), LZMA_DICT_SIZE_MIN);
  // Only lowers the preset's value. At level 6 (8 MiB) an input of 1000000 bytes gets 250000;
  // inputs under 16384 bytes get the 4096 minimum.
  if (opt.dict_size > dict) opt.dict_size = dict;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream& s = Tls().xzEnc;
  lzma_ret r = lzma_stream_encoder(&s, filters, LZMA_CHECK_CRC32);
  if (r == LZMA_MEM_ERROR) OutOfMemory();
  if (r != LZMA_OK) return 0;
  s.next_in = src;
  s.avail_in = n;
  s.next_out = out;
  s.avail_out = cap;
  // A full output buffer ends the loop with r still LZMA_OK, which the return below turns into 0.
  do {
    r = lzma_code(&s, LZMA_FINISH);
  } while (r == LZMA_OK && s.avail_out > 0);
  if (r == LZMA_MEM_ERROR) OutOfMemory();
  return r == LZMA_STREAM_END ? cap - s.avail_out : 0;
}

size_t EncodeLZ4(int level, const uint8_t* src, size_t n, uint8_t* out, size_t cap) {
  // Leaves at least one byte after the checksum and keeps the subtraction below from wrapping.
  if (cap <= kLZ4ChecksumSize) return 0;
  Contexts& ctx = Tls();
  const char* in = reinterpret_cast<const char*>(src);
  char* data = reinterpret_cast<char*>(out + kLZ4ChecksumSize);
  int room = int(cap - kLZ4ChecksumSize);
  int r;
  // As ROOT does: the HC compressor from level 4 on, the fast one below.
  if (level >= 4) {
    // LZ4 states are plain memory of a size the library gives, and each call initialises its state
    // again, so nothing carries over between blocks.
    if (!ctx.lz4HC) ctx.lz4HC.reset(new char[LZ4_sizeofStateHC()]);
    r = LZ4_compress_HC_extStateHC(ctx.lz4HC.get(), in, data, int(n), room, level);
  } else {
    if (!ctx.lz4Fast) ctx.lz4Fast.reset(new char[LZ4_sizeofState()]);
    r = LZ4_compress_fast_extState(ctx.lz4Fast.get(), in, data, int(n), room, 1);
  }
  if (r <= 0) return 0;
  // Can only be computed after compression, as it covers the r compressed bytes. DecodeLZ4 checks
  // the same range and byte order.
  StoreBE<uint64_t>(out, XXH64(data, size_t(r), 0));
  return kLZ4ChecksumSize + size_t(r);
}

size_t EncodeZSTD(int level, const uint8_t* src, size_t n, uint8_t* out, size_t cap) {
  Contexts& ctx = Tls();
  if (!ctx.zstdC && !(ctx.zstdC = ZSTD_createCCtx())) OutOfMemory();
  // ROOT passes twice the level to zstd.
  size_t r = ZSTD_compressCCtx(ctx.zstdC, out, cap, src, n, std::min(2 * level, ZSTD_maxCLevel()));
  // Any zstd error, not just a lack of room, ends in raw storage.
  return ZSTD_isError(r) ? 0 : r;
}

}  // namespace

Algorithm WrittenAlgorithm(int setting) {
  // 505 / 100 = 5 selects zstd and 207 / 100 = 2 selects LZMA, while 7 / 100 = 0 falls to the
  // default.
  switch (AlgorithmOf(setting)) {
    case int(Algorithm::kLZMA): return Algorithm::kLZMA;
    case int(Algorithm::kLZ4): return Algorithm::kLZ4;
    case int(Algorithm::kZSTD): return Algorithm::kZSTD;
    // ROOT's old algorithm is not written: zlib reads everywhere and compresses better.
    default: return Algorithm::kZLIB;
  }
}

// Does not compare the two sizes with the payload or the output; Unzip does that before it uses
// them.
BlockHeader ReadBlockHeader(const uint8_t* p, size_t avail, size_t offset) {
  if (avail < kBlockHeaderSize)
    ThrowFormat("compressed payload truncated: block header at offset %zu needs %zu bytes, %zu "
                "remain",
                offset, kBlockHeaderSize, avail);
  const TagInfo* t = FindTag(p);
  if (!t)
    ThrowFormat("unknown compression tag 0x%02x%02x ('%c%c') in block header at offset %zu", p[0],
                p[1], Printable(p[0]), Printable(p[1]), offset);
  if (p[2] != t->method)
    ThrowFormat("compression block at offset %zu: tag %c%c with method byte %u, expected %u",
                offset, t->tag[0], t->tag[1], p[2], t->method);
  BlockHeader h;
  h.tag[0] = t->tag[0];
  h.tag[1] = t->tag[1];
  h.method = p[2];
  h.compressedSize = Load24(p + 3);
  h.uncompressedSize = Load24(p + 6);
  h.algorithm = t->algorithm;
  return h;
}

bool LooksLikeBlock(const uint8_t* p, size_t avail) {
  if (avail < kBlockHeaderSize) return false;
  const TagInfo* t = FindTag(p);
  // The same tag and method test as in ReadBlockHeader, answered with false instead of an
  // exception. The sizes are not looked at, so true does not mean the block is complete.
  return t && p[2] == t->method;
}

// Reads only the size fields: tags, methods and codec data go unchecked, and a block with u = 0
// passes here although Unzip rejects it.
void CheckFrames(const uint8_t* src, size_t n, size_t objlen) {
  size_t pos = 0, total = 0;
  while (pos < n) {
    if (n - pos < kBlockHeaderSize)
      ThrowFormat("compressed payload ends inside a block header at byte %zu of %zu", pos, n);
    size_t c = Load24(src + pos + 3);
    size_t u = Load24(src + pos + 6);
    if (c > n - pos - kBlockHeaderSize)
      ThrowFormat("compressed block at byte %zu declares %zu bytes, but only %zu follow", pos, c,
                  n - pos - kBlockHeaderSize);
    // total never exceeds objlen thanks to this check, so the subtraction cannot wrap.
    if (u > objlen - total)
      ThrowFormat("compressed blocks declare more than the %zu bytes the record holds", objlen);
    total += u;
    pos += kBlockHeaderSize + c;
  }
  if (total != objlen)
    ThrowFormat("compressed blocks hold %zu bytes, but the record declares %zu", total, objlen);
}

void Unzip(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen) {
  size_t pos = 0;
  size_t produced = 0;
  // With dstLen = 0 the loop is skipped and only an empty payload passes the check at the end.
  // When a later block fails, dst already holds the output of the earlier ones.
  while (produced < dstLen) {
    if (pos == srcLen)
      ThrowFormat("compressed payload ends at offset %zu after %zu of the %zu declared bytes", pos,
                  produced, dstLen);
    BlockHeader h = ReadBlockHeader(src + pos, srcLen - pos, pos);
    size_t c = h.compressedSize, u = h.uncompressedSize;
    size_t dataLeft = srcLen - pos - kBlockHeaderSize;
    // Keeps pos at or below srcLen for the next pass, on which the subtractions above depend.
    if (c > dataLeft)
      ThrowFormat("%s block at offset %zu declares c=%zu compressed bytes, only %zu remain in "
                  "the %zu-byte payload",
                  NameOf(h.algorithm), pos, c, dataLeft, srcLen);
    if (u == 0)
      ThrowFormat("%s block at offset %zu declares u=0 uncompressed bytes", NameOf(h.algorithm),
                  pos);
    // Decoders are given u as their output limit, so this is what keeps their writes inside dst.
    if (u > dstLen - produced)
      ThrowFormat("%s block at offset %zu declares u=%zu uncompressed bytes, exceeding the %zu "
                  "bytes left of the %zu-byte output",
                  NameOf(h.algorithm), pos, u, dstLen - produced, dstLen);
    const uint8_t* in = src + pos + kBlockHeaderSize;
    uint8_t* out = dst + produced;
    switch (h.algorithm) {
      case Algorithm::kZLIB: DecodeDeflate(true, in, c, out, u, pos); break;
      case Algorithm::kOldROOT: DecodeDeflate(false, in, c, out, u, pos); break;
      case Algorithm::kLZ4: DecodeLZ4(in, c, out, u, pos); break;
      case Algorithm::kZSTD: DecodeZSTD(in, c, out, u, pos); break;
      case Algorithm::kLZMA: DecodeXZ(in, c, out, u, pos); break;
      default: ThrowFormat("compression block at offset %zu: unsupported algorithm", pos);
    }
    produced += u;
    pos += kBlockHeaderSize + c;
  }
  if (pos != srcLen)
    ThrowFormat("compressed payload has %zu bytes left over at offset %zu after the blocks "
                "produced all %zu declared bytes",
                srcLen - pos, pos, dstLen);
}

size_t Zip(int setting, const uint8_t* src, size_t srcLen, std::vector<uint8_t>& out) {
  if (setting < 0) throw std::invalid_argument("negative compression setting");
  // A setting of 199 has level 99 and is compressed at 9.
  int level = std::min(LevelOf(setting), kMaxLevel);
  if (level == 0 || srcLen == 0) {
    out.clear();
    return 0;
  }
  Algorithm alg = WrittenAlgorithm(setting);
  uint8_t method = 0;
  const char* tag = nullptr;
  // WrittenAlgorithm returns only algorithms that have a row in kTags, so tag is set after this
  // loop.
  for (const TagInfo& t : kTags)
    if (t.algorithm == alg) {
      tag = t.tag;
      method = t.method;
      break;
    }

  // As ROOT does: each chunk's block must fit in the chunk's own size, and the whole result
  // must be smaller than the input, else the record is stored raw.
  out.resize(srcLen);
  size_t total = 0;
  for (size_t off = 0; off < srcLen; off += kMaxBlockSize) {
    size_t n = std::min(kMaxBlockSize, srcLen - off);
    // A header alone would use up such a chunk, and cap below would be 0 or wrap. An input of
    // 16777215 + 5 bytes has a 5-byte tail, so the whole record is stored raw.
    if (n <= kBlockHeaderSize) {
      out.clear();
      return 0;
    }
    // Blocks are packed without gaps. Each earlier block is no longer than its chunk, so total <=
    // off and this block ends by off + n, inside the srcLen bytes of out.
    uint8_t* block = out.data() + total;
    uint8_t* data = block + kBlockHeaderSize;
    size_t cap = n - kBlockHeaderSize;
    size_t c = 0;
    switch (alg) {
      case Algorithm::kLZMA: c = EncodeXZ(level, src + off, n, data, cap); break;
      case Algorithm::kLZ4: c = EncodeLZ4(level, src + off, n, data, cap); break;
      case Algorithm::kZSTD: c = EncodeZSTD(level, src + off, n, data, cap); break;
      default: c = EncodeZlib(level, src + off, n, data, cap); break;
    }
    // One chunk that does not fit discards the blocks already written; raw and compressed chunks
    // are not mixed.
    if (c == 0) {
      out.clear();
      return 0;
    }
    block[0] = uint8_t(tag[0]);
    block[1] = uint8_t(tag[1]);
    block[2] = method;
    Store24(block + 3, c);
    Store24(block + 6, n);
    total += kBlockHeaderSize + c;
  }
  // Equality is possible: a 100-byte input compressed to 91 bytes plus the 9-byte header saves
  // nothing and is stored raw.
  if (total >= srcLen) {
    out.clear();
    return 0;
  }
  out.resize(total);
  return total;
}

}  // namespace rootlite::zip
