// Collections of TObject pointers: TCollection, TSeqCollection, TList, THashList, TObjArray.
#ifndef ROOTLITE_TCOLLECTION_H
#define ROOTLITE_TCOLLECTION_H

#include <string>
#include <vector>

#include "TObject.h"

class TIter;

class TCollection : public TObject {
  RL_CLASS_DECL(TCollection)
 public:
  ~TCollection() override;
  const char* GetName() const override { return fName.c_str(); }
  void SetName(const char* name) { fName = name ? name : ""; }

  virtual void Add(TObject* obj) = 0;
  virtual TObject* Remove(TObject* obj) = 0;
  virtual void Clear(Option_t* option = "") = 0;
  // Deletes the objects made by `new` and empties the collection (others are only removed).
  virtual void Delete(Option_t* option = "") = 0;
  virtual Int_t GetSize() const = 0;
  virtual Int_t GetEntries() const { return GetSize(); }
  virtual TObject* At(Int_t idx) const = 0;
  virtual TObject* FindObject(const char* name) const;
  virtual TObject* FindObject(const TObject* obj) const;
  Bool_t Contains(const char* name) const { return FindObject(name) != nullptr; }
  Bool_t Contains(const TObject* obj) const { return FindObject(obj) != nullptr; }
  Bool_t IsEmpty() const { return GetSize() == 0; }
  // An owning collection deletes its objects when cleared or destroyed.
  Bool_t IsOwner() const { return fOwner; }
  virtual void SetOwner(Bool_t enable = kTRUE) { fOwner = enable; }
  void RecursiveRemove(TObject* obj) override { Remove(obj); }
  void ls(Option_t* option = "") const override;
  void Print(Option_t* option = "") const override;

 protected:
  std::string fName;
  bool fOwner = false;
};

class TSeqCollection : public TCollection {
  RL_CLASS_DECL(TSeqCollection)
 public:
  ~TSeqCollection() override;
  virtual TObject* First() const { return GetSize() ? At(0) : nullptr; }
  virtual TObject* Last() const { return GetSize() ? At(GetSize() - 1) : nullptr; }
  virtual Int_t IndexOf(const TObject* obj) const;
};

// Ordered list with one option string per entry (as streamed by ROOT).
class TList : public TSeqCollection {
  RL_CLASS_DECL(TList)
 public:
  TList() = default;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  ~TList() override;

  void Add(TObject* obj) override { AddLast(obj); }
  virtual void Add(TObject* obj, Option_t* opt) { AddLast(obj, opt); }
  virtual void AddFirst(TObject* obj);
  virtual void AddLast(TObject* obj, Option_t* opt = "");
  virtual void AddAfter(const TObject* after, TObject* obj);
  virtual void AddBefore(const TObject* before, TObject* obj);
  TObject* Remove(TObject* obj) override;
  void Clear(Option_t* option = "") override;
  void Delete(Option_t* option = "") override;
  Int_t GetSize() const override { return static_cast<Int_t>(fItems.size()); }
  TObject* At(Int_t idx) const override;
  const char* GetOption(Int_t idx) const;

  // Range-for over the objects.
  std::vector<TObject*>::const_iterator begin() const { return fItems.begin(); }
  std::vector<TObject*>::const_iterator end() const { return fItems.end(); }

  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;

 protected:
  std::vector<TObject*> fItems;
  std::vector<std::string> fOptions;
};

class THashList : public TList {
  RL_CLASS_DECL(THashList)
 public:
  ~THashList() override;
};

// Array of slots that may be null; index 0 is the first slot (fLowerBound 0).
class TObjArray : public TSeqCollection {
  RL_CLASS_DECL(TObjArray)
 public:
  explicit TObjArray(Int_t capacity = 16) { fSlots.reserve(capacity > 0 ? capacity : 0); }
  TObjArray(const TObjArray&) = delete;
  TObjArray& operator=(const TObjArray&) = delete;
  ~TObjArray() override;

  void Add(TObject* obj) override { AddLast(obj); }
  virtual void AddLast(TObject* obj) { fSlots.push_back(obj); }
  virtual void AddAt(TObject* obj, Int_t idx);
  TObject* Remove(TObject* obj) override;
  virtual TObject* RemoveAt(Int_t idx);
  void Clear(Option_t* option = "") override;
  void Delete(Option_t* option = "") override;
  // Number of slots up to the last non-empty one (ROOT's GetEntriesFast).
  Int_t GetEntriesFast() const { return static_cast<Int_t>(fSlots.size()); }
  Int_t GetSize() const override { return static_cast<Int_t>(fSlots.size()); }
  Int_t GetEntries() const override;
  Int_t GetLast() const { return static_cast<Int_t>(fSlots.size()) - 1; }
  TObject* At(Int_t idx) const override;
  TObject* UncheckedAt(Int_t idx) const { return fSlots[idx]; }
  TObject* operator[](Int_t idx) const { return At(idx); }
  // Makes room for n slots (new ones null).
  void Expand(Int_t n);
  // Removes the empty slots.
  void Compress();

  std::vector<TObject*>::const_iterator begin() const { return fSlots.begin(); }
  std::vector<TObject*>::const_iterator end() const { return fSlots.end(); }

  // Reading keeps references to objects owned elsewhere without owning them.
  void ReadStreamer(rootlite::RBuffer& b) override;
  void WriteStreamer(rootlite::WBuffer& b) const override;
  // Stops owning an object without removing it.
  void Disown(const TObject* obj);

 protected:
  std::vector<TObject*> fSlots;
  std::vector<const TObject*> fNotOwned;
};

// Iterates over a collection's non-null objects: TIter next(list); while (auto* o = next()) ...
class TIter {
 public:
  explicit TIter(const TCollection* col) : fCol(col) {}
  TObject* Next();
  TObject* operator()() { return Next(); }
  void Reset() { fIdx = 0; }

 private:
  const TCollection* fCol;
  Int_t fIdx = 0;
};

#endif
