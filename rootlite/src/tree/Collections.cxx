#include "tree/Collections.h"

#include <vector>

namespace rootlite {

namespace {

template <typename T>
class VectorHandler : public CollectionHandler {
 public:
  explicit VectorHandler(std::string name) : name_(std::move(name)) {}
  const std::string& ClassName() const override { return name_; }
  void* New() const override { return new std::vector<T>(); }
  void Delete(void* obj) const override { delete static_cast<std::vector<T>*>(obj); }
  void Clear(void* obj) const override { static_cast<std::vector<T>*>(obj)->clear(); }
  void Read(RBuffer& b, void* obj) const override {
    auto* v = static_cast<std::vector<T>*>(obj);
    auto h = b.ReadVersion(name_.c_str());
    if (h.version & kStreamedMemberWise) ThrowFormat("%s stored member-wise is not supported", name_.c_str());
    ReadElement(b, v);
    b.CheckByteCount(h, name_.c_str());
  }
  void ReadElement(RBuffer& b, void* obj) const override {
    auto* v = static_cast<std::vector<T>*>(obj);
    int32_t n = b.ReadI32();
    if (n < 0 || static_cast<size_t>(n) > b.remaining() / sizeof(T))
      ThrowFormat("%s declares %d elements, more than its %zu bytes hold", name_.c_str(), n, b.remaining());
    v->resize(static_cast<size_t>(n));
    b.ReadArray(v->data(), static_cast<size_t>(n));
  }
  size_t Size() const override { return sizeof(std::vector<T>); }
  void Write(WBuffer& b, const void* obj) const override {
    auto* v = static_cast<const std::vector<T>*>(obj);
    size_t c = b.WriteVersion(9);
    b.WriteI32(static_cast<int32_t>(v->size()));
    b.WriteArray(v->data(), v->size());
    b.SetByteCount(c);
  }

 private:
  std::string name_;
};

class BoolVectorHandler : public CollectionHandler {
 public:
  const std::string& ClassName() const override { return name_; }
  void* New() const override { return new std::vector<bool>(); }
  void Delete(void* obj) const override { delete static_cast<std::vector<bool>*>(obj); }
  void Clear(void* obj) const override { static_cast<std::vector<bool>*>(obj)->clear(); }
  void Read(RBuffer& b, void* obj) const override {
    auto* v = static_cast<std::vector<bool>*>(obj);
    auto h = b.ReadVersion("vector<bool>");
    ReadElement(b, v);
    b.CheckByteCount(h, "vector<bool>");
  }
  void ReadElement(RBuffer& b, void* obj) const override {
    auto* v = static_cast<std::vector<bool>*>(obj);
    int32_t n = b.ReadI32();
    if (n < 0 || static_cast<size_t>(n) > b.remaining()) ThrowFormat("vector<bool> declares %d elements", n);
    v->resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) (*v)[i] = b.ReadBool();
  }
  size_t Size() const override { return sizeof(std::vector<bool>); }
  void Write(WBuffer& b, const void* obj) const override {
    auto* v = static_cast<const std::vector<bool>*>(obj);
    size_t c = b.WriteVersion(9);
    b.WriteI32(static_cast<int32_t>(v->size()));
    for (bool x : *v) b.WriteBool(x);
    b.SetByteCount(c);
  }

 private:
  std::string name_ = "vector<bool>";
};

class StringHandler : public CollectionHandler {
 public:
  const std::string& ClassName() const override { return name_; }
  void* New() const override { return new std::string(); }
  void Delete(void* obj) const override { delete static_cast<std::string*>(obj); }
  void Clear(void* obj) const override { static_cast<std::string*>(obj)->clear(); }
  void Read(RBuffer& b, void* obj) const override { *static_cast<std::string*>(obj) = b.ReadTString(); }
  void ReadElement(RBuffer& b, void* obj) const override { Read(b, obj); }
  size_t Size() const override { return sizeof(std::string); }
  void Write(WBuffer& b, const void* obj) const override { b.WriteTString(*static_cast<const std::string*>(obj)); }

 private:
  std::string name_ = "string";
};

}  // namespace

std::string NormalizeClassName(const std::string& in) {
  // collapse blanks, keep "> >"
  std::string s;
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == ' ') {
      bool keep = !s.empty() && i + 1 < in.size() && std::isalnum(static_cast<unsigned char>(s.back())) &&
                  std::isalnum(static_cast<unsigned char>(in[i + 1]));
      if (keep) s += ' ';
      continue;
    }
    if (c == '>' && !s.empty() && s.back() == '>') s += ' ';
    s += c;
  }
  if (s.rfind("std::", 0) == 0) s = s.substr(5);
  size_t p;
  while ((p = s.find("std::")) != std::string::npos) s.erase(p, 5);
  return s;
}

std::shared_ptr<CollectionHandler> MakeCollectionHandler(const std::string& className) {
  std::string n = NormalizeClassName(className);
  if (n == "string") return std::make_shared<StringHandler>();
  if (n == "vector<double>" || n == "vector<Double_t>") return std::make_shared<VectorHandler<double>>(n);
  if (n == "vector<float>" || n == "vector<Float_t>") return std::make_shared<VectorHandler<float>>(n);
  if (n == "vector<int>" || n == "vector<Int_t>") return std::make_shared<VectorHandler<int>>(n);
  if (n == "vector<unsigned int>" || n == "vector<UInt_t>") return std::make_shared<VectorHandler<unsigned>>(n);
  if (n == "vector<short>" || n == "vector<Short_t>") return std::make_shared<VectorHandler<short>>(n);
  if (n == "vector<unsigned short>" || n == "vector<UShort_t>")
    return std::make_shared<VectorHandler<unsigned short>>(n);
  if (n == "vector<char>" || n == "vector<Char_t>") return std::make_shared<VectorHandler<char>>(n);
  if (n == "vector<unsigned char>" || n == "vector<UChar_t>")
    return std::make_shared<VectorHandler<unsigned char>>(n);
  if (n == "vector<long>" || n == "vector<Long_t>") return std::make_shared<VectorHandler<long>>(n);
  if (n == "vector<unsigned long>" || n == "vector<ULong_t>")
    return std::make_shared<VectorHandler<unsigned long>>(n);
  if (n == "vector<Long64_t>" || n == "vector<long long>") return std::make_shared<VectorHandler<long long>>(n);
  if (n == "vector<ULong64_t>" || n == "vector<unsigned long long>")
    return std::make_shared<VectorHandler<unsigned long long>>(n);
  if (n == "vector<bool>" || n == "vector<Bool_t>") return std::make_shared<BoolVectorHandler>();
  return nullptr;
}

}  // namespace rootlite
