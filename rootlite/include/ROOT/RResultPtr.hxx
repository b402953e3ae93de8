// ROOT::RDF::RResultPtr<T>: the lazy result of an RDataFrame action. The event loop
// runs, for every action booked until then, when a result not yet ready is first read.
#ifndef ROOT_RRESULTPTR
#define ROOT_RRESULTPTR

#include <memory>
#include <stdexcept>

#include "ROOT/RDF/RLoopManager.hxx"

namespace ROOT {
namespace RDF {

template <typename T>
class RResultPtr {
 public:
  using Value_t = T;
  RResultPtr() = default;
  // rootlite internals: the result object, its ready flag, and the loop that fills it.
  RResultPtr(std::shared_ptr<T> obj, std::shared_ptr<bool> ready,
             std::shared_ptr<ROOT::Detail::RDF::RLoopManager> lm)
      : fLoopManager(std::move(lm)), fReady(std::move(ready)), fObjPtr(std::move(obj)) {}

  // The result, the loop run first if needed.
  T* GetPtr() {
    TriggerRun();
    return fObjPtr.get();
  }
  T& GetValue() {
    if (!fObjPtr) throw std::runtime_error("Trying to access the contents of a null RResultPtr.");
    TriggerRun();
    return *fObjPtr;
  }
  T& operator*() { return GetValue(); }
  T* operator->() {
    if (!fObjPtr) throw std::runtime_error("Trying to access the contents of a null RResultPtr.");
    return GetPtr();
  }
  explicit operator bool() const { return bool(fObjPtr); }
  // Whether the loop that fills it has run.
  bool IsReady() const { return fReady && *fReady; }
  // The result as a shared pointer (the loop run first).
  std::shared_ptr<T> GetSharedPtr() {
    TriggerRun();
    return fObjPtr;
  }

  // Iteration over a collection result (Take).
  auto begin() { return GetValue().begin(); }
  auto end() { return GetValue().end(); }

 private:
  void TriggerRun() {
    if (fReady && !*fReady && fLoopManager) fLoopManager->Run();
  }
  std::shared_ptr<ROOT::Detail::RDF::RLoopManager> fLoopManager;
  std::shared_ptr<bool> fReady;
  std::shared_ptr<T> fObjPtr;
};

}  // namespace RDF
}  // namespace ROOT

#endif
