// The plain configuration file, written over its extracted copy.
#include "install/config_staging.h"

#include "platform/files.h"

namespace nv::install {

bool WriteConfigFile(const archive::PackageArchive& archive, const package::PackageDefinition& package) {
  const std::u16string& name = package.ConfigFileName();
  if (!package.HasConfigFile() || name.empty() || !archive.FindEntry(name)) return true;
  const std::vector<std::uint8_t>* bytes = package.ConfigData();
  if (!bytes) return false;
  platform::File file = platform::File::CreateForWrite(name);
  if (!file.IsOpen()) return false;
  return file.Write(bytes->data(), bytes->size());
}

}  // namespace nv::install
