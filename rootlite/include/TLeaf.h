// TLeaf and its typed subclasses: one value (or array of values) of a branch entry.
//
// A leaf reads into, and writes from, the memory at its address: the address
// the user bound with SetBranchAddress, or the leaf's own buffer.
#ifndef ROOTLITE_TLEAF_H
#define ROOTLITE_TLEAF_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TNamed.h"

class TBranch;

// ROOT's EDataType codes, used by the typed SetBranchAddress and Branch forms.
enum EDataType {
  kChar_t = 1,
  kUChar_t = 11,
  kShort_t = 2,
  kUShort_t = 12,
  kInt_t = 3,
  kUInt_t = 13,
  kLong_t = 4,
  kULong_t = 14,
  kFloat_t = 5,
  kDouble_t = 8,
  kDouble32_t = 9,
  kchar = 10,
  kBool_t = 18,
  kLong64_t = 16,
  kULong64_t = 17,
  kFloat16_t = 19,
  kCharStar = 7,
  kOther_t = -1,
  kNoType_t = 0
};

namespace rootlite {
// ROOT's name of an EDataType code ("Double_t"), "" for codes without one.
const char* DataTypeName(int code);
}  // namespace rootlite

class TLeaf : public TNamed {
  RL_CLASS_DECL(TLeaf)
 public:
  TLeaf();
  TLeaf(TBranch* parent, const char* name, const char* type);
  ~TLeaf() override;

  TBranch* GetBranch() const { return fBranch; }
  void SetBranch(TBranch* b) { fBranch = b; }
  TLeaf* GetLeafCount() const { return fLeafCount; }
  void SetLeafCount(TLeaf* count) { fLeafCount = count; }
  // Elements in the current entry: the count leaf's value times the fixed part.
  virtual Int_t GetLen() const;
  // Elements per entry for fixed shapes (1 for scalars and variable arrays).
  Int_t GetLenStatic() const { return fLen; }
  virtual Int_t GetNdata() const { return GetLen(); }
  // Prints element i as TTree::Show does.
  virtual void PrintValue(Int_t i = 0) const;
  Int_t GetLenType() const { return fLenType; }
  Int_t GetOffset() const { return fOffset; }
  Bool_t IsRange() const { return fIsRange; }
  Bool_t IsUnsigned() const { return fIsUnsigned; }
  virtual const char* GetTypeName() const { return ""; }
  virtual EDataType GetDataType() const { return kOther_t; }
  // Largest value seen (count leaves) or stored.
  virtual Int_t GetMaximum() const { return 0; }
  virtual Double_t GetValue(Int_t i = 0) const;
  virtual void* GetValuePointer() const { return fAddress; }
  // Dimensions after the first of "x[n][3][2]" (for display); empty for scalars.
  const std::vector<Int_t>& GetDims() const { return fDims; }

  // rootlite internals
  void SetAddress(void* add);
  void* GetAddress() const { return fAddress; }
  bool UsesOwnBuffer() const { return fAddress == fOwn.data() && !fOwn.empty(); }
  // Makes sure the leaf has memory for `n` elements when it uses its own buffer.
  void EnsureCapacity(Int_t n);
  Int_t Capacity() const { return fCapacity; }
  // Memory of another leaf (a clone reading from its source): its capacity is known exactly.
  void ShareBuffer(void* add, Int_t capacity) {
    fAddress = add;
    fCapacity = capacity;
    fSharedBuffer = true;
  }
  bool UsesSharedBuffer() const { return fSharedBuffer && fAddress && !UsesOwnBuffer(); }
  void SetLen(Int_t len) { fLen = len; }
  void SetOffset(Int_t off) { fOffset = off; }
  void SetRange(Bool_t r) { fIsRange = r; }
  void SetUnsigned(Bool_t u) { fIsUnsigned = u; }
  void SetLenType(Int_t t) { fLenType = t; }
  void SetDims(std::vector<Int_t> d) { fDims = std::move(d); }
  // Largest count seen while filling (count leaves).
  virtual void UpdateMaximum() {}
  virtual Int_t CountValue() const;
  // Type letter of a leaf list ("I", "D", ...); 0 for element leaves.
  virtual char TypeLetter() const { return 0; }
  // Leaves whose values are stored packed (Double32_t, Float16_t): bytes per
  // stored value (0 for every other leaf), and the unpacking of `n` stored
  // values at `src` into the leaf's memory (which holds at least `n`).
  virtual size_t PackedSize() const { return 0; }
  virtual void UnpackValues(const uint8_t* src, size_t n) {}

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  // `minLen`: the smallest element count accepted (-1: unknown, as ROOT writes
  // for members streamed by a TStreamerLoop).
  void ReadLeafBase(rootlite::RBuffer& b, Int_t minLen = 0);
  void WriteLeafBase(rootlite::WBuffer& b) const;

