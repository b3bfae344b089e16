// Fuzz target: arbitrary bytes opened as a package archive; every entry is looked up, walked
// and read to memory. Reads are capped so that a declared size cannot ask for gigabytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/package_archive.h"

namespace {

// The file each input is written to, removed when the process ends. One object holds the
// path and removes the file, so the path cannot be destroyed before the removal.
struct InputFile {
  InputFile() {
    std::random_device seed;
    path = std::filesystem::temp_directory_path() /
           ("nv_archive_fuzz_" + std::to_string(seed()) + std::to_string(seed()) + ".zip");
  }
  ~InputFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  std::filesystem::path path;
};

const std::filesystem::path& InputPath() {
  static const InputFile file;
  return file.path;
}

bool WriteInput(const std::uint8_t* data, std::size_t size) {
#ifdef _WIN32
  std::FILE* f = _wfopen(InputPath().c_str(), L"wb");
#else
  std::FILE* f = std::fopen(InputPath().c_str(), "wb");
#endif
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nv::archive;
  if (!WriteInput(data, size)) std::abort();
  PackageArchive archive;
  if (archive.Open(InputPath().u16string()) != ARC_OK) {
    if (archive.IsOpen() || archive.EntryCount() != 0) std::abort();  // a failed open keeps nothing
    return 0;
  }

  std::uint32_t walked = 0;
  EntryPosition position = archive.StartIteration();
  while (const ArchiveEntry* entry = archive.NextEntry(position)) {
    if (entry != archive.EntryAt(walked)) std::abort();
    ++walked;
  }
  archive.EndIteration(position);
  if (walked != archive.EntryCount() || archive.EntryAt(walked) != nullptr) std::abort();

  constexpr std::size_t kCap = 1 << 20;
  std::vector<std::uint8_t> buffer;
  for (const ArchiveEntry& entry : archive.Entries()) {
    if (!entry.wideName().empty() && archive.FindEntry(entry.wideName()) == nullptr) std::abort();
    const std::size_t size = entry.uncompressedSize() < kCap ? entry.uncompressedSize() : kCap;
    buffer.assign(size, 0);
    const int status = entry.ReadToMemory(buffer.data(), size);
    if (status > 0 || status < ARC_OPEN_FAILED) std::abort();  // only the documented codes
    (void)IsSafeEntryName(entry.wideName());
  }
  return 0;
}
