// RecordQueue: records compressed on the implicit-MT pool and written in the
// order they were queued, so that the file is byte for byte the one serial
// writing gives.
//
// Only compression runs on the pool. The queue is the file's ordered writer:
// space is allocated and bytes are written on the thread that owns the file,
// when the record's turn comes. The file writes every queued record before it
// reads, writes or allocates anything else (FileImpl's one gate), the queue
// writes its oldest records while too many are in flight, and the owner may
// ask for them. Each record's `written` callback then runs on that thread with
// the record's fate and its completed key header.
//
// The queue holds no lock: only the thread that owns the file calls it. What a
// record's Run fills in on the pool (zipped, zippedSize, error) is read only
// after ThreadPool::Wait has returned for it.
#ifndef ROOTLITE_IO_RECORDQUEUE_H
#define ROOTLITE_IO_RECORDQUEUE_H

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "base/ThreadPool.h"
#include "bytes/Buffer.h"
#include "io/Records.h"

namespace rootlite {

class FileImpl;

// What became of a queued record.
enum class RecordFate {
  kWritten,  // placed and written: the key header's fSeekKey, fNbytes, fObjLen are final
  kFailed,   // not written; the file reported why, as for any record
  kDropped,  // dropped unwritten with its file
};

class RecordQueue {
 public:
  struct Record final : ThreadPool::Task {
    KeyHeader header;  // fKeyLen and the strings set; fDatime set when queued
    WBuffer buf;       // room for the key header, then the payload
    int compress = 0;
    std::function<void(RecordFate fate, const KeyHeader& h)> written;
    // filled on the pool
    std::vector<uint8_t> zipped;
    size_t zippedSize = 0;  // 0: stored as is
    std::exception_ptr error;
    void Run() override;
  };

  // Records pushed while a Batch is open wake no sleeping worker; the last batch's end
  // wakes one if the queue needs it (and the workers wake each other), so that the
  // baskets that come due together (one entry's, one flush's) cost one wake-up.
  class Batch {
   public:
    explicit Batch(RecordQueue* q) : q_(q) {
      if (q_) ++q_->batches_;
    }
    ~Batch() {
      if (q_ && --q_->batches_ == 0) q_->WakeOwed();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    RecordQueue* q_;
  };

  // At most 2 records per thread of the pool (plus 2), or kMaxBytes payload bytes, are in flight.
  RecordQueue(FileImpl& file, std::shared_ptr<ThreadPool> pool);
  RecordQueue(const RecordQueue&) = delete;
  RecordQueue& operator=(const RecordQueue&) = delete;
  ~RecordQueue();

  // A record to fill (its buffers keep the capacity of earlier records).
  std::unique_ptr<Record> Take();
  // Starts compressing r; writes finished records, and the oldest ones while too many are in flight.
  void Push(std::unique_ptr<Record> r);
  // Writes the oldest record (waiting for its compression); false when none is pending.
  bool WriteOldest();
  // Writes every pending record.
  void WriteAll();
  // Drops the pending records (the file cannot take them any more); their
  // `written` callbacks get kDropped.
  void Abandon();
  bool Empty() const { return pending_.empty(); }
  bool Batching() const { return batches_ > 0; }
  // An upper bound on the fNbytes the pending records will have.
  int64_t PendingBytesBound() const { return pendingBound_; }
  ThreadPool& Pool() { return *pool_; }

  static constexpr size_t kMaxBytes = 64 << 20;

 private:
  FileImpl& file_;
  std::shared_ptr<ThreadPool> pool_;
  size_t maxRecords_;
  std::deque<std::unique_ptr<Record>> pending_;
  std::vector<std::unique_ptr<Record>> spare_;
  size_t pendingBytes_ = 0;
  int64_t pendingBound_ = 0;
  int batches_ = 0;
  bool wakeOwed_ = false;  // records were submitted in a batch without a wake-up
  void WakeOwed() {
    if (!wakeOwed_) return;
    wakeOwed_ = false;
    pool_->Wake();
  }
};

}  // namespace rootlite

#endif
