// Fuzz target for package loading: the input is a whole program file (a package archive
// after whatever precedes it). It is loaded the way startup does it (the definition named
// setup.xml, else the one found by its root), then every query runs and is checked against
// what the archive itself says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "archive/package_archive.h"
#include "package/package_definition.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Reads a query's text to its end, so a dangling or unterminated result shows up.
std::size_t Length(const char16_t* text) {
  std::size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

// The file each input is written to, removed when the process ends. One object holds the
// path and removes the file, so the path cannot be destroyed before the removal.
struct InputFile {
  InputFile() {
    std::random_device seed;
    path = std::filesystem::temp_directory_path() /
           ("nv_package_fuzz_" + std::to_string(seed()) + std::to_string(seed()) + ".exe");
  }
  ~InputFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  std::filesystem::path path;
};

const std::filesystem::path& ProgramFile() {
  static const InputFile file;
  return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nv;
  {
    std::ofstream out(ProgramFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Check(out.good());
  }
  const std::u16string path = ProgramFile().u16string();

  archive::PackageArchive archive;
  const bool isArchive = archive.Open(path) == archive::ARC_OK;
  std::uint64_t total = 0;
  for (const archive::ArchiveEntry& entry : archive.Entries()) total += entry.uncompressedSize();

  package::PackageDefinition package;
  bool loaded = package.Load(path, u"setup.xml", u"ja");
  if (!loaded && isArchive) {
    std::u16string name;
    if (package::FindPackageDefinition(archive, &name)) {
      Check(!name.empty() && name.size() <= package::kMaxFileName);
      loaded = package.Load(path, name, u"ja");
    }
  }
  Check(!loaded || isArchive);
  Check(loaded == !package.archivePath().empty());
  Check(!loaded || package.definition().IsParsed());
  Check(package.TotalUncompressedSize() == (loaded ? total : 0));

  Length(package.GetPackageFileName());
  Length(package.GetName());
  Length(package.GetVersion());
  Length(package.GetDescription());
  Length(package.GetInstallCommand());
  Length(package.GetInstallParameters());
  Length(package.GetSetting(u"LARGE_WINDOW"));
  (void)package.IsSettingOn(u"DISABLE_INSTALL_BUTTON");
  const char16_t* argument = u"/q";
  const char16_t* mapped = package.MapArgument(argument);
  Check(mapped != nullptr);
  Length(mapped);
  for (std::int32_t code : {0, 1, -1, 3010, INT32_MIN, INT32_MAX}) (void)package.MapReturnCode(code);

  const package::ConfigFileInfo& info = package.configInfo();
  Check(info.fileName.size() <= package::kMaxFileName && info.uiFileName.size() <= package::kMaxFileName);
  Check(package.HasConfigFile() == !info.uiFileName.empty());
  Check(package.ConfigData() == nullptr || (loaded && !info.fileName.empty()));
  if (package.ConfigData() && info.encrypted) Check(package.ConfigData()->size() % 8 == 0);
  package::ConfigFileInfo copy = info;
  if (package.ReadConfiguration(&copy)) Check(copy.fileName.size() + copy.uiFileName.size() > 0);

  std::uint32_t needed = 0;
  if (package.ReadLicense(nullptr, &needed)) {
    Check(needed >= 5);
    // Only sizes the input could plausibly hold are read: the declared size is the archive's word.
    if (needed <= (1u << 20)) {
      std::vector<std::uint8_t> buffer(needed, 0xCC);
      std::uint32_t bufferSize = needed;
      if (package.ReadLicense(buffer.data(), &bufferSize))
        for (std::size_t i = needed - 5; i < needed; ++i) Check(buffer[i] == 0);
    }
  }

  package.Reset();
  Check(package.GetName() == nullptr && package.ConfigData() == nullptr && package.language() == u"en");
  return 0;
}
