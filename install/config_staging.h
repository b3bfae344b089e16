// Staging the package's configuration file in plain form in the working folder.
#pragma once

#include "archive/package_archive.h"
#include "package/package_definition.h"

namespace nv::install {

// Writes the configuration bytes the package holds (decrypted when stored encrypted) to
// the file ConfigFileName in the current directory, replacing the copy the extraction has
// just written. True when written, or when there is nothing to write: the package names no
// configuration user-interface file or no configuration file, or the archive has no entry
// of that name. False when the bytes are missing or the file cannot be written.
[[nodiscard]] bool WriteConfigFile(const archive::PackageArchive& archive, const package::PackageDefinition& package);

}  // namespace nv::install
