// Extraction: entries to memory, to files, and the whole archive below a folder.
#include <algorithm>
#include <memory>
#include <new>

#include "archive/entry_stream.h"
#include "archive/package_archive.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace nv::archive {

namespace {

// ExtractToFile moves data through one chunk of this size, reused for every pass of its loop.
constexpr std::size_t kOutputChunkSize = 65536;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// A component that Windows resolves to the parent folder: "..", and ".." followed only by
// dots and spaces, which the system trims away.
bool IsParentComponent(std::u16string_view part) {
  if (part.size() < 2 || part[0] != u'.' || part[1] != u'.') return false;
  return std::all_of(part.begin() + 2, part.end(), [](char16_t c) { return c == u'.' || c == u' '; });
}

// A component that Windows opens as a device, not a file: CON, PRN, AUX, NUL, COM0 to COM9 and
// LPT0 to LPT9 (superscript digits 1 to 3 too), CONIN$ and CONOUT$, in any letter case, alone
// or before an extension, with the blanks Windows trims. Data "extracted" there is thrown
// away or sent to the device, and the entry would count as written.
bool IsDeviceComponent(std::u16string_view part) {
  std::u16string_view base = part.substr(0, part.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
  std::u16string upper;
  for (char16_t c : base) upper.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c);
  if (upper == u"CON" || upper == u"PRN" || upper == u"AUX" || upper == u"NUL" || upper == u"CONIN$" ||
      upper == u"CONOUT$")
    return true;
  if (upper.size() != 4 || (upper.compare(0, 3, u"COM") != 0 && upper.compare(0, 3, u"LPT") != 0)) return false;
  const char16_t digit = upper[3];
  return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

bool CreateOneFolder(const std::u16string& path) {
  switch (platform::CreateFolder(path)) {
    case platform::CreateFolderResult::Created:
      return true;
    case platform::CreateFolderResult::AlreadyExists:
      return platform::FolderExists(path);  // a file of that name is not a folder
    case platform::CreateFolderResult::Failed:
      break;
  }
  return false;
}

}  // namespace

bool IsSafeEntryName(std::u16string_view name) {
  if (!name.empty() && IsSeparator(name[0])) return false;
  if (name.find(u':') != std::u16string_view::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::u16string_view part = name.substr(start, end - start);
    if (IsParentComponent(part) || IsDeviceComponent(part)) return false;
    start = end + 1;
  }
  return true;
}

bool CreateFolderPath(std::u16string_view path) {
  const std::size_t root = platform::LocalRootLength(path);
  if (root == 0 || path.size() > platform::kMaxPath) return false;
  // A trailing separator names the same folder.
  std::u16string full(path);
  while (full.size() > root && IsSeparator(full.back())) full.pop_back();
  if (full.size() <= root) return platform::FolderExists(full);

  if (CreateOneFolder(full)) return true;
  // Create every missing folder from the root down; "\" and "/" both separate.
  for (std::size_t i = root; i <= full.size(); ++i) {
    if (i < full.size() && !IsSeparator(full[i])) continue;
    if (i > root && IsSeparator(full[i - 1])) continue;  // doubled separator: nothing between
    if (!CreateOneFolder(full.substr(0, i))) return false;
  }
  return true;
}

int ArchiveEntry::ReadToMemory(void* buffer, std::size_t size) const {
  if (method_ != kMethodStored && method_ != kMethodDeflated) return ARC_BAD_FORMAT;
  const std::size_t wanted = std::min<std::size_t>(size, uncompressedSize_);
  if (uncompressedSize_ > 0 && (buffer == nullptr || size == 0)) return ARC_BAD_ARGUMENT;

  EntryStream stream(*this);
  const int opened = stream.OpenStream();
  if (opened != ARC_OK) return opened;
  if (wanted > 0) {
    std::size_t delivered = 0;
    const int status = stream.ReadStream(buffer, wanted, &delivered);
    if (status != ARC_OK) {
      (void)stream.CloseStream();
      return status;
    }
    if (delivered != wanted) {  // cannot happen with ARC_OK; never report a short read as success
      (void)stream.CloseStream();
      return ARC_STREAM_END;
    }
  }
  return stream.CloseStream();
}

int ArchiveEntry::ExtractToFile(std::u16string_view path) const {
  if (path.empty() || path.size() > kMaxOutputPath) return ARC_CREATE_FAILED;

  // Make the folders above the file; a missing one makes the creation below fail.
  const auto lastSeparator = path.find_last_of(u"\\/");
  if (lastSeparator != std::u16string_view::npos) (void)CreateFolderPath(path.substr(0, lastSeparator + 1));

  platform::File out = platform::File::CreateForWrite(path);
  if (!out.IsOpen()) return ARC_CREATE_FAILED;

  int result = ARC_OK;
  {
    EntryStream stream(*this);
    result = stream.OpenStream();
    if (result == ARC_OK) {
      std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[kOutputChunkSize]);
      if (!chunk) {
        result = ARC_NO_MEMORY;
      } else {
        for (;;) {
          std::size_t delivered = 0;
          const int status = stream.ReadStream(chunk.get(), kOutputChunkSize, &delivered);
          if (delivered > 0 && !out.Write(chunk.get(), delivered)) {
            result = ARC_CREATE_FAILED;  // the output could not be written
            break;
          }
          if (status != ARC_OK) {
            result = status;
            break;
          }
          if (delivered == 0) break;
        }
      }
      const int closed = stream.CloseStream();
      if (result == ARC_OK) result = closed;
    }
  }

  // Times and attributes are set whatever the copy's result.
  (void)out.SetTimesFromDos(static_cast<std::uint16_t>(dosDate_), static_cast<std::uint16_t>(dosTime_));
  out.Close();
  (void)platform::ApplyZipAttributes(path, externalAttributes_);
  return result;
}

int PackageArchive::ExtractAll(std::u16string_view folder, ExtractCallback callback, void* userData) const {
  if (platform::LocalRootLength(folder) == 0 || folder.size() > platform::kMaxPath) return ARC_ERROR;

  // Every output path is checked before anything is written, so that a hostile or
  // oversized archive leaves nothing behind.
  const bool folderEndsWithSeparator = !folder.empty() && IsSeparator(folder.back());
  const std::size_t prefixLength = folder.size() + (folderEndsWithSeparator ? 0 : 1);
  for (const ArchiveEntry& entry : entries_) {
    if (!IsSafeEntryName(entry.wideName_)) return ARC_BAD_FORMAT;
    if (prefixLength + entry.wideName_.size() > kMaxOutputPath) return ARC_CREATE_FAILED;
  }

  if (!CreateFolderPath(folder)) return ARC_ERROR;
  const auto total = static_cast<std::uint32_t>(entries_.size());
  std::u16string path;
  for (std::uint32_t i = 0; i < total; ++i) {
    const ArchiveEntry& entry = entries_[i];
    path.assign(folder);
    if (!folderEndsWithSeparator) path.push_back(u'\\');
    path.append(entry.wideName_);

    if (callback) {
      const ExtractProgressInfo info{i + 1, total, path.c_str()};
      if (!callback(userData, &info)) return ARC_OK;
    }
    if (IsSeparator(path.back())) {
      path.pop_back();
      if (!CreateFolderPath(path)) return ARC_ERROR;
    } else {
      const int result = entry.ExtractToFile(path);
      if (result != ARC_OK) return result;
    }
  }
  return ARC_OK;
}

}  // namespace nv::archive
