// Deflate in independent pieces: an entry is cut into fixed-size chunks, each compressed on
// its own (with the previous 32 KiB as its dictionary) and the pieces joined into one raw
// deflate stream. The pieces depend only on the data and the level, never on which thread
// made them or in what order, so a parallel run writes the same bytes as a sequential one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace nv::pack {

// Input bytes per piece, and the window that a piece may refer back into.
inline constexpr std::size_t kDeflateChunk = 128 * 1024;
inline constexpr std::size_t kDeflateWindow = 32 * 1024;

// Compresses input as one piece of a raw deflate stream at level (1..9). dictionary is the
// data just before input (at most its last kDeflateWindow bytes are used; empty for the
// first piece). A piece that is not the last ends on a byte boundary without a final
// block, so pieces written one after another form one stream. False when zlib fails.
[[nodiscard]] bool DeflateChunk(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> input,
                                int level, bool last, std::vector<std::uint8_t>* out);

// A fixed set of worker threads. With one thread no worker is made: Run does the work
// at once on the calling thread.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  [[nodiscard]] std::future<void> Run(std::function<void()> work);
  [[nodiscard]] unsigned threads() const { return threads_; }

 private:
  void Work();

  unsigned threads_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::packaged_task<void()>> queue_;
  bool stopping_ = false;
};

}  // namespace nv::pack
