// One read pass over one archive entry.
#include "archive/entry_stream.h"

#include <algorithm>
#include <new>

namespace nv::archive {

EntryStream::~EntryStream() { Release(); }

void EntryStream::Release() {
  open_ = false;
  inputBuffer_.reset();
  if (inflating_) {
    inflateEnd(&zstream_);
    inflating_ = false;
  }
}

int EntryStream::OpenStream() {
  Release();
  failure_ = ARC_OK;
  crc_ = 0;
  compressedRemaining_ = entry_.compressedSize_;
  uncompressedRemaining_ = entry_.uncompressedSize_;
  filePosition_ = entry_.dataOffset_;
  if (!entry_.file_->Seek(static_cast<std::int64_t>(filePosition_), platform::SeekOrigin::Begin))
    return ARC_SEEK_FAILED;

  zstream_ = z_stream{};  // zlib's default allocator, no input, no output yet
  if (entry_.method_ != kMethodStored) {
    if (inflateInit2(&zstream_, -MAX_WBITS) != Z_OK) return ARC_ERROR;  // raw deflate
    inflating_ = true;
    inputBuffer_.reset(new (std::nothrow) unsigned char[kInputBlockSize]);
    if (!inputBuffer_) {
      Release();
      return ARC_NO_MEMORY;
    }
  }
  open_ = true;
  return ARC_OK;
}

// Reads the next block of compressed input. Every read seeks first, because all entries
// of an archive share its one file handle.
int EntryStream::Fill() {
  const auto n = static_cast<std::size_t>(std::min<std::uint32_t>(kInputBlockSize, compressedRemaining_));
  std::size_t got = 0;
  if (!entry_.file_->Seek(static_cast<std::int64_t>(filePosition_), platform::SeekOrigin::Begin) ||
      !entry_.file_->Read(inputBuffer_.get(), n, &got))
    return ARC_ERROR;
  if (got == 0) {
    // The file ends inside the entry's declared data.
    compressedRemaining_ = 0;
    return ARC_STREAM_END;
  }
  filePosition_ += got;
  compressedRemaining_ -= static_cast<std::uint32_t>(got);
  zstream_.next_in = inputBuffer_.get();
  zstream_.avail_in = static_cast<uInt>(got);
  return ARC_OK;
}

int EntryStream::ReadStored(unsigned char* out, std::size_t room, std::size_t* got) {
  *got = 0;
  if (compressedRemaining_ == 0) return ARC_STREAM_END;  // data used up before the declared size
  const std::size_t n = std::min<std::size_t>(room, compressedRemaining_);
  if (!entry_.file_->Seek(static_cast<std::int64_t>(filePosition_), platform::SeekOrigin::Begin) ||
      !entry_.file_->Read(out, n, got))
    return ARC_ERROR;
  if (*got == 0) return ARC_STREAM_END;  // the file ends inside the entry's declared data
  filePosition_ += *got;
  compressedRemaining_ -= static_cast<std::uint32_t>(*got);
  return ARC_OK;
}

int EntryStream::ReadStream(void* buffer, std::size_t size, std::size_t* delivered) {
  *delivered = 0;
  if (entry_.method_ != kMethodStored && entry_.method_ != kMethodDeflated) return Fail(ARC_BAD_FORMAT);
  if (buffer == nullptr || size == 0) return ARC_BAD_ARGUMENT;
  if (failure_ != ARC_OK) return failure_;
  if (!open_) return ARC_ERROR;  // no pass open

  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t room = std::min<std::size_t>(size, uncompressedRemaining_);
  while (room > 0) {
    std::size_t k = 0;
    if (entry_.method_ == kMethodStored) {
      // Stored data needs no block of its own: it is read straight into the caller's buffer.
      const int read = ReadStored(out, room, &k);
      if (read != ARC_OK) return Fail(read);
    } else {
      if (zstream_.avail_in == 0 && compressedRemaining_ > 0) {
        const int filled = Fill();
        if (filled != ARC_OK) return Fail(filled);
      }
      zstream_.next_out = out;
      zstream_.avail_out = static_cast<uInt>(room);  // room <= uncompressedSize < 2^32
      const int z = inflate(&zstream_, Z_SYNC_FLUSH);
      k = room - zstream_.avail_out;
      if (z == Z_STREAM_END && k < room) {
        // The deflate stream is complete, but short of the declared size.
        crc_ = static_cast<std::uint32_t>(crc32(crc_, out, static_cast<uInt>(k)));
        uncompressedRemaining_ -= static_cast<std::uint32_t>(k);
        *delivered += k;
        return Fail(ARC_STREAM_END);
      }
      if (z != Z_OK && z != Z_STREAM_END) {
        crc_ = static_cast<std::uint32_t>(crc32(crc_, out, static_cast<uInt>(k)));
        uncompressedRemaining_ -= static_cast<std::uint32_t>(k);
        *delivered += k;
        if (z == Z_BUF_ERROR) return Fail(ARC_STREAM_END);  // input used up, output not full
        if (z == Z_MEM_ERROR) return Fail(ARC_NO_MEMORY);
        if (z == Z_STREAM_ERROR) return Fail(ARC_ERROR);
        return Fail(ARC_BAD_FORMAT);  // Z_DATA_ERROR, Z_NEED_DICT: damaged data
      }
    }
    crc_ = static_cast<std::uint32_t>(crc32(crc_, out, static_cast<uInt>(k)));
    out += k;
    room -= k;
    uncompressedRemaining_ -= static_cast<std::uint32_t>(k);
    *delivered += k;
  }
  return ARC_OK;
}

int EntryStream::CloseStream() {
  Release();
  if (uncompressedRemaining_ == 0 && crc_ != entry_.crc_) return ARC_BAD_CRC;
  return ARC_OK;
}

}  // namespace nv::archive
