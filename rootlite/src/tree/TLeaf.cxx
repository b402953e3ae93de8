#include "TLeaf.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "TBranch.h"
#include "TBranchElement.h"
#include "objects/ObjectIO.h"

namespace rootlite {
const char* DataTypeName(int code) {
  switch (code) {
    case kChar_t: return "Char_t";
    case kUChar_t: return "UChar_t";
    case kShort_t: return "Short_t";
    case kUShort_t: return "UShort_t";
    case kInt_t: return "Int_t";
    case kUInt_t: return "UInt_t";
    case kLong_t: return "Long_t";
    case kULong_t: return "ULong_t";
    case kFloat_t: return "Float_t";
    case kDouble_t: return "Double_t";
    case kDouble32_t: return "Double32_t";
    case kchar: return "char";
    case kBool_t: return "Bool_t";
    case kLong64_t: return "Long64_t";
    case kULong64_t: return "ULong64_t";
    case kFloat16_t: return "Float16_t";
    case kCharStar: return "char*";
    default: return "";
  }
}
}  // namespace rootlite

RL_CLASS_IMPL(TLeaf, TNamed, 2)
RL_CLASS_IMPL(TLeafB, TLeaf, 1)
RL_CLASS_IMPL(TLeafS, TLeaf, 1)
RL_CLASS_IMPL(TLeafI, TLeaf, 1)
RL_CLASS_IMPL(TLeafL, TLeaf, 1)
RL_CLASS_IMPL(TLeafF, TLeaf, 1)
RL_CLASS_IMPL(TLeafD, TLeaf, 1)
RL_CLASS_IMPL(TLeafO, TLeaf, 1)
RL_CLASS_IMPL(TLeafC, TLeaf, 1)
RL_CLASS_IMPL(TLeafElement, TLeaf, 1)

static rootlite::ClassRegistrar<TLeafB> gRegB("TLeafB");
static rootlite::ClassRegistrar<TLeafS> gRegS("TLeafS");
static rootlite::ClassRegistrar<TLeafI> gRegI("TLeafI");
static rootlite::ClassRegistrar<TLeafL> gRegL("TLeafL");
static rootlite::ClassRegistrar<TLeafF> gRegF("TLeafF");
static rootlite::ClassRegistrar<TLeafD> gRegD("TLeafD");
static rootlite::ClassRegistrar<TLeafO> gRegO("TLeafO");
static rootlite::ClassRegistrar<TLeafC> gRegC("TLeafC");
static rootlite::ClassRegistrar<TLeafElement> gRegE("TLeafElement");

const char* TLeafB::GetTypeName() const { return fIsUnsigned ? "UChar_t" : "Char_t"; }
const char* TLeafS::GetTypeName() const { return fIsUnsigned ? "UShort_t" : "Short_t"; }
const char* TLeafI::GetTypeName() const { return fIsUnsigned ? "UInt_t" : "Int_t"; }
const char* TLeafL::GetTypeName() const { return fIsUnsigned ? "ULong64_t" : "Long64_t"; }
const char* TLeafF::GetTypeName() const { return "Float_t"; }
const char* TLeafD::GetTypeName() const { return "Double_t"; }
const char* TLeafO::GetTypeName() const { return "Bool_t"; }

TLeaf::TLeaf() = default;

TLeaf::TLeaf(TBranch* parent, const char* name, const char*) : TNamed(name, name), fBranch(parent) {}

TLeaf::~TLeaf() = default;

Int_t TLeaf::CountValue() const { return 0; }

Int_t TLeaf::GetLen() const {
  if (!fLeafCount) return fLen;
  Int_t n = fLeafCount->CountValue();
  Int_t max = fLeafCount->GetMaximum();
  if (n < 0) n = 0;
  if (max > 0 && n > max) n = max;
  return n * fLen;
}

Double_t TLeaf::GetValue(Int_t) const { return 0; }
void TLeaf::PrintValue(Int_t) const {}

void TLeaf::SetAddress(void* add) {
  fSharedBuffer = false;
  if (add) {
    fAddress = add;
    // memory the user provides is trusted to hold the largest entry the file declares
    fCapacity = static_cast<Int_t>(std::min<int64_t>(DeclaredElements(), INT32_MAX));
  } else {
    EnsureCapacity(0);
    fAddress = fOwn.data();
  }
}

int64_t TLeaf::DeclaredElements() const {
  int64_t count = fLeafCount ? std::max(1, fLeafCount->GetMaximum()) : 1;
  return int64_t{std::max(fLen, 0)} * count;
}

