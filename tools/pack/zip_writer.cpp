// The ZIP writer: local headers are written first with placeholders and completed once the
// entry's CRC and sizes are known, so entries stream through without being held in memory.
#include "tools/pack/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>

namespace nv::pack {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kDescriptorSignature = 0x08074B50;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
// 64 KiB: the size of each read and deflate buffer in AddFrom, of ReadWholeFile's buffer and of
// FileSink's stdio buffer.
constexpr std::size_t kChunk = 1 << 16;
// Only 32-bit size and offset fields are written, so every offset, size and count that reaches a
// record is checked against this limit first.
constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;

// Builds records in little-endian order: U32(0x12345678) appends 78 56 34 12, and U32 is two U16
// calls, low half first.
class Bytes {
 public:
  Bytes& U16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  Bytes& U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    return U16(static_cast<std::uint16_t>(v >> 16));
  }
  Bytes& Text(std::string_view s) {
    out_.insert(out_.end(), s.begin(), s.end());
    return *this;
  }
  [[nodiscard]] const std::vector<std::uint8_t>& data() const { return out_; }

 private:
  std::vector<std::uint8_t> out_;
};

#ifdef _WIN32
// Uses the 64-bit-offset seek of each platform, so header rewrites still reach positions that do
// not fit plain fseek's long.
int SeekTo(std::FILE* f, std::uint64_t position) { return _fseeki64(f, static_cast<__int64>(position), SEEK_SET); }
#else
int SeekTo(std::FILE* f, std::uint64_t position) { return fseeko(f, static_cast<off_t>(position), SEEK_SET); }
#endif

}  // namespace

// ---- sinks ----

bool MemorySink::Write(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + size);
  return true;
}

// Rewrites only bytes that already exist. Checking position first and then comparing size with the
// remaining length avoids overflow in position + size.
bool MemorySink::WriteAt(std::uint64_t position, const void* data, std::size_t size) {
  if (position > bytes.size() || size > bytes.size() - position) return false;
  std::memcpy(bytes.data() + position, data, size);
  return true;
}

// Can only shrink; asking for a size past the end fails and leaves the bytes unchanged.
bool MemorySink::Truncate(std::uint64_t size) {
  if (size > bytes.size()) return false;
  bytes.resize(static_cast<std::size_t>(size));
  return true;
}

FileSink::~FileSink() { (void)Close(); }

// Any open file is closed first. The failure flag is reset here, and a failed open sets it so that
// Close also reports false.
bool FileSink::Open(const std::filesystem::path& path) {
  (void)Close();
#ifdef _WIN32
  file_ = _wfopen(path.c_str(), L"wb");
#else
  file_ = std::fopen(path.c_str(), "wb");
#endif
  path_ = path;
  position_ = 0;
  failed_ = file_ == nullptr;
  if (file_) std::setvbuf(file_, nullptr, _IOFBF, kChunk);
  return file_ != nullptr;
}

