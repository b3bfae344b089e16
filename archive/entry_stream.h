// One read pass over one archive entry: stored data is copied, deflated data is inflated
// (raw deflate), and every byte delivered runs through CRC-32.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "archive/package_archive.h"

namespace nv::archive {

class EntryStream {
 public:
  // Deflated input is read in blocks of this size, one seek and one read per block (every
  // read seeks, because all entries share the archive's file handle). Stored data is read
  // straight into the caller's buffer.
  static constexpr std::size_t kInputBlockSize = 16384;

  explicit EntryStream(const ArchiveEntry& entry) : entry_(entry) {}
  ~EntryStream();
  EntryStream(const EntryStream&) = delete;
  EntryStream& operator=(const EntryStream&) = delete;

  // Starts the pass at the beginning of the entry's data: ARC_SEEK_FAILED, ARC_ERROR (the
  // decompressor did not start) or ARC_NO_MEMORY on failure.
  [[nodiscard]] int OpenStream();

  // Delivers up to size bytes into buffer, stopping at the entry's declared size.
  // *delivered is the number of bytes this call put into buffer; they are valid whatever
  // the status. ARC_OK means the call filled min(size, bytes left); once the entry is
  // fully delivered further calls give ARC_OK with nothing. A pass that cannot go on
  // returns ARC_BAD_FORMAT (unknown method, damaged deflate data), ARC_STREAM_END (data
  // ended before the declared size), ARC_ERROR (read failure) or ARC_BAD_ARGUMENT (no
  // buffer or zero size), and keeps returning that code.
  [[nodiscard]] int ReadStream(void* buffer, std::size_t size, std::size_t* delivered);

  // Ends the pass and frees its buffers. ARC_BAD_CRC when the whole entry was delivered
  // and its CRC-32 differs from the entry's; otherwise ARC_OK.
  [[nodiscard]] int CloseStream();

  [[nodiscard]] std::uint32_t uncompressedRemaining() const { return uncompressedRemaining_; }

 private:
  int Fill();
  int ReadStored(unsigned char* out, std::size_t room, std::size_t* got);
  int Fail(int code) { return failure_ = code; }
  void Release();

  const ArchiveEntry& entry_;
  std::unique_ptr<unsigned char[]> inputBuffer_;
  z_stream zstream_{};
  bool inflating_ = false;
  bool open_ = false;
  std::uint32_t crc_ = 0;
  std::uint32_t compressedRemaining_ = 0;
  std::uint32_t uncompressedRemaining_ = 0;
  std::uint64_t filePosition_ = 0;
  int failure_ = ARC_OK;
};

}  // namespace nv::archive
