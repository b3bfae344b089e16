// The package archive: the ZIP archive appended to the program file, its directory of
// entries, and the extraction of entries to memory, to files, or all of them below a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace nv::archive {

// Result codes of the archive layer: 0 is success, failures are small negative numbers.
// Callers treat any nonzero code as a failure; the codes tell a reader of the code why.
enum : int {
  ARC_OK = 0,
  ARC_ERROR = -1,          // no end record; input read failed; decompressor did not start;
                           // folder not created; destination not an absolute local path
  ARC_STREAM_END = -2,     // the entry's data ended before its declared size
  ARC_SEEK_FAILED = -3,    // file size unavailable; a seek failed
  ARC_CREATE_FAILED = -4,  // output file not created or not written; output path too long
  ARC_NO_MEMORY = -5,      // an allocation failed
  ARC_BAD_CRC = -6,        // CRC-32 of the full data differs from the entry's
  ARC_BAD_FORMAT = -7,     // bad signature; multi-disk archive; unknown method; damaged
                           // deflate data; an entry name that would leave the destination
  ARC_BAD_ARGUMENT = -8,   // missing buffer or zero size
  ARC_OPEN_FAILED = -9,    // the archive file did not open
};

// Compression methods that can be read.
inline constexpr std::uint32_t kMethodStored = 0;
inline constexpr std::uint32_t kMethodDeflated = 8;

// The longest output path, in characters, that extraction writes to (a path buffer of 262
// UTF-16 units with its terminator). Longer paths are refused, never cut.
inline constexpr std::size_t kMaxOutputPath = 261;

class PackageArchive;

// One entry of the archive, as its local header and central record describe it. Names,
// method, times, CRC and sizes come from the local header; the external attributes and the
// local header offset from the central record. Valid until its archive is closed, opened
// again or destroyed.
class ArchiveEntry {
 public:
  ArchiveEntry(ArchiveEntry&&) noexcept = default;
  ArchiveEntry& operator=(ArchiveEntry&&) noexcept = default;

  // The name bytes as stored (ANSI code page, "/" or "\" as folder separators), cut at the
  // first zero byte; empty when the entry has no name.
  [[nodiscard]] const std::string& name() const { return name_; }
  // The same name as UTF-16 text, converted from the ANSI code page.
  [[nodiscard]] const std::u16string& wideName() const { return wideName_; }
  [[nodiscard]] std::uint32_t method() const { return method_; }
  [[nodiscard]] std::uint32_t dosTime() const { return dosTime_; }
  [[nodiscard]] std::uint32_t dosDate() const { return dosDate_; }
  [[nodiscard]] std::uint32_t crc() const { return crc_; }
  [[nodiscard]] std::uint32_t compressedSize() const { return compressedSize_; }
  [[nodiscard]] std::uint32_t uncompressedSize() const { return uncompressedSize_; }
  [[nodiscard]] std::uint32_t externalAttributes() const { return externalAttributes_; }
  [[nodiscard]] std::uint32_t localHeaderOffset() const { return localHeaderOffset_; }
  // File position of the entry data: local header offset + 30 + name and extra lengths.
  [[nodiscard]] std::uint64_t dataOffset() const { return dataOffset_; }
  // True when the name ends in a folder separator: the entry stands for a folder.
  [[nodiscard]] bool IsFolder() const;

  // Delivers the first min(size, uncompressedSize) bytes of the entry into buffer, which
  // holds at least size bytes; no terminator is added. Each call reads the entry afresh.
  // ARC_OK only when all those bytes were delivered; the CRC is checked when the whole
  // entry was asked for. Data that ends early gives ARC_STREAM_END, damaged deflate data
  // ARC_BAD_FORMAT, a method other than 0 or 8 ARC_BAD_FORMAT, a null buffer or a zero size
  // for a non-empty entry ARC_BAD_ARGUMENT. An empty entry read with size 0 gives ARC_OK.
  [[nodiscard]] int ReadToMemory(void* buffer, std::size_t size) const;

  // Writes the entry's data to path (UTF-16, "\" or "/" separators), replacing any file
  // there, creating missing folders of an absolute path, then sets the file's times from
  // the entry's DOS date and time (local time) and its attributes from externalAttributes.
  // A path over kMaxOutputPath characters or a file that cannot be created or written gives
  // ARC_CREATE_FAILED. A failure after the file was created leaves what was written so far.
  [[nodiscard]] int ExtractToFile(std::u16string_view path) const;

 private:
  friend class PackageArchive;
  friend class EntryStream;
  ArchiveEntry() = default;