// With no file open, this reports whether an earlier open or write failed. A failed fclose means
// buffered bytes may not have reached the disk.
bool FileSink::Close() {
  if (!file_) return !failed_;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

bool FileSink::Write(const void* data, std::size_t size) {
  if (!file_ || failed_) return false;
  // The assignment makes the failure sticky and returns false, so every later Write, WriteAt and
  // Truncate refuses too.
  if (size > 0 && std::fwrite(data, 1, size, file_) != size) return !(failed_ = true);
  position_ += size;
  return true;
}

// Only bytes already written can be overwritten. The stream seeks back to position_ afterwards so
// the next Write appends at the end, and position_ stays the same.
bool FileSink::WriteAt(std::uint64_t position, const void* data, std::size_t size) {
  if (!file_ || failed_ || position + size > position_) return false;
  if (SeekTo(file_, position) != 0 || std::fwrite(data, 1, size, file_) != size || SeekTo(file_, position_) != 0)
    return !(failed_ = true);
  return true;
}

// The stdio buffer is flushed before the file is resized by path, or buffered bytes could be
// written past the new end later. The stream then seeks to the new end so the next Write lands
// there.
bool FileSink::Truncate(std::uint64_t size) {
  if (!file_ || failed_ || size > position_) return false;
  std::error_code ec;
  if (std::fflush(file_) != 0) return !(failed_ = true);
  std::filesystem::resize_file(path_, size, ec);
  if (ec || SeekTo(file_, size) != 0) return !(failed_ = true);
  position_ = size;
  return true;
}

// ---- sources ----

class ZipWriter::Source {
 public:
  virtual ~Source() = default;
  // Fills up to size bytes; 0 at the end. Sets failed() on a read error.
  virtual std::size_t Read(std::uint8_t* out, std::size_t size) = 0;
  [[nodiscard]] bool failed() const { return failed_; }

 protected:
  bool failed_ = false;
};

namespace {

class SpanSource final : public ZipWriter::Source {
 public:
  explicit SpanSource(std::span<const std::uint8_t> data) : data_(data) {}
  // offset_ never passes data_.size(), so n is 0 once everything has been handed out, which ends
  // the caller's loop.
  std::size_t Read(std::uint8_t* out, std::size_t size) override {
    const std::size_t n = std::min(size, data_.size() - offset_);
    std::memcpy(out, data_.data() + offset_, n);
    offset_ += n;
    return n;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t offset_ = 0;
};

class FileSource final : public ZipWriter::Source {
 public:
  explicit FileSource(const std::filesystem::path& path) {
#ifdef _WIN32
    file_ = _wfopen(path.c_str(), L"rb");
#else
    file_ = std::fopen(path.c_str(), "rb");
#endif
    failed_ = file_ == nullptr;
  }
  ~FileSource() override {
    if (file_) std::fclose(file_);
  }
  // A short count with ferror set is a read error. A short count without it is the end of the
  // file, and the next call returns 0.
  std::size_t Read(std::uint8_t* out, std::size_t size) override {
    if (!file_) return 0;
    const std::size_t n = std::fread(out, 1, size, file_);
    if (n < size && std::ferror(file_)) failed_ = true;
    return n;
  }

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace

// ---- writer ----

ZipWriter::ZipWriter(ZipSink& sink) : sink_(sink), archiveStart_(sink.Position()) {}

// Keeps the first message only, so the root cause survives later failures. Always returns false so
// callers can return its result.
bool ZipWriter::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

bool ZipWriter::Add(const ZipEntryOptions& options, std::span<const std::uint8_t> data, WrittenEntry* written) {
  SpanSource source(data);
  return AddFrom(options, source, written);
}

bool ZipWriter::Add(const ZipEntryOptions& options, std::string_view data, WrittenEntry* written) {
  return Add(options, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), written);
}

bool ZipWriter::AddFile(const ZipEntryOptions& options, const std::filesystem::path& source, WrittenEntry* written) {
  FileSource file(source);
  if (file.failed()) return Fail("cannot open " + source.string());
  return AddFrom(options, file, written);
}

// Writes a placeholder header, streams and CRCs the data, optionally appends a data descriptor,
// then patches the header in place. Any failure after the placeholder leaves partial bytes in the
// sink, but error_ is set, so Finish refuses.
bool ZipWriter::AddFrom(const ZipEntryOptions& options, Source& source, WrittenEntry* written) {
  if (open_) return Fail("an entry is still open: " + open_->options.name);
  if (options.method != kStored && options.method != kDeflated) return Fail("method must be 0 or 8");
  if (options.name.size() > 0xFFFF || options.localExtra.size() > 0xFFFF || options.centralExtra.size() > 0xFFFF ||
      options.comment.size() > 0xFFFF || (options.bend.centralName && options.bend.centralName->size() > 0xFFFF))
    return Fail("a name, extra field or comment is longer than 65,535 bytes: " + options.name);
  // 0xFFFF is the largest count the end record's 16-bit fields hold, so the 65,536th entry is
  // refused.
  if (entries_.size() >= 0xFFFF) return Fail("more than 65,535 entries");
  const std::uint64_t headerOffset = sink_.Position();
  // The local header's offset is stored in 32 bits in the central record.
  if (headerOffset > kMax32) return Fail("archive larger than 4 GiB");

  // The local header is completed below, once CRC and sizes are known.
  Bytes placeholder;
  // The 30 zero bytes stand for the fixed part of the local header. For the name "a.txt" with no
  // extra field, 35 bytes are written and the data starts at headerOffset + 35.
  placeholder.Text(std::string(30, '\0')).Text(options.name).Text(options.localExtra);
  if (!sink_.Write(placeholder.data().data(), placeholder.data().size())) return Fail("write failed");
  const std::uint64_t dataOffset = sink_.Position();

  std::uint32_t crc = 0;
  std::uint64_t inTotal = 0;
  std::uint64_t outTotal = 0;
  auto input = std::make_unique<std::uint8_t[]>(kChunk);
  auto output = std::make_unique<std::uint8_t[]>(kChunk);
  z_stream z{};
  const bool deflating = options.method == kDeflated;
  // A negative window-bits value makes zlib produce raw deflate data without its own header and
  // checksum, which is what ZIP stores.
  if (deflating && deflateInit2(&z, options.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return Fail("deflateInit2 failed");
  // Frees the zlib state on every return path, including the early Fail returns inside the loop.
  struct DeflateEnd {
    z_stream* z;
    ~DeflateEnd() {
      if (z) deflateEnd(z);
    }
  } deflateEnd{deflating ? &z : nullptr};

  for (;;) {
    const std::size_t n = source.Read(input.get(), kChunk);
    if (source.failed()) return Fail("read failed: " + options.name);
    // The CRC covers the uncompressed input. A zero-length final read leaves it unchanged.
    crc = static_cast<std::uint32_t>(crc32(crc, input.get(), static_cast<uInt>(n)));
    inTotal += n;
    if (inTotal > kMax32) return Fail("entry larger than 4 GiB: " + options.name);
    if (!deflating) {
      if (n == 0) break;
      if (!sink_.Write(input.get(), n)) return Fail("write failed");
      outTotal += n;
      continue;
    }
    z.next_in = input.get();
    z.avail_in = static_cast<uInt>(n);
    // Reading 0 bytes marks the end of input, so the last pass finishes the stream.
    const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    int rc;
    do {
      z.next_out = output.get();
      z.avail_out = static_cast<uInt>(kChunk);
      rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) return Fail("deflate failed");
      const std::size_t produced = kChunk - z.avail_out;
      if (produced > 0 && !sink_.Write(output.get(), produced)) return Fail("write failed");
      outTotal += produced;
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    if (n == 0) break;
  }
  if (outTotal > kMax32) return Fail("compressed entry larger than 4 GiB: " + options.name);

  const EntryBend& bend = options.bend;
  // A bend replaces only the number written. Data, the method number written into the data and the
  // true values in WrittenEntry are unchanged.
  Central central{options,
                  bend.method.value_or(options.method),
                  bend.crc.value_or(crc),
                  bend.compressedSize.value_or(static_cast<std::uint32_t>(outTotal)),
                  bend.uncompressedSize.value_or(static_cast<std::uint32_t>(inTotal)),
                  headerOffset};
  const std::uint16_t flags = bend.dataDescriptor ? kFlagDataDescriptor : 0;
  // The descriptor follows the data, so it must be written before the header is patched and before
  // the next entry starts.
  if (bend.dataDescriptor) {
    Bytes descriptor;
    descriptor.U32(kDescriptorSignature).U32(central.crc).U32(central.compressedSize).U32(central.uncompressedSize);
    if (!sink_.Write(descriptor.data().data(), descriptor.data().size())) return Fail("write failed");
  }

  Bytes local;
  // The version needed follows the real method (20 for deflate, 10 for stored) even when
  // bend.method changes the method field.
  local.U32(kLocalSignature)
      .U16(options.method == kDeflated ? 20 : 10)
      .U16(flags)
      .U16(central.method)
      .U16(options.dosTime)
      .U16(options.dosDate)
      .U32(bend.dataDescriptor ? 0 : central.crc)
      .U32(bend.dataDescriptor ? 0 : central.compressedSize)
      .U32(bend.dataDescriptor ? 0 : central.uncompressedSize)
      .U16(static_cast<std::uint16_t>(options.name.size()))
      .U16(static_cast<std::uint16_t>(options.localExtra.size()));
  // Patches only the fixed 30 bytes. The name and extra field written with the placeholder stay as
  // they are.
  if (!sink_.WriteAt(headerOffset, local.data().data(), local.data().size())) return Fail("write failed");

  // Reports the true CRC and sizes, not bent ones, so tests know what is actually stored.
  if (written) {
    *written = WrittenEntry{headerOffset, dataOffset, crc, static_cast<std::uint32_t>(outTotal),
                            static_cast<std::uint32_t>(inTotal)};
  }
  entries_.push_back(std::move(central));
  return true;
}

bool ZipWriter::BeginEntry(const ZipEntryOptions& options) {
  if (open_) return Fail("an entry is still open: " + open_->options.name);
  if (options.name.size() > 0xFFFF || options.localExtra.size() > 0xFFFF || options.centralExtra.size() > 0xFFFF ||
      options.comment.size() > 0xFFFF)
    return Fail("a name, extra field or comment is longer than 65,535 bytes: " + options.name);
  if (entries_.size() >= 0xFFFF) return Fail("more than 65,535 entries");
  const std::uint64_t headerOffset = sink_.Position();
  if (headerOffset > kMax32) return Fail("archive larger than 4 GiB");
  Bytes placeholder;
  placeholder.Text(std::string(30, '\0')).Text(options.name).Text(options.localExtra);
  if (!sink_.Write(placeholder.data().data(), placeholder.data().size())) return Fail("write failed");
  ZipEntryOptions kept = options;
  // Bends are cleared so Finish writes this entry's central record undistorted.
  kept.bend = EntryBend{};
  // dataOffset is the position right after the placeholder. WriteEntryData, RestartEntryData and
  // EndEntry measure from it.
  open_ = OpenEntry{std::move(kept), headerOffset, sink_.Position()};
  return true;
}

bool ZipWriter::WriteEntryData(const void* data, std::size_t size) {
  if (!open_) return Fail("no entry is open");
  // The size so far plus this piece must fit in 32 bits: with 0xFFFFFF00 bytes appended, a
  // 0x100-byte write fails.
  if (sink_.Position() - open_->dataOffset + size > kMax32)
    return Fail("compressed entry larger than 4 GiB: " + open_->options.name);
  if (size > 0 && !sink_.Write(data, size)) return Fail("write failed");
  return true;
}

bool ZipWriter::RestartEntryData() {
  if (!open_) return Fail("no entry is open");
  // Cuts back to the start of the data; the placeholder header stays and the entry remains open.
  if (!sink_.Truncate(open_->dataOffset)) return Fail("truncate failed");
  return true;
}

bool ZipWriter::EndEntry(std::uint16_t method, std::uint32_t crc, std::uint64_t uncompressedSize,
                         WrittenEntry* written) {
  if (!open_) return Fail("no entry is open");
  OpenEntry entry = std::move(*open_);
  // The entry is closed before validation, so an invalid method or size still ends the entry, with
  // the error recorded.
  open_.reset();
  if (method != kStored && method != kDeflated) return Fail("method must be 0 or 8");
  if (uncompressedSize > kMax32) return Fail("entry larger than 4 GiB: " + entry.options.name);
  // Everything appended since BeginEntry, after any restart, is the compressed size.
  // WriteEntryData keeps it within 32 bits.
  const std::uint64_t compressedSize = sink_.Position() - entry.dataOffset;
  entry.options.method = method;
  Central central{entry.options, method, crc, static_cast<std::uint32_t>(compressedSize),
                  static_cast<std::uint32_t>(uncompressedSize), entry.headerOffset};
  Bytes local;
  local.U32(kLocalSignature)
      .U16(method == kDeflated ? 20 : 10)
      .U16(0)
      .U16(method)
      .U16(entry.options.dosTime)
      .U16(entry.options.dosDate)
      .U32(crc)
      .U32(central.compressedSize)
      .U32(central.uncompressedSize)
      .U16(static_cast<std::uint16_t>(entry.options.name.size()))
      .U16(static_cast<std::uint16_t>(entry.options.localExtra.size()));
  if (!sink_.WriteAt(entry.headerOffset, local.data().data(), local.data().size())) return Fail("write failed");
  if (written) {
    *written = WrittenEntry{entry.headerOffset, entry.dataOffset, crc, central.compressedSize,
                            central.uncompressedSize};
  }
  entries_.push_back(std::move(central));
  return true;
}

bool ZipWriter::Finish(const FinishOptions& options) {
  // Once any call has failed, the output holds partial or unrecorded data, so no directory is
  // written.
  if (!error_.empty()) return false;
  if (open_) return Fail("an entry is still open: " + open_->options.name);
  if (options.comment.size() > 0xFFFF) return Fail("archive comment longer than 65,535 bytes");
  // With the archive starting at 4096 after an image, an entry header at 4096 is recorded as 0
  // when relative offsets are asked for, and as 4096 otherwise.
  const std::uint64_t base = options.archiveRelativeOffsets ? archiveStart_ : 0;
  const std::uint64_t directoryStart = sink_.Position();
  if (directoryStart > kMax32) return Fail("archive larger than 4 GiB");

  for (const Central& e : entries_) {
    const ZipEntryOptions& o = e.options;
    // A bent central name can differ from the name in the local header.
    const std::string& name = o.bend.centralName ? *o.bend.centralName : o.name;
    Bytes record;
    record.U32(kCentralSignature)
        .U16(o.versionMadeBy)
        .U16(o.method == kDeflated ? 20 : 10)
        .U16(o.bend.dataDescriptor ? kFlagDataDescriptor : 0)
        .U16(e.method)
        .U16(o.dosTime)
        .U16(o.dosDate)
        .U32(e.crc)
        .U32(e.compressedSize)
        .U32(e.uncompressedSize)
        .U16(static_cast<std::uint16_t>(name.size()))
        .U16(static_cast<std::uint16_t>(o.centralExtra.size()))
        .U16(static_cast<std::uint16_t>(o.comment.size()))
        .U16(0)  // disk number start
        .U16(0)  // internal attributes
        .U32(o.externalAttributes)
        .U32(o.bend.localHeaderOffset.value_or(static_cast<std::uint32_t>(e.localHeaderOffset - base)))
        .Text(name)
        .Text(o.centralExtra)
        .Text(o.comment);
    if (!sink_.Write(record.data().data(), record.data().size())) return Fail("write failed");
  }
  const std::uint64_t directoryEnd = sink_.Position();
  if (directoryEnd > kMax32) return Fail("archive larger than 4 GiB");

  // The cast cannot lose entries because AddFrom and BeginEntry stop at 65,535.
  const auto count = static_cast<std::uint16_t>(entries_.size());
  // One record by default; an empty list writes none, and two or more place decoys before the
  // last.
  for (const EndRecordBend& b : options.endRecords) {
    const std::string& comment = b.comment ? *b.comment : options.comment;
    if (comment.size() > 0xFFFF) return Fail("archive comment longer than 65,535 bytes");
    Bytes end;
    end.U32(kEndSignature)
        .U16(b.thisDisk.value_or(0))
        .U16(b.directoryDisk.value_or(0))
        .U16(b.recordsOnDisk.value_or(count))
        .U16(b.totalRecords.value_or(count))
        .U32(b.directorySize.value_or(static_cast<std::uint32_t>(directoryEnd - directoryStart)))
        .U32(b.directoryOffset.value_or(static_cast<std::uint32_t>(directoryStart - base)))
        .U16(static_cast<std::uint16_t>(comment.size()))
        .Text(comment);
    if (!sink_.Write(end.data().data(), end.data().size())) return Fail("write failed");
  }
  // With 1000 bytes written, truncateBy 22 leaves 978, and any value of 1000 or more leaves an
  // empty output.
  if (options.truncateBy > 0) {
    const std::uint64_t size = sink_.Position();
    if (!sink_.Truncate(options.truncateBy >= size ? 0 : size - options.truncateBy)) return Fail("truncate failed");
  }
  return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>* bytes) {
  FileSource source(path);
  if (source.failed()) return false;
  // The output is cleared only after the open succeeds. A later read error returns false with part
  // of the file already appended.
  bytes->clear();
  std::uint8_t buffer[kChunk];
  for (;;) {
    const std::size_t n = source.Read(buffer, sizeof buffer);
    if (source.failed()) return false;
    if (n == 0) return true;
    bytes->insert(bytes->end(), buffer, buffer + n);
  }
}

bool WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  FileSink sink;
  if (!sink.Open(path)) return false;
  if (!sink.Write(bytes.data(), bytes.size())) return false;
  // Close's result counts, since buffered bytes can still fail to reach the disk there.
  return sink.Close();
}

}  // namespace nv::pack
