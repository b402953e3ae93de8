// BasketReadAhead: the baskets of one branch that implicit MT decompresses ahead
// of the entry loop, as ROOT's TTreeCacheUnzip does.
//
// The branch's thread reads each basket's record (checks and file reads, in the
// order they come); the pool decompresses and parses it. At most window_
// baskets, and kMaxBytes of their buffers, are held ahead of the basket in use
// (always at least one). A basket is taken once: whatever its read raised is
// raised again, unchanged, to the entry that needs it, so that a damaged basket
// is reported there as serial reading reports it.
#ifndef ROOTLITE_TREE_BASKETREADAHEAD_H
#define ROOTLITE_TREE_BASKETREADAHEAD_H

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ThreadPool.h"
#include "tree/Baskets.h"

namespace rootlite {

// Where a basket lies and which entries it holds.
struct BasketPlace {
  int64_t seek = 0;
  int32_t nbytes = 0;
  int64_t first = 0, end = 0;
};

class BasketReadAhead {
 public:
  using Place = BasketPlace;

  BasketReadAhead(std::shared_ptr<ThreadPool> pool, std::string branchName);
  BasketReadAhead(const BasketReadAhead&) = delete;
  BasketReadAhead& operator=(const BasketReadAhead&) = delete;
  ~BasketReadAhead();

  const ThreadPool* Pool() const { return pool_.get(); }
  static constexpr size_t kMaxBytes = 16 << 20;

  // When basket `index` was read ahead: moves it into `into` (whose old buffers are
  // kept for reuse) and returns true, or rethrows what its read raised.
  bool Take(int index, BasketCache& into);
  // Reads ahead the baskets after `index` (up to `count` baskets exist), skipping
  // those `skip` names (in memory already, or known damaged).
  void Schedule(FileImpl& file, int index, int count, const std::function<Place(int)>& place,
                const std::function<bool(int)>& skip);
  // Reads basket `index` itself now, for the pool to decompress while other branches
  // are read (implicit MT across branches), unless it is held already or over the memory
  // budget. Taken as any basket read ahead.
  void Prefetch(FileImpl& file, int index, const Place& p);
  // Drops every basket held ahead.
  void Clear();

 private:
  struct Slot final : ThreadPool::Task {
    int index = -1;
    const std::string* name = nullptr;
    int64_t first = 0, end = 0;
    StoredBasket stored;
    BasketCache cache;
    std::exception_ptr error;
    bool submitted = false;
    // the buffers' size when it was scheduled (the pool may be growing them since)
    size_t bytes = 0;
    void Run() override;
    size_t Bytes() const { return cache.bytes.capacity() + stored.stored.capacity(); }
  };
  void Drop(std::unique_ptr<Slot> s);
  bool Holds(int index) const;
  size_t HeldBytes() const;
  // Reads basket i at p and hands it to the pool (or keeps what the read raised), in basket order.
  void Add(FileImpl& file, int i, const Place& p, size_t& bytes);

  std::shared_ptr<ThreadPool> pool_;
  std::string name_;
  size_t window_;  // baskets held ahead at most
  std::vector<std::unique_ptr<Slot>> ahead_;  // in basket order
  std::vector<std::unique_ptr<Slot>> spare_;
};

}  // namespace rootlite

#endif
