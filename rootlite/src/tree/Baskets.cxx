#include "tree/Baskets.h"

#include <cstring>

#include "TTree.h"

namespace rootlite {

namespace {

// The TBasket fields that end a basket's key header (kBasketFieldsSize bytes).
struct BasketFields {
  int16_t version = 0;
  int32_t bufferSize = 0;
  int32_t nevbufsize = 0;  // fixed entry size (its sign does not matter here)
  int32_t nevbuf = 0;      // entries
  int32_t last = 0;        // end of the entry data
  uint8_t flag = 0;
};

BasketFields ReadBasketFields(RBuffer& b) {
  BasketFields f;
  f.version = b.ReadI16();
  f.bufferSize = b.ReadI32();
  f.nevbufsize = b.ReadI32();
  // a negative size announces a byte of I/O feature bits (written by uproot, and ROOT 6.12+)
  if (f.nevbufsize < 0) {
    f.nevbufsize = -f.nevbufsize;
    b.ReadU8();
  }
  f.nevbuf = b.ReadI32();
  f.last = b.ReadI32();
  f.flag = b.ReadU8();
  return f;
}

// What the flag of a basket streamed inside its branch record says follows its fields.
bool HasOffsetArray(uint8_t flag) { return flag % 10 != 2; }
bool HasDisplacements(uint8_t flag) { return flag > 40; }
bool HasEntryData(uint8_t flag) { return flag == 1 || flag > 10; }

// Checks that the nevbuf entries of a basket lie inside [keylen, last]: its offsets
// (`last` appended) ascend within it, or nevbuf entries of nevbufsize bytes fit in it.
// `branchName` is null for a basket embedded in its branch record. A basket record whose entries
// do not fit without offsets is marked unsized.
void CheckEntryLayout(BasketCache& c, int32_t nevbuf, const char* branchName) {
  c.unsized = false;
  const char* what = branchName ? "basket of branch " : "embedded basket";
  const char* name = branchName ? branchName : "";
  if (c.hasOffsets) {
    int32_t prev = c.keylen;
    for (int32_t i = 0; i < nevbuf; ++i) {
      int32_t o = c.offsets[i];
      if (o < prev || o > c.last)
        ThrowFormat("%s%s: entry %d starts at byte %d, outside [%d, %d]", what, name, i, o, prev, c.last);
      prev = o;
    }
  } else if (nevbuf > 0) {
    int64_t need = static_cast<int64_t>(nevbuf) * c.nevbufsize;
    if ((c.nevbufsize <= 0 || c.keylen + need > c.last) && branchName)
      c.unsized = true;
    else if (c.nevbufsize <= 0 || c.keylen + need > c.last)
      ThrowFormat("%s%s: %d entries of %d bytes do not fit in %d bytes", what, name, nevbuf, c.nevbufsize,
                  c.last - c.keylen);
  }
}

// Parses the TBasket fields and the offset table of a basket buffer whose
// first fKeyLen bytes are the key header area.
void ParseBasket(BasketCache& c, size_t fieldsPos, const char* branchName) {
  RBuffer b(c.bytes.data(), c.bytes.size());
  b.SetPos(fieldsPos);
  BasketFields f = ReadBasketFields(b);
  if (f.nevbuf < 0 || f.last < c.keylen || static_cast<size_t>(f.last) > c.bytes.size())
    ThrowFormat("basket of branch %s declares %d entries ending at byte %d of a %zu-byte record (header %d bytes)",
                branchName, f.nevbuf, f.last, c.bytes.size(), c.keylen);
  c.last = f.last;
  c.nevbufsize = f.nevbufsize;
  c.offsets.clear();
  // the offset table follows the entry data
  c.hasOffsets = static_cast<size_t>(f.last) + 4 <= c.bytes.size() && f.nevbuf > 0;
  if (c.hasOffsets) {
    b.SetPos(static_cast<size_t>(f.last));
    int32_t n = b.ReadI32();
    if (n < f.nevbuf || static_cast<size_t>(n) > b.remaining() / 4)
      ThrowFormat("basket of branch %s has an offset table of %d entries for %d entries", branchName, n, f.nevbuf);
    c.offsets.resize(static_cast<size_t>(f.nevbuf) + 1);
    b.ReadArray(c.offsets.data(), static_cast<size_t>(f.nevbuf));
    c.offsets[f.nevbuf] = f.last;
  }
  CheckEntryLayout(c, f.nevbuf, branchName);
  c.end = c.first + f.nevbuf;
}
}  // namespace

KeyHeader BasketKeyHeader(const char* branchName, const char* treeName, int64_t seekPdir, int16_t cycle) {
  return MakeKeyHeader(kKeyVersionBig, "TBasket", branchName, treeName, seekPdir, cycle, kBasketFieldsSize);
}

void LoadBasketRecord(FileImpl& file, int64_t seek, int32_t nbytes, int64_t first, int64_t end,
                      const char* branchName, BasketCache& cache) {
  StoredBasket s;
  ReadStoredBasket(file, seek, nbytes, branchName, s, cache);
  DecodeStoredBasket(s, first, end, branchName, cache);
}

void ReadStoredBasket(FileImpl& file, int64_t seek, int32_t nbytes, const char* branchName, StoredBasket& s,
                      BasketCache& cache) {
  cache.index = kNoBasket;
  if (seek <= 0 || nbytes <= 0)
    ThrowFormat("basket of branch %s at offset %lld (%d bytes) lies outside the file", branchName,
                static_cast<long long>(seek), nbytes);
  // one read: the branch knows the record's size
  s.compressed = file.ReadWholeRecord(seek, nbytes, s.header, s.stored);
  // the cache is sized here, on the reading thread (the read-ahead measures it); decoding
  // (on the pool) only fills it
  const KeyHeader& h = s.header;
  if (s.compressed) {
    const size_t keylen = static_cast<size_t>(h.fKeyLen);
    cache.bytes.resize(keylen + static_cast<size_t>(h.fObjLen));
    std::memcpy(cache.bytes.data(), s.stored.data(), keylen);
  } else {
    cache.bytes.assign(s.stored.begin(), s.stored.end());
  }
}

void DecodeStoredBasket(const StoredBasket& s, int64_t first, int64_t end, const char* branchName,
                        BasketCache& cache) {
  const KeyHeader& h = s.header;
  int64_t seek = h.fSeekKey;
  cache.index = kNoBasket;
  if (s.compressed) {
    const size_t keylen = static_cast<size_t>(h.fKeyLen);
    FileImpl::UnzipRecord(h, s.stored.data() + keylen, s.stored.size() - keylen, cache.bytes);
  }
  if (h.fClassName != "TBasket")
    ThrowFormat("record at offset %lld is a %s, not a basket of branch %s", static_cast<long long>(seek),
                h.fClassName.c_str(), branchName);
  cache.keylen = h.fKeyLen;
  cache.first = first;
  size_t fieldsPos = static_cast<size_t>(h.StringsEnd());
  if (fieldsPos + kBasketFieldsSize > static_cast<size_t>(h.fKeyLen))
    ThrowFormat("basket of branch %s at offset %lld has a %d-byte header, too short for its fields", branchName,
                static_cast<long long>(seek), h.fKeyLen);
  ParseBasket(cache, fieldsPos, branchName);
  if (cache.end != end)
    ThrowFormat("basket of branch %s at offset %lld holds %lld entries, but the branch expects %lld", branchName,
                static_cast<long long>(seek), static_cast<long long>(cache.end - first),
                static_cast<long long>(end - first));
}

void EntryInBasket(const BasketCache& c, int64_t entry, EntryBytes& out, const char* branchName) {
  int64_t i = entry - c.first;
  size_t start, stop;
  if (c.hasOffsets) {
    start = static_cast<size_t>(c.offsets[i]);
    stop = static_cast<size_t>(c.offsets[i + 1]);
  } else {
    start = static_cast<size_t>(c.keylen) + static_cast<size_t>(i) * static_cast<size_t>(c.nevbufsize);
    stop = start + static_cast<size_t>(c.nevbufsize);
  }
  if (stop > static_cast<size_t>(c.last) || start > stop)
    ThrowFormat("branch %s: entry %lld lies outside its basket", branchName, static_cast<long long>(entry));
  out.data = c.bytes.data() + start;
  out.size = stop - start;
  out.basket = c.bytes.data();
  out.basketSize = c.bytes.size();
  out.offset = start;
  out.firstInBasket = i == 0;
}

bool ReadEmbeddedBasketBody(RBuffer& b, size_t end, BasketCache& c) {
  // the key part, as TKey streams it
  b.ReadI32();  // fNbytes
  int16_t kv = b.ReadI16();
  b.ReadI32();  // fObjLen
  b.ReadU32();
  int16_t keylen = b.ReadI16();
  b.ReadI16();
  if (kv > 1000) {
    b.ReadI64();
    b.ReadI64();
  } else {
    b.ReadI32();
    b.ReadI32();
  }
  b.ReadTStringView();
  b.ReadTStringView();
  b.ReadTStringView();
  BasketFields f = ReadBasketFields(b);
  int32_t nevbuf = f.nevbuf, last = f.last;
  if (nevbuf <= 0 || keylen < 0 || last < keylen) return false;
  std::vector<int32_t> offsets;
  if (HasOffsetArray(f.flag)) {
    int32_t n = b.ReadI32();
    if (n < 0 || static_cast<size_t>(n) > b.remaining() / 4) ThrowFormat("embedded basket declares %d offsets", n);
    offsets.resize(static_cast<size_t>(n));
    b.ReadArray(offsets.data(), offsets.size());
    if (HasDisplacements(f.flag)) {
      int32_t nd = b.ReadI32();
      if (nd < 0 || static_cast<size_t>(nd) > b.remaining() / 4) ThrowFormat("embedded basket declares %d displacements", nd);
      b.Skip(static_cast<size_t>(nd) * 4);
    }
  }
  if (!HasEntryData(f.flag)) return false;
  if (static_cast<size_t>(last) > end - b.pos()) ThrowFormat("embedded basket of %d bytes overruns its record", last);
  c.bytes.assign(b.Here(), b.Here() + last);
  b.Skip(static_cast<size_t>(last));
  c.keylen = keylen;
  c.last = last;
  c.nevbufsize = f.nevbufsize;
  c.hasOffsets = !offsets.empty();
  c.first = 0;
  c.end = nevbuf;
  if (c.hasOffsets) {
    if (offsets.size() < static_cast<size_t>(nevbuf)) ThrowFormat("embedded basket has %zu offsets for %d entries", offsets.size(), nevbuf);
    c.offsets.assign(offsets.begin(), offsets.begin() + nevbuf);
    c.offsets.push_back(last);
  }
  CheckEntryLayout(c, nevbuf, nullptr);
  return true;
}

bool PrepareBasketRecord(const TTree& tree, const TBranch& branch, WBuffer& buf, const std::vector<int32_t>& offsets,
                         int32_t nev, int32_t cycle, KeyHeader& h) {
  h = BasketKeyHeader(branch.GetName(), tree.GetName(), tree.GetSeekDir(), static_cast<int16_t>(cycle));
  int32_t keylen = h.fKeyLen;
  if (buf.pos() < static_cast<size_t>(keylen)) {
    ::Error("TBranch::WriteBasket", "branch %s: the basket buffer is shorter than its key header", branch.GetName());
    return false;
  }
  int32_t last = static_cast<int32_t>(buf.pos());
  int32_t dataBytes = last - keylen;
  bool variable = branch.GetEntryOffsetLen() > 0;
  if (variable) {
    buf.WriteI32(nev + 1);
    buf.WriteArray(offsets.data(), offsets.size());
    buf.WriteI32(0);
  }
  int32_t nevbufsize = variable ? branch.GetEntryOffsetLen() : (nev > 0 ? dataBytes / nev : 0);
  int32_t bufferSize = std::max<int32_t>(branch.GetBasketSize(), static_cast<int32_t>(buf.pos()));
  WBuffer fields;
  fields.WriteI16(2);
  fields.WriteI32(bufferSize);
  fields.WriteI32(nevbufsize);
  fields.WriteI32(nev);
  fields.WriteI32(last);
  fields.WriteU8(0);
  h.fExtra = fields.bytes();
  h.fKeyLen = static_cast<int16_t>(keylen);
  return true;
}

std::optional<WrittenBasket> WriteBasketRecord(FileImpl& file, const TTree& tree, const TBranch& branch, WBuffer& buf,
                                               const std::vector<int32_t>& offsets, int32_t nev, int32_t cycle) {
  KeyHeader h;
  if (!PrepareBasketRecord(tree, branch, buf, offsets, nev, cycle, h)) return std::nullopt;
  int32_t n = file.WriteRecord(h, buf, branch.GetCompressionSettings());
  if (n <= 0) return std::nullopt;
  WrittenBasket w;
  w.nbytes = n;
  w.objlen = h.fObjLen;
  w.keylen = h.fKeyLen;
  w.seek = h.fSeekKey;
  return w;
}

}  // namespace rootlite