void TLeaf::EnsureCapacity(Int_t n) {
  size_t elem = fLenType > 0 && fLenType <= 8 ? static_cast<size_t>(fLenType) : 8;
  // The declared maximum is reserved up front so that the buffer rarely moves; a damaged file may declare
  // any maximum, so beyond a bound the buffer grows with the entries actually read.
  constexpr int64_t kUpFront = int64_t{1} << 20;
  int64_t want = std::max<int64_t>({int64_t{n}, std::min(DeclaredElements(), kUpFront), int64_t{1}});
  size_t words = (static_cast<size_t>(want) * elem + 7) / 8 + 1;  // +1: room for a terminating NUL
  if (fOwn.size() < words) {
    bool wasOwn = fAddress == fOwn.data() || !fAddress;
    std::vector<uint64_t> grown(words, 0);
    if (!fOwn.empty()) std::memcpy(grown.data(), fOwn.data(), fOwn.size() * 8);
    fOwn.swap(grown);
    if (wasOwn) {
      fAddress = fOwn.data();
      fCapacity = static_cast<Int_t>((fOwn.size() - 1) * 8 / elem);
      // clones reading from this leaf follow it to the new buffer
      if (fBranch) fBranch->OwnBufferMoved();
    }
  } else if (!fAddress) {
    fAddress = fOwn.data();
  }
  if (fAddress == fOwn.data()) fCapacity = static_cast<Int_t>((fOwn.size() - 1) * 8 / elem);
}

void TLeaf::ReadLeafBase(rootlite::RBuffer& b, Int_t minLen) {
  auto h = b.ReadVersion("TLeaf");
  TNamed::ReadStreamer(b);
  fLen = b.ReadI32();
  fLenType = b.ReadI32();
  fOffset = b.ReadI32();
  fIsRange = b.ReadBool();
  fIsUnsigned = b.ReadBool();
  auto r = rootlite::ReadObjectAny(b);
  fOwnedCount.reset();
  if (r.object && r.isNew && b.Claim(r.object)) fOwnedCount.reset(r.object);
  fLeafCount = dynamic_cast<TLeaf*>(r.object);
  b.CheckByteCount(h, "TLeaf");
  if (fLen < minLen || fLen > (1 << 28)) rootlite::ThrowFormat("leaf %s declares %d elements per entry", GetName(), fLen);
  if (fLenType < 0 || fLenType > 16) rootlite::ThrowFormat("leaf %s declares %d bytes per element", GetName(), fLenType);
  // dimensions beyond the first, from the title "x[n][3][2]"
  fDims.clear();
  const std::string& t = fTitle;
  size_t p = t.find('[');
  bool first = true;
  while (p != std::string::npos) {
    size_t q = t.find(']', p);
    if (q == std::string::npos) break;
    std::string d = t.substr(p + 1, q - p - 1);
    if (!(first && fLeafCount)) {
      char* end = nullptr;
      long v = std::strtol(d.c_str(), &end, 10);
      if (end && *end == 0 && v > 0) fDims.push_back(static_cast<Int_t>(v));
    }
    first = false;
    p = t.find('[', q);
  }
}

void TLeaf::WriteLeafBase(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(2);
  TNamed::WriteStreamer(b);
  b.WriteI32(fLen);
  b.WriteI32(fLenType);
  b.WriteI32(fOffset);
  b.WriteBool(fIsRange);
  b.WriteBool(fIsUnsigned);
  rootlite::WriteObjectAny(b, fLeafCount);
  b.SetByteCount(c);
}

void TLeaf::ReadStreamer(rootlite::RBuffer& b) { ReadLeafBase(b); }
void TLeaf::WriteStreamer(rootlite::WBuffer& b) const { WriteLeafBase(b); }

namespace {
template <typename T>
void ReadMinMax(rootlite::RBuffer& b, T& mn, T& mx) {
  if constexpr (std::is_same_v<T, bool>) {
    mn = b.ReadBool();
    mx = b.ReadBool();
  } else {
    mn = b.Read<T>();
    mx = b.Read<T>();
  }
}
template <typename T>
void WriteMinMax(rootlite::WBuffer& b, T mn, T mx) {
  if constexpr (std::is_same_v<T, bool>) {
    b.WriteBool(mn);
    b.WriteBool(mx);
  } else {
    b.Write<T>(mn);
    b.Write<T>(mx);
  }
}
}  // namespace

template <typename T, char L, EDataType C>
void TLeafBasic<T, L, C>::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion(ClassName());
  ReadLeafBase(b);
  ReadMinMax<T>(b, fMinimum, fMaximum);
  b.CheckByteCount(h, ClassName());
}

template <typename T, char L, EDataType C>
void TLeafBasic<T, L, C>::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(1);
  WriteLeafBase(b);
  WriteMinMax<T>(b, fMinimum, fMaximum);
  b.SetByteCount(c);
}

