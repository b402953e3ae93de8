#include "tree/BasketReadAhead.h"

#include <algorithm>

namespace rootlite {

void BasketReadAhead::Slot::Run() {
  try {
    DecodeStoredBasket(stored, first, end, name->c_str(), cache);
    cache.index = index;
  } catch (...) {
    error = std::current_exception();
    cache.index = -1;
  }
}

BasketReadAhead::BasketReadAhead(std::shared_ptr<ThreadPool> pool, std::string branchName)
    : pool_(std::move(pool)), name_(std::move(branchName)) {
  // a pool of one runs tasks only when they are waited for: one basket ahead is enough
  window_ = pool_->Size() <= 1 ? 1 : std::clamp<size_t>(pool_->Size(), 2, 8);
}

BasketReadAhead::~BasketReadAhead() { Clear(); }

void BasketReadAhead::Drop(std::unique_ptr<Slot> s) {
  if (s->submitted) pool_->Cancel(*s);
  s->submitted = false;
  s->error = nullptr;
  s->index = -1;
  if (spare_.size() < window_) spare_.push_back(std::move(s));
}

void BasketReadAhead::Clear() {
  for (auto& s : ahead_) Drop(std::move(s));
  ahead_.clear();
}

bool BasketReadAhead::Take(int index, BasketCache& into) {
  auto it = std::find_if(ahead_.begin(), ahead_.end(), [index](const auto& s) { return s->index == index; });
  if (it == ahead_.end()) return false;
  std::unique_ptr<Slot> s = std::move(*it);
  ahead_.erase(it);
  if (s->submitted) pool_->Wait(*s);
  s->submitted = false;
  std::exception_ptr error = s->error;
  if (!error) std::swap(into, s->cache);
  Drop(std::move(s));
  if (error) std::rethrow_exception(error);
  return true;
}

void BasketReadAhead::Schedule(FileImpl& file, int index, int count, const std::function<Place(int)>& place,
                               const std::function<bool(int)>& skip) {
  int last = static_cast<int>(std::min<int64_t>(count - 1, static_cast<int64_t>(index) + static_cast<int64_t>(window_)));
  // what lies outside (index, last] is not needed soon
  for (auto it = ahead_.begin(); it != ahead_.end();) {
    if ((*it)->index <= index || (*it)->index > last) {
      Drop(std::move(*it));
      it = ahead_.erase(it);
    } else {
      ++it;
    }
  }
  size_t bytes = HeldBytes();
  for (int i = index + 1; i <= last; ++i) {
    if (skip(i) || Holds(i)) continue;
    Place p = place(i);
    size_t need = static_cast<size_t>(std::max(p.nbytes, 0)) * 2;
    if (!ahead_.empty() && bytes + need > kMaxBytes) break;
    Add(file, i, p, bytes);
  }
}

void BasketReadAhead::Prefetch(FileImpl& file, int index, const Place& p) {
  if (Holds(index)) return;
  size_t bytes = HeldBytes();
  size_t need = static_cast<size_t>(std::max(p.nbytes, 0)) * 2;
  if (!ahead_.empty() && bytes + need > kMaxBytes) return;
  Add(file, index, p, bytes);
}

bool BasketReadAhead::Holds(int index) const {
  return std::any_of(ahead_.begin(), ahead_.end(), [index](const auto& s) { return s->index == index; });
}

size_t BasketReadAhead::HeldBytes() const {
  size_t bytes = 0;
  for (const auto& s : ahead_) bytes += s->bytes;
  return bytes;
}

void BasketReadAhead::Add(FileImpl& file, int i, const Place& p, size_t& bytes) {
  std::unique_ptr<Slot> s;
  if (spare_.empty()) {
    s = std::make_unique<Slot>();
  } else {
    s = std::move(spare_.back());
    spare_.pop_back();
  }
  s->index = i;
  s->name = &name_;
  s->first = p.first;
  s->end = p.end;
  s->error = nullptr;
  s->submitted = false;
  s->bytes = 0;
  try {
    ReadStoredBasket(file, p.seek, p.nbytes, name_.c_str(), s->stored, s->cache);
    // counted before the pool may touch the slot's buffers
    s->bytes = s->Bytes();
    bytes += s->bytes;
    pool_->Submit(*s);
    s->submitted = true;
  } catch (...) {
    s->error = std::current_exception();  // raised when the basket is needed
  }
  // keep basket order
  auto at = std::find_if(ahead_.begin(), ahead_.end(), [i](const auto& o) { return o->index > i; });
  ahead_.insert(at, std::move(s));
}

}  // namespace rootlite
