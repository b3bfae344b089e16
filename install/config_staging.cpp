// The plain configuration file, written over its extracted copy.
#include "install/config_staging.h"

#include "platform/files.h"

namespace nv::install {

bool WriteConfigFile(const archive::PackageArchive& archive, const package::PackageDefinition& package) {
  const std::u16string& name = package.ConfigFileName();
  // Having nothing to stage counts as success, so the installation goes on with the extracted copy
  // unchanged.
  if (!package.HasConfigFile() || name.empty() || !archive.FindEntry(name)) return true;
  const platform::ByteArray* bytes = package.ConfigData();
  if (!bytes) return false;
  platform::File file = platform::File::CreateForWrite(name);
  if (!file.IsOpen()) return false;
  // The result is whatever Write returns for the whole byte span.
  return bytes->WithBytes([&file](std::span<const std::uint8_t> data) { return file.Write(data.data(), data.size()); });
}

}  // namespace nv::install