template <typename T, char L, EDataType C>
Int_t TLeafBasic<T, L, C>::CountValue() const {
  if (!fAddress) return 0;
  if constexpr (std::is_same_v<T, bool>) {
    return *static_cast<const bool*>(fAddress) ? 1 : 0;
  } else {
    T v;
    std::memcpy(&v, fAddress, sizeof(T));
    if constexpr (std::is_floating_point_v<T>) {
      return static_cast<Int_t>(v);
    } else if (fIsUnsigned) {
      using U = std::make_unsigned_t<T>;
      U u = static_cast<U>(v);
      return u > static_cast<U>(0x7fffffff) ? 0x7fffffff : static_cast<Int_t>(u);
    }
    return static_cast<Int_t>(v);
  }
}

template <>
Int_t TLeafBasic<Float_t, 'F', kFloat_t>::CountValue() const {
  return fAddress ? static_cast<Int_t>(*static_cast<const Float_t*>(fAddress)) : 0;
}
template <>
Int_t TLeafBasic<Double_t, 'D', kDouble_t>::CountValue() const {
  return fAddress ? static_cast<Int_t>(*static_cast<const Double_t*>(fAddress)) : 0;
}

template <typename T, char L, EDataType C>
void TLeafBasic<T, L, C>::UpdateMaximum() {
  if (!fIsRange || !fAddress) return;
  T v;
  std::memcpy(&v, fAddress, sizeof(T));
  if (v > fMaximum) fMaximum = v;
}

template <typename T, char L, EDataType C>
Double_t TLeafBasic<T, L, C>::GetValue(Int_t i) const {
  if (!fAddress || i < 0 || i >= std::max(fCapacity, 1)) return 0;
  T v;
  std::memcpy(&v, static_cast<const char*>(fAddress) + static_cast<size_t>(i) * sizeof(T), sizeof(T));
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    if (fIsUnsigned) return static_cast<Double_t>(static_cast<std::make_unsigned_t<T>>(v));
  }
  return static_cast<Double_t>(v);
}

template <typename T, char L, EDataType C>
void TLeafBasic<T, L, C>::PrintValue(Int_t i) const {
  if (!fAddress) return;
  T v;
  std::memcpy(&v, static_cast<const char*>(fAddress) + static_cast<size_t>(i) * sizeof(T), sizeof(T));
  if constexpr (std::is_same_v<T, Float_t> || std::is_same_v<T, Double_t>) {
    std::printf("%g", static_cast<double>(v));
  } else if constexpr (std::is_same_v<T, Long64_t>) {
    if (fIsUnsigned)
      std::printf("%llu", static_cast<unsigned long long>(v));
    else
      std::printf("%lld", static_cast<long long>(v));
  } else if constexpr (std::is_same_v<T, Bool_t>) {
    std::printf("%d", v ? 1 : 0);
  } else {
    if (fIsUnsigned)
      std::printf("%u", static_cast<unsigned>(static_cast<std::make_unsigned_t<T>>(v)));
    else
      std::printf("%d", static_cast<int>(v));
  }
}

template class TLeafBasic<Char_t, 'B', kChar_t>;
template class TLeafBasic<Short_t, 'S', kShort_t>;
template class TLeafBasic<Int_t, 'I', kInt_t>;
template class TLeafBasic<Long64_t, 'L', kLong64_t>;
template class TLeafBasic<Float_t, 'F', kFloat_t>;
template class TLeafBasic<Double_t, 'D', kDouble_t>;
template class TLeafBasic<Bool_t, 'O', kBool_t>;
template class TLeafBasic<Int_t, 'C', kCharStar>;
template class TLeafBasic<Double_t, 'd', kDouble32_t>;
template class TLeafBasic<Float_t, 'f', kFloat16_t>;

void TLeafC::PrintValue(Int_t) const {
  if (fAddress) std::printf("%s", static_cast<const char*>(fAddress));
}

TLeafElement::TLeafElement(TBranch* parent, const char* name, Int_t id, Int_t type)
    : TLeaf(parent, name, ""), fID(id), fType(type) {
  fLenType = 4;
}

const char* TLeafElement::GetTypeName() const { return fBranch ? fBranch->GetClassName() : ""; }

Int_t TLeafElement::CountValue() const {
  auto* be = dynamic_cast<TBranchElement*>(fBranch);
  return be && (be->GetType() == 3 || be->GetType() == 4) ? be->GetNdata() : 0;
}

Int_t TLeafElement::GetMaximum() const {
  auto* be = dynamic_cast<TBranchElement*>(fBranch);
  return be && (be->GetType() == 3 || be->GetType() == 4) ? be->GetMaximum() : 0;
}

void TLeafElement::ReadStreamer(rootlite::RBuffer& b) {
  auto h = b.ReadVersion("TLeafElement");
  ReadLeafBase(b, -1);
  fID = b.ReadI32();
  fType = b.ReadI32();
  b.CheckByteCount(h, "TLeafElement");
}

void TLeafElement::WriteStreamer(rootlite::WBuffer& b) const {
  size_t c = b.WriteVersion(1);
  WriteLeafBase(b);
  b.WriteI32(fID);
  b.WriteI32(fType);
  b.SetByteCount(c);
}
