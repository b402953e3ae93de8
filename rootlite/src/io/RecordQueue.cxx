#include "io/RecordQueue.h"

#include "io/FileImpl.h"

namespace rootlite {

void RecordQueue::Record::Run() {
  try {
    size_t keylen = static_cast<size_t>(header.fKeyLen);
    zippedSize = FileImpl::ZipPayload(buf.data() + keylen, buf.pos() - keylen, compress, zipped);
  } catch (...) {
    error = std::current_exception();
  }
}

RecordQueue::RecordQueue(FileImpl& file, std::shared_ptr<ThreadPool> pool)
    : file_(file), pool_(std::move(pool)), maxRecords_(2 * pool_->Size() + 2) {}

RecordQueue::~RecordQueue() { Abandon(); }

void RecordQueue::Abandon() {
  while (!pending_.empty()) {
    std::unique_ptr<Record> r = std::move(pending_.front());
    pending_.pop_front();
    pool_->Cancel(*r);
    if (r->written) r->written(RecordFate::kDropped, r->header);
  }
  pendingBytes_ = 0;
  pendingBound_ = 0;
}

std::unique_ptr<RecordQueue::Record> RecordQueue::Take() {
  if (spare_.empty()) return std::make_unique<Record>();
  std::unique_ptr<Record> r = std::move(spare_.back());
  spare_.pop_back();
  return r;
}

void RecordQueue::Push(std::unique_ptr<Record> r) {
  r->error = nullptr;
  r->zippedSize = 0;
  size_t bytes = r->buf.pos();
  pendingBytes_ += bytes;
  pendingBound_ += static_cast<int64_t>(bytes);
  pool_->Submit(*r, batches_ == 0);
  if (batches_ > 0) wakeOwed_ = true;
  pending_.push_back(std::move(r));
  while (!pending_.empty() && (pending_.size() > maxRecords_ || pendingBytes_ > kMaxBytes || pool_->Done(*pending_.front())))
    WriteOldest();
}

bool RecordQueue::WriteOldest() {
  if (pending_.empty()) return false;
  // off the queue before it is placed: placing it, and its callback, may write the ones after it
  std::unique_ptr<Record> r = std::move(pending_.front());
  pending_.pop_front();
  WakeOwed();  // the workers help with what is queued while this one is waited for
  pool_->Wait(*r);
  pendingBytes_ -= r->buf.pos();
  pendingBound_ -= static_cast<int64_t>(r->buf.pos());
  auto recycle = [this](std::unique_ptr<Record> rec) {
    rec->written = nullptr;
    if (spare_.size() < maxRecords_) spare_.push_back(std::move(rec));
  };
  if (r->error) {
    std::exception_ptr e = r->error;
    recycle(std::move(r));
    std::rethrow_exception(e);
  }
  int32_t n = file_.PlaceInTurn(r->header, r->buf, r->zippedSize ? r->zipped.data() : nullptr, r->zippedSize);
  if (r->written) r->written(n > 0 ? RecordFate::kWritten : RecordFate::kFailed, r->header);
  recycle(std::move(r));
  return true;
}

void RecordQueue::WriteAll() {
  while (WriteOldest()) {
  }
}

}  // namespace rootlite
