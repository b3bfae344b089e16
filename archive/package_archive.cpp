// The archive directory: the end record scan, the central directory and the local headers.
#include "archive/package_archive.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/text.h"

namespace nv::archive {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;      // "PK\5\6"
constexpr std::uint32_t kCentralSignature = 0x02014B50;  // "PK\1\2"
constexpr std::uint32_t kLocalSignature = 0x04034B50;    // "PK\3\4"
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;

std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Reads records at given file positions through a small buffer. Bytes that cannot be read
// (past the end of the file, or a failed read) read as zeros, so a truncated archive shows
// up as a signature mismatch. Each refill seeks first, so several readers can share one
// file handle.
class RecordReader {
 public:
  RecordReader(platform::File& file, std::size_t bufferSize) : file_(file), buffer_(bufferSize) {}

  void Seek(std::uint64_t position) { position_ = position; }
  void Skip(std::uint64_t count) { position_ += count; }
  [[nodiscard]] std::uint64_t Position() const { return position_; }
  [[nodiscard]] bool SeekFailed() const { return seekFailed_; }

  void Read(unsigned char* out, std::size_t size) {
    while (size > 0) {
      if (position_ < start_ || position_ >= start_ + length_) {
        if (!Refill()) {
          std::memset(out, 0, size);
          position_ += size;
          return;
        }
      }
      const auto offset = static_cast<std::size_t>(position_ - start_);
      const std::size_t n = std::min(size, length_ - offset);
      std::memcpy(out, buffer_.data() + offset, n);
      out += n;
      size -= n;
      position_ += n;
    }
  }

 private:
  bool Refill() {
    start_ = position_;
    length_ = 0;
    if (position_ > static_cast<std::uint64_t>(INT64_MAX) ||
        !file_.Seek(static_cast<std::int64_t>(position_), platform::SeekOrigin::Begin)) {
      seekFailed_ = true;
      return false;
    }
    std::size_t got = 0;
    if (!file_.Read(buffer_.data(), buffer_.size(), &got)) return false;
    length_ = got;
    return got > 0;
  }

  platform::File& file_;
  std::vector<unsigned char> buffer_;
  std::uint64_t start_ = 0;
  std::size_t length_ = 0;
  std::uint64_t position_ = 0;
  bool seekFailed_ = false;
};

constexpr std::uint64_t kScanFailed = ~std::uint64_t{0};

// Finds the end of central directory record by scanning backwards from the end of the
// file in overlapping blocks of 1,024 + 4 bytes, within the last 65,535 bytes. Returns the
// position of the signature nearest the end, 0 when there is none (a signature at position
// 0 is never reported), or kScanFailed when the file size is unavailable.
std::uint64_t FindEndOfCentralDirectory(platform::File& file) {
  std::uint64_t size = 0;
  if (!file.Size(&size)) return kScanFailed;
  const std::uint64_t maxBack = std::min<std::uint64_t>(size, 0xFFFF);
  unsigned char block[1024 + 4];
  std::uint64_t back = 4;
  while (back < maxBack) {
    back = std::min<std::uint64_t>(back + 1024, maxBack);
    const std::uint64_t readPos = size - back;
    const auto readSize = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, size - readPos));
    std::size_t got = 0;
    if (!file.Seek(static_cast<std::int64_t>(readPos), platform::SeekOrigin::Begin) ||
        !file.Read(block, readSize, &got) || got != readSize)
      return 0;
    for (std::size_t i = readSize - 4 + 1; i-- > 0;) {
      if (U32(block + i) == kEndSignature) {
        if (readPos + i != 0) return readPos + i;
        break;
      }
    }
  }
  return 0;
}

}  // namespace

// Judged on the UTF-16 name: in a double-byte code page the last byte of a name can be 0x5C
// ("\\") as the second half of a character.
bool ArchiveEntry::IsFolder() const {
  return !wideName_.empty() && (wideName_.back() == u'/' || wideName_.back() == u'\\');
}

PackageArchive::~PackageArchive() { Close(); }

int PackageArchive::Close() {
  entries_.clear();
  entries_.shrink_to_fit();
  file_.Close();
  centralDirectoryOffset_ = 0;
  return ARC_OK;
}

int PackageArchive::Open(std::u16string_view path) {
  if (IsOpen() || !entries_.empty()) Close();
  file_ = platform::File::OpenForRead(path);
  if (!file_.IsOpen()) return ARC_OPEN_FAILED;
  int status;
  try {
    status = ReadCentralDirectory();
  } catch (const std::bad_alloc&) {
    status = ARC_NO_MEMORY;
  }
  if (status != ARC_OK) Close();
  return status;
}

