// Piecewise deflate and the worker pool that runs it.
#include "tools/pack/chunk_deflate.h"

#include <zlib.h>

#include <algorithm>

namespace nv::pack {

bool DeflateChunk(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> input, int level,
                  bool last, std::vector<std::uint8_t>* out) {
  out->clear();
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  struct End {
    z_stream* z;
    ~End() { deflateEnd(z); }
  } end{&z};
  if (!dictionary.empty()) {
    const std::size_t n = std::min(dictionary.size(), kDeflateWindow);
    if (deflateSetDictionary(&z, dictionary.data() + dictionary.size() - n, static_cast<uInt>(n)) != Z_OK)
      return false;
  }
  // The bound covers the worst case of the data plus the flush marker of a middle piece.
  out->resize(deflateBound(&z, static_cast<uLong>(input.size())) + 16);
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out->data();
  z.avail_out = static_cast<uInt>(out->size());
  // A middle piece ends with a sync flush: byte-aligned, no final block. A flush is complete
  // only when it leaves room in the output; otherwise the buffer grows and deflate goes on.
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    const int rc = deflate(&z, flush);
    if (rc == Z_STREAM_ERROR) return false;
    if (last ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) break;
    const std::size_t used = out->size() - z.avail_out;
    out->resize(out->size() * 2);
    z.next_out = out->data() + used;
    z.avail_out = static_cast<uInt>(out->size() - used);
  }
  out->resize(out->size() - z.avail_out);
  return true;
}

WorkerPool::WorkerPool(unsigned threads) : threads_(std::max(1u, threads)) {
  if (threads_ == 1) return;
  workers_.reserve(threads_);
  for (unsigned i = 0; i < threads_; ++i) workers_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

std::future<void> WorkerPool::Run(std::function<void()> work) {
  std::packaged_task<void()> task(std::move(work));
  std::future<void> done = task.get_future();
  if (workers_.empty()) {
    task();
    return done;
  }
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
  return done;
}

void WorkerPool::Work() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace nv::pack
