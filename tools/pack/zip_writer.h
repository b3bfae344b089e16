// A small ZIP writer: stored and deflated entries, local headers, central directory and end
// record. Offsets are file positions of the output, so an archive written after a program
// image is a valid package. For tests it can also bend the records in the ways damaged or
// foreign archives do.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nv::pack {

inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflated = 8;

// Where the archive goes. Positions are counted from the start of the output.
class ZipSink {
 public:
  virtual ~ZipSink() = default;
  [[nodiscard]] virtual bool Write(const void* data, std::size_t size) = 0;
  // Overwrites bytes already written (headers whose sizes become known later).
  [[nodiscard]] virtual bool WriteAt(std::uint64_t position, const void* data, std::size_t size) = 0;
  // Cuts the output to size bytes; the next Write goes there.
  [[nodiscard]] virtual bool Truncate(std::uint64_t size) = 0;
  [[nodiscard]] virtual std::uint64_t Position() const = 0;
};

class MemorySink final : public ZipSink {
 public:
  bool Write(const void* data, std::size_t size) override;
  bool WriteAt(std::uint64_t position, const void* data, std::size_t size) override;
  bool Truncate(std::uint64_t size) override;
  std::uint64_t Position() const override { return bytes.size(); }
  std::vector<std::uint8_t> bytes;
};

class FileSink final : public ZipSink {
 public:
  FileSink() = default;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  ~FileSink() override;
  // Creates (or replaces) the output file.
  [[nodiscard]] bool Open(const std::filesystem::path& path);
  // Flushes and closes; false when anything written was lost.
  [[nodiscard]] bool Close();
  bool Write(const void* data, std::size_t size) override;
  bool WriteAt(std::uint64_t position, const void* data, std::size_t size) override;
  bool Truncate(std::uint64_t size) override;
  std::uint64_t Position() const override { return position_; }

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  std::uint64_t position_ = 0;
  bool failed_ = false;
};

// Distortions of one entry, for test fixtures. Unset fields leave the record correct.
struct EntryBend {
  std::optional<std::string> centralName;          // name in the central record
  std::optional<std::uint32_t> crc;                // CRC written in both headers
  std::optional<std::uint16_t> method;             // method number written (data unchanged)
  std::optional<std::uint32_t> uncompressedSize;   // declared size in both headers
  std::optional<std::uint32_t> compressedSize;     // declared size in both headers
  std::optional<std::uint32_t> localHeaderOffset;  // offset written in the central record
  // As a streaming writer leaves them: flag bit 3, CRC and sizes 0 in the local header, the
  // real values in a data descriptor after the data and in the central record.
  bool dataDescriptor = false;
};

struct ZipEntryOptions {
  std::string name;  // as stored: 8-bit text, "/" between folders
  std::uint16_t method = kDeflated;
  int level = 6;                  // zlib level for deflated entries
  std::uint16_t dosDate = 0x58C1;  // 2024-06-01
  std::uint16_t dosTime = 0x6000;  // 12:00:00
  std::uint32_t externalAttributes = 0x20;  // FILE_ATTRIBUTE_ARCHIVE
  std::uint16_t versionMadeBy = 20;  // high byte: host system (0 MS-DOS, 3 Unix)
  std::string localExtra;
  std::string centralExtra;
  std::string comment;  // file comment in the central record
  EntryBend bend;
};

// What was written for one entry, so tests can damage particular bytes.
struct WrittenEntry {
  std::uint64_t localHeaderOffset = 0;
  std::uint64_t dataOffset = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
};

// Overrides of one end record's fields; unset fields are the true values.
struct EndRecordBend {
  std::optional<std::uint16_t> thisDisk;
  std::optional<std::uint16_t> directoryDisk;
  std::optional<std::uint16_t> recordsOnDisk;
  std::optional<std::uint16_t> totalRecords;
  std::optional<std::uint32_t> directorySize;
  std::optional<std::uint32_t> directoryOffset;
  std::optional<std::string> comment;  // instead of the archive comment
};

struct FinishOptions {
  std::string comment;  // archive comment, at most 65,535 bytes
  // Offsets counted from the archive's own start instead of the file's start: wrong for an
  // archive that follows a program image.
  bool archiveRelativeOffsets = false;
  // One end record per element, written one after another (two make a decoy).
  std::vector<EndRecordBend> endRecords = std::vector<EndRecordBend>(1);
  std::uint64_t truncateBy = 0;  // drop this many bytes from the end of the output
};

class ZipWriter {
 public:
  // Entry data read in pieces (a span or a file).
  class Source;

  // The archive starts at the sink's current position (after a program image, say).
  explicit ZipWriter(ZipSink& sink);

  [[nodiscard]] bool Add(const ZipEntryOptions& options, std::span<const std::uint8_t> data,
                         WrittenEntry* written = nullptr);
  [[nodiscard]] bool Add(const ZipEntryOptions& options, std::string_view data, WrittenEntry* written = nullptr);
  // Streams a file into the archive without holding it in memory.
  [[nodiscard]] bool AddFile(const ZipEntryOptions& options, const std::filesystem::path& source,
                             WrittenEntry* written = nullptr);
  // For callers that produce an entry's data themselves (the packer compresses in
  // parallel): BeginEntry writes the local header with placeholders, WriteEntryData appends
  // data as it is to be stored, RestartEntryData drops what was appended (to store an entry
  // after all), EndEntry completes the local header with the method, CRC and uncompressed
  // size given (the compressed size is what was appended) and records the entry for the
  // central directory. options.method and options.level are not used; bends are not applied.
  [[nodiscard]] bool BeginEntry(const ZipEntryOptions& options);
  [[nodiscard]] bool WriteEntryData(const void* data, std::size_t size);
  [[nodiscard]] bool RestartEntryData();
  [[nodiscard]] bool EndEntry(std::uint16_t method, std::uint32_t crc, std::uint64_t uncompressedSize,
                              WrittenEntry* written = nullptr);

  // Writes the central directory and the end record(s).
  [[nodiscard]] bool Finish(const FinishOptions& options = {});

  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] std::uint64_t archiveStart() const { return archiveStart_; }

 private:
  struct Central {
    ZipEntryOptions options;
    std::uint16_t method;
    std::uint32_t crc, compressedSize, uncompressedSize;
    std::uint64_t localHeaderOffset;
  };
  bool AddFrom(const ZipEntryOptions& options, Source& source, WrittenEntry* written);
  bool Fail(std::string message);

  // The entry between BeginEntry and EndEntry.
  struct OpenEntry {
    ZipEntryOptions options;
    std::uint64_t headerOffset = 0;
    std::uint64_t dataOffset = 0;
  };
  std::optional<OpenEntry> open_;

  ZipSink& sink_;
  std::uint64_t archiveStart_;
  std::vector<Central> entries_;
  std::string error_;
};

// Reads a whole file (test and tool convenience).
[[nodiscard]] bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>* bytes);
[[nodiscard]] bool WriteWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace nv::pack