int PackageArchive::ReadCentralDirectory() {
  const std::uint64_t endPosition = FindEndOfCentralDirectory(file_);
  if (endPosition == kScanFailed) return ARC_SEEK_FAILED;
  if (endPosition == 0) return ARC_ERROR;

  RecordReader directory(file_, 16384);
  directory.Seek(endPosition);
  unsigned char end[kEndRecordSize];
  directory.Read(end, sizeof end);
  if (directory.SeekFailed()) return ARC_SEEK_FAILED;
  if (U32(end) != kEndSignature) return ARC_BAD_FORMAT;
  // Fields past the end of the file would read as zeros, which make an accepted archive
  // without entries: a file cut inside its end record must not pass for an empty package.
  std::uint64_t fileSize = 0;
  if (!file_.Size(&fileSize)) return ARC_SEEK_FAILED;
  if (fileSize - endPosition < kEndRecordSize) return ARC_BAD_FORMAT;
  const std::uint16_t thisDisk = U16(end + 4);
  const std::uint16_t directoryDisk = U16(end + 6);
  const std::uint16_t recordsOnDisk = U16(end + 8);
  const std::uint16_t totalRecords = U16(end + 10);
  centralDirectoryOffset_ = U32(end + 16);  // the comment that follows is not used

  if (thisDisk != 0 || directoryDisk != 0 || recordsOnDisk != totalRecords) {
    centralDirectoryOffset_ = 0;
    return ARC_BAD_FORMAT;
  }
  if (centralDirectoryOffset_ == 0) return ARC_OK;  // an accepted archive without entries

  // Hostile counts must not reserve more than the file could describe.
  entries_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(totalRecords, fileSize / kCentralHeaderSize + 1)));

  RecordReader local(file_, 1024);
  directory.Seek(centralDirectoryOffset_);
  for (std::uint32_t i = 0; i < totalRecords; ++i) {
    unsigned char central[kCentralHeaderSize];
    directory.Read(central, sizeof central);
    if (directory.SeekFailed()) return ARC_SEEK_FAILED;
    if (U32(central) != kCentralSignature) return ARC_BAD_FORMAT;
    // The central name, extra field and comment are read past: the local header's name wins.
    directory.Skip(std::uint64_t{U16(central + 28)} + U16(central + 30) + U16(central + 32));

    ArchiveEntry entry;
    entry.externalAttributes_ = U32(central + 38);
    entry.localHeaderOffset_ = U32(central + 42);
    entry.file_ = &file_;

    local.Seek(entry.localHeaderOffset_);
    unsigned char header[kLocalHeaderSize];
    local.Read(header, sizeof header);
    if (local.SeekFailed()) return ARC_SEEK_FAILED;
    if (U32(header) != kLocalSignature) return ARC_BAD_FORMAT;
    entry.method_ = U16(header + 8);
    entry.dosTime_ = U16(header + 10);
    entry.dosDate_ = U16(header + 12);
    entry.crc_ = U32(header + 14);
    entry.compressedSize_ = U32(header + 18);
    entry.uncompressedSize_ = U32(header + 22);
    const std::uint16_t nameLength = U16(header + 26);
    const std::uint16_t extraLength = U16(header + 28);
    if (nameLength > 0) {
      std::string name(nameLength, '\0');
      local.Read(reinterpret_cast<unsigned char*>(name.data()), nameLength);
      name.resize(std::strlen(name.c_str()));  // a zero byte ends the name
      entry.name_ = std::move(name);
      entry.wideName_ = platform::FromAnsi(entry.name_);
    }
    entry.dataOffset_ = std::uint64_t{entry.localHeaderOffset_} + kLocalHeaderSize + nameLength + extraLength;
    entries_.push_back(std::move(entry));
  }
  return ARC_OK;
}

const ArchiveEntry* PackageArchive::EntryAt(std::uint32_t index) const {
  return index < entries_.size() ? &entries_[index] : nullptr;
}

const ArchiveEntry* PackageArchive::FindEntry(std::u16string_view name) const {
  if (name.empty()) return nullptr;
  for (const ArchiveEntry& entry : entries_)
    if (!entry.wideName_.empty() && platform::EqualsNoCase(entry.wideName_, name)) return &entry;
  return nullptr;
}

const ArchiveEntry* PackageArchive::NextEntry(EntryPosition& position) const {
  if (!position.active || position.next >= entries_.size()) {
    position.active = false;
    return nullptr;
  }
  return &entries_[position.next++];
}

}  // namespace nv::archive