  Int_t fLen = 1;
  Int_t fLenType = 0;
  Int_t fOffset = 0;
  Bool_t fIsRange = kFALSE;
  Bool_t fIsUnsigned = kFALSE;
  TLeaf* fLeafCount = nullptr;
  TBranch* fBranch = nullptr;
  void* fAddress = nullptr;
  std::vector<uint64_t> fOwn;  // own buffer (8-byte aligned)
  Int_t fCapacity = 0;         // elements that fit at fAddress
  bool fSharedBuffer = false;  // fAddress is another leaf's buffer of fCapacity elements
  std::vector<Int_t> fDims;

 private:
  int64_t DeclaredElements() const;  // fLen times the count leaf's maximum
  // The count leaf when this leaf's record held it first (a sub-branch's leaf counted by its
  // parent's): owned here, so that a tree whose reading stops before its owner claims it frees it.
  std::unique_ptr<TObject> fOwnedCount;
};

// Leaves of basic types; T is the C++ type, the letter as in a leaf list.
template <typename T, char Letter, EDataType Code>
class TLeafBasic : public TLeaf {
 public:
  TLeafBasic() { fLenType = sizeof(T); }
  TLeafBasic(TBranch* parent, const char* name, const char* type) : TLeaf(parent, name, type) {
    fLenType = sizeof(T);
  }
  EDataType GetDataType() const override { return Code; }
  char TypeLetter() const override { return Letter; }
  Int_t GetMaximum() const override { return static_cast<Int_t>(fMaximum); }
  T GetMinimumValue() const { return fMinimum; }
  T GetMaximumValue() const { return fMaximum; }
  void SetMaximumValue(T v) { fMaximum = v; }
  void SetMinimumValue(T v) { fMinimum = v; }
  void UpdateMaximum() override;
  Int_t CountValue() const override;
  Double_t GetValue(Int_t i = 0) const override;
  void PrintValue(Int_t i = 0) const override;
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  T fMinimum = 0;
  T fMaximum = 0;
};

#define RL_DECLARE_LEAF(Name, T, Letter, Code, TypeName)                \
  class Name : public TLeafBasic<T, Letter, Code> {                    \
    RL_CLASS_DECL(Name)                                                 \
   public:                                                              \
    using TLeafBasic::TLeafBasic;                                       \
    const char* GetTypeName() const override;                           \
  };

RL_DECLARE_LEAF(TLeafB, Char_t, 'B', kChar_t, "Char_t")
RL_DECLARE_LEAF(TLeafS, Short_t, 'S', kShort_t, "Short_t")
RL_DECLARE_LEAF(TLeafI, Int_t, 'I', kInt_t, "Int_t")
RL_DECLARE_LEAF(TLeafL, Long64_t, 'L', kLong64_t, "Long64_t")
RL_DECLARE_LEAF(TLeafF, Float_t, 'F', kFloat_t, "Float_t")
RL_DECLARE_LEAF(TLeafD, Double_t, 'D', kDouble_t, "Double_t")
RL_DECLARE_LEAF(TLeafO, Bool_t, 'O', kBool_t, "Bool_t")
#undef RL_DECLARE_LEAF

// C string leaf ("name/C"): one length-prefixed string per entry.
class TLeafC : public TLeafBasic<Int_t, 'C', kCharStar> {
  RL_CLASS_DECL(TLeafC)
 public:
  using TLeafBasic::TLeafBasic;
  const char* GetTypeName() const override { return "Char_t"; }
  EDataType GetDataType() const override { return kChar_t; }
  Int_t GetLen() const override { return fLen; }
  Double_t GetValue(Int_t) const override { return 0; }
  void PrintValue(Int_t i = 0) const override;
  const char* GetValueString() const { return static_cast<const char*>(fAddress); }
};

// Leaf of a TBranchElement.
class TLeafElement : public TLeaf {
  RL_CLASS_DECL(TLeafElement)
 public:
  TLeafElement() = default;
  TLeafElement(TBranch* parent, const char* name, Int_t id, Int_t type);
  const char* GetTypeName() const override;
  // The element count of a split collection's branch (0 for other branches).
  Int_t CountValue() const override;
  Int_t GetMaximum() const override;
  Int_t GetID() const { return fID; }
  Int_t GetType() const { return fType; }
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 private:
  Int_t fID = -1;
  Int_t fType = -1;
};

#endif
