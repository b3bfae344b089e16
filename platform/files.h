// Files and folders. Paths are UTF-16 with "\" as the separator, as the core builds them;
// the POSIX implementation turns every "\" into "/" before it asks the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nv::platform {

// The longest path, in characters, that the program accepts anywhere. Longer paths are
// refused by the callers with a clear failure, never cut.
inline constexpr std::size_t kMaxPath = 260;

// The last error code of the calling thread's most recent failed platform call
// (GetLastError on Windows, errno on POSIX).
[[nodiscard]] std::uint32_t LastError();

enum class SeekOrigin { Begin, Current, End };

// An open file; closed by its destructor.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  // Opens an existing file for reading; other readers may open it at the same time.
  [[nodiscard]] static File OpenForRead(std::u16string_view path);
  // Creates a file for writing, replacing one of the same name; no sharing.
  [[nodiscard]] static File CreateForWrite(std::u16string_view path);

  [[nodiscard]] bool IsOpen() const { return handle_ != kInvalid; }
  void Close();

  // Reads up to size bytes; *bytesRead is 0 at the end of the file.
  [[nodiscard]] bool Read(void* buffer, std::size_t size, std::size_t* bytesRead);
  // Writes all size bytes or fails.
  [[nodiscard]] bool Write(const void* data, std::size_t size);
  [[nodiscard]] bool Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition = nullptr);
  [[nodiscard]] bool Size(std::uint64_t* size) const;
  // Sets the creation and last-write times to an MS-DOS date and time taken as local time;
  // the last-access time is kept.
  [[nodiscard]] bool SetTimesFromDos(std::uint16_t dosDate, std::uint16_t dosTime);

 private:
  static constexpr std::intptr_t kInvalid = -1;
  explicit File(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = kInvalid;
};

// Applies the external attributes of a ZIP entry to an extracted file. Windows: all 32
// bits go to SetFileAttributesW. POSIX: the read-only bit of the low byte clears the write
// bits; permission bits in the high 16 bits (mask 0777) are applied when present.
[[nodiscard]] bool ApplyZipAttributes(std::u16string_view path, std::uint32_t externalAttributes);

enum class CreateFolderResult { Created, AlreadyExists, Failed };
// Creates one folder (its parent must exist). AlreadyExists covers a file or folder of
// that name.
[[nodiscard]] CreateFolderResult CreateFolder(std::u16string_view path);

[[nodiscard]] bool FileExists(std::u16string_view path);
[[nodiscard]] bool FolderExists(std::u16string_view path);

}  // namespace nv::platform
