// TBranchElement: a branch holding an object or STL container, or one member
// of a split object.
//
// Interpreted: std::vector of numeric types (bound by the address of a
// pointer, or owned by the branch), std::string, and members of basic types
// of split objects. Every other content is kept as the entry's bytes, which is
// enough to copy it into a clone unchanged.
#ifndef ROOTLITE_TBRANCHELEMENT_H
#define ROOTLITE_TBRANCHELEMENT_H

#include <memory>
#include <string>

#include "TBranch.h"

namespace rootlite {
class CollectionHandler;
struct StreamerElement;
}

class TBranchElement : public TBranch {
  RL_CLASS_DECL(TBranchElement)
 public:
  TBranchElement();
  // A branch for an object of class `classname` at `*addobj` (a std::vector of a
  // numeric type). When *addobj is null the branch allocates the object and
  // stores its address there.
  TBranchElement(TTree* tree, const char* name, const char* classname, void** addobj, Int_t basketsize = 32000,
                 Int_t splitlevel = 99, Int_t compress = -1);
  ~TBranchElement() override;

  const char* GetClassName() const override { return fClassName.c_str(); }
  const char* GetParentName() const { return fParentName.c_str(); }
  const char* GetClonesName() const { return fClonesName.c_str(); }
  UInt_t GetCheckSum() const { return fCheckSum; }
  Int_t GetClassVersion() const { return fClassVersion; }
  Int_t GetID() const { return fID; }
  Int_t GetType() const { return fType; }
  Int_t GetStreamerType() const { return fStreamerType; }
  Int_t GetMaximum() const { return fMaximum; }
  TBranchElement* GetBranchCount() const { return fBranchCount; }
  // For a member of a split collection: the collection's branch (the recorded
  // count branch, else the nearest enclosing branch of type 3 or 4; null if none).
  TBranchElement* GetCollectionBranch() const;
  TBranchElement* GetBranchCount2() const { return fBranchCount2; }
  void SetBranchCount(TBranchElement* count, TBranchElement* count2) {
    fBranchCount = count;
    fBranchCount2 = count2;
  }
  // For a member of a split object: its type name from the class description.
  const char* GetTypeName() const;
  void SetMakeClass(Bool_t decomposeObj = kTRUE) override { fMakeClass = decomposeObj; }
  Bool_t GetMakeClass() const { return fMakeClass; }

  // The object the branch reads into or writes from (e.g. a std::vector<double>).
  void* GetObject() const { return fObject; }
  // The address of a pointer to the object (null pointer: the branch allocates it).
  void SetAddress(void* add) override;
  // The object itself.
  void SetObject(void* obj);
  void ResetAddress() override;

  Int_t GetEntry(Long64_t entry = 0, Int_t getall = 0) override;
  // Elements of the split collection in the entry last read: for the branch of
  // a split TClonesArray or STL collection (type 3 or 4) and for its members
  // (type 31 or 41).
  Int_t GetNdata() const { return fNdata; }
  // Prints the entry last read as TTree::Show shows this branch (decomposed
  // reading: only when an address is bound).
  void PrintValue(Int_t lenmax) const;

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

  TBranch* CloneStructure(TTree* tree, TBranch* parent) override;
  void ShareMemoryWith(TBranch* source) override;
  void DetachMemory() override;
  rootlite::BranchType ExpectedType() const override;
  // Works out how entries are interpreted (after reading or creating).
  void InitInterpretation();

 protected:
  bool DecodeEntry(const rootlite::EntryBytes& e) override;
  void EncodeEntry(rootlite::WBuffer& b) override;

  std::string fClassName;
  std::string fParentName;
  std::string fClonesName;
  UInt_t fCheckSum = 0;
  Int_t fClassVersion = 0;
  Int_t fID = -1;
  Int_t fType = 0;
  Int_t fStreamerType = -1;
  Int_t fMaximum = 0;
  TBranchElement* fBranchCount = nullptr;
  TBranchElement* fBranchCount2 = nullptr;
  Short_t fStreamVersion = 9;  // TBranchElement version read
  Int_t fNdata = 0;            // elements of the split collection in the entry last read
  Long64_t fEntryToRead = -1;  // the entry being read (members look up their element count for it)

  bool fMakeClass = false;
  void* fObject = nullptr;     // the object in use
  void** fPointerAddress = nullptr;  // user's pointer variable, when bound by its address
  std::shared_ptr<rootlite::CollectionHandler> fHandler;  // interpretation of the object
  void* fOwnObject = nullptr;  // allocated by the branch
  // Count branches first met in this branch's record (forward references): owned
  // here unless a branch list claimed them first, as TLeaf does with its count.
  std::unique_ptr<TObject> fOwnedCount;
  std::unique_ptr<TObject> fOwnedCount2;
  // Members of split collections holding strings or vectors, bound to an array of such objects.
  std::shared_ptr<rootlite::CollectionHandler> fElementHandler;

 private:
  // This member's entry in its class description (null for whole objects, or when the file lacks it).
  const rootlite::StreamerElement* Element() const;
  // The element count of the collection for the entry being read.
  Int_t CollectionCount();
  bool DecodeCollectionMember(const rootlite::EntryBytes& e);
  bool UnpackReals(const rootlite::EntryBytes& e, int base, long long count);
};

#endif