  std::string name_;
  std::u16string wideName_;
  std::uint32_t method_ = 0;
  std::uint32_t dosTime_ = 0;
  std::uint32_t dosDate_ = 0;
  std::uint32_t crc_ = 0;
  std::uint32_t compressedSize_ = 0;
  std::uint32_t uncompressedSize_ = 0;
  std::uint32_t externalAttributes_ = 0;
  std::uint32_t localHeaderOffset_ = 0;
  std::uint64_t dataOffset_ = 0;
  platform::File* file_ = nullptr;  // the archive's file, shared by all entries, not owned
};

// What ExtractAll tells its callback before each entry.
struct ExtractProgressInfo {
  std::uint32_t index = 0;          // 1-based number of the entry about to be extracted
  std::uint32_t total = 0;          // number of entries in the archive
  const char16_t* path = nullptr;   // output path of this entry (a folder's ends in its
                                    // separator); valid only during the call
};

// Called before each entry; returns true to go on, false to stop (the entry named in the
// record is then not written). userData is passed through unchanged.
using ExtractCallback = bool (*)(void* userData, const ExtractProgressInfo* info);

// A walk position for StartIteration / NextEntry / EndIteration.
struct EntryPosition {
  std::size_t next = 0;
  bool active = false;
};

// The archive. Closed after construction; Open reads the whole directory; the entries and
// the file handle they share live until Close, the next Open, or destruction. Not safe to use
// from two threads at once (all entries share one file position); separate instances on
// the same file are independent.
class PackageArchive {
 public:
  PackageArchive() = default;
  ~PackageArchive();
  PackageArchive(const PackageArchive&) = delete;
  PackageArchive& operator=(const PackageArchive&) = delete;

  // Opens path (UTF-16) for shared reading and reads its directory. Offsets in the archive
  // are file positions: an archive that follows a program image carries offsets counted
  // from the start of the whole file. Any failure leaves the archive closed.
  [[nodiscard]] int Open(std::u16string_view path);
  // Releases every entry and the file; returns ARC_OK. Safe when closed.
  int Close();
  [[nodiscard]] bool IsOpen() const { return file_.IsOpen(); }

  [[nodiscard]] std::uint32_t EntryCount() const { return static_cast<std::uint32_t>(entries_.size()); }
  // The entry at a zero-based index in central-directory order, or null past the end.
  [[nodiscard]] const ArchiveEntry* EntryAt(std::uint32_t index) const;
  // The first entry whose name equals name regardless of letter case, or null. An empty
  // name never matches.
  [[nodiscard]] const ArchiveEntry* FindEntry(std::u16string_view name) const;
  // All entries in central-directory order.
  [[nodiscard]] std::span<const ArchiveEntry> Entries() const { return entries_; }

  // A forward walk: StartIteration gives a position before the first entry, each NextEntry
  // moves on and returns the entry it stands on, or null after the last one.
  [[nodiscard]] EntryPosition StartIteration() const { return EntryPosition{0, true}; }
  [[nodiscard]] const ArchiveEntry* NextEntry(EntryPosition& position) const;
  void EndIteration(EntryPosition& position) const { position = EntryPosition{}; }

  // Creates folder (an absolute local path: "C:\..." on Windows, "/..." on POSIX) and writes
  // every entry below it in central-directory order, calling callback (may be null) before
  // each. Nothing is written when the destination is refused (ARC_ERROR), when an entry
  // name could leave the destination (a ".." component, a leading separator, a ":")
  // (ARC_BAD_FORMAT), or when an output path would exceed kMaxOutputPath characters
  // (ARC_CREATE_FAILED). The first failing entry ends the extraction with its code; entries
  // before it stay on disk. A callback that returns false stops with ARC_OK.
  [[nodiscard]] int ExtractAll(std::u16string_view folder, ExtractCallback callback, void* userData) const;

  [[nodiscard]] std::uint32_t centralDirectoryOffset() const { return centralDirectoryOffset_; }

 private:
  int ReadCentralDirectory();

  std::vector<ArchiveEntry> entries_;
  // Mutable: reading entries moves the shared file position, which is not archive state.
  mutable platform::File file_;
  std::uint32_t centralDirectoryOffset_ = 0;
};

// Creates folder and every missing folder above it. Only absolute local paths are
// accepted ("C:\" on Windows, "/" on POSIX; relative and network paths are refused); "\"
// and "/" both separate folders. True when the folder exists afterwards.
[[nodiscard]] bool CreateFolderPath(std::u16string_view path);

// True when name, an entry name as UTF-16 text, stays below the folder it is joined to: no
// leading separator, no ":" (drive letters, alternate streams), no component that means the
// parent folder ("..", or ".." followed only by dots and spaces, which Windows trims to
// ".."), and no component that Windows opens as a device ("NUL", "con.txt", "COM1"...).
[[nodiscard]] bool IsSafeEntryName(std::u16string_view name);

}  // namespace nv::archive
