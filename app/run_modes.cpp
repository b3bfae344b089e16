// The package run modes, in their order of precedence: extraction, silent installation,
// main dialog. The archive must open for each; the definition must load for the last two.
#include "app/run_modes.h"


#include "archive/package_archive.h"
#include "install/install_driver.h"
#include "package/package_definition.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/system.h"
#include "resources/strings.h"

namespace nv::app {

namespace {

// The program's own file and the package it carries; they live for the whole mode.
struct LoadedPackage {
  archive::PackageArchive archive;
  package::PackageDefinition package;
};

int ExtractMode(SetupApp& app, ui::UserInterface& ui, LoadedPackage& loaded) {
  // No definition is loaded in this mode, so no license can be asked for: the question is
  // asked all the same, and a package that could answer it would stop the extraction.
  std::uint32_t licenseSize = 0;
  if (loaded.package.ReadLicense(nullptr, &licenseSize)) return 3;
  if (app.extractFolder.size() > kMaxExtractFolder) return 0;
  // A relative folder is taken against the current directory at start, since the
  // extraction writes only below absolute folders; an empty one stays empty and fails.
  const std::u16string folder = platform::AbsolutePath(app.extractFolder);
  install::DriverContext context{loaded.archive, loaded.package, ui, platform::WholeCommandLine()};
  return install::RunPackage(context, nullptr, &folder, false, true);
}

}  // namespace

int RunPackageModes(SetupApp& app, ui::UserInterface& ui, const std::u16string& language) {
  const std::u16string programPath = platform::ModulePath();
  LoadedPackage loaded;
  // A program path over the path limit is refused like a file that is no package: every
  // mode would otherwise work on a path the program cannot keep.
  if (programPath.empty() || programPath.size() > platform::kMaxPath ||
      loaded.archive.Open(programPath) != archive::ARC_OK) {
    ui.ShowMessage(nullptr, IDS_NOT_A_PACKAGE, platform::MessageIcon::Error);
    app.exitCode = 0;
    return 0;
  }

  if (app.extractMode) return ExtractMode(app, ui, loaded);

  bool loadedDefinition = loaded.package.LoadForModule(programPath, language.c_str());
  if (!loadedDefinition) {
    std::u16string entryName;
    if (package::FindPackageDefinition(loaded.archive, &entryName))
      loadedDefinition = loaded.package.Load(programPath, entryName, language.c_str());
  }
  if (!loadedDefinition) {
    if (!app.silentMode) ui.ShowMessage(nullptr, IDS_NOT_A_PACKAGE, platform::MessageIcon::Error);
    app.exitCode = 0;
    return app.exitCode;
  }

  ui.LoadProgramIcons();
  if (app.silentMode) {
    install::DriverContext context{loaded.archive, loaded.package, ui, platform::WholeCommandLine()};
    app.exitCode = install::RunPackage(context, nullptr, nullptr, true, true);
    return app.exitCode;
  }

  const auto text = [](const char16_t* value) { return value ? std::u16string(value) : std::u16string(); };
  ui::PackageSummary summary{text(loaded.package.GetName()), text(loaded.package.GetVersion()),
                             text(loaded.package.GetDescription())};
  summary.archive = &loaded.archive;
  summary.package = &loaded.package;
  summary.runPackage = [&](void* owner, bool install) {
    install::DriverContext context{loaded.archive, loaded.package, ui, platform::WholeCommandLine()};
    return install::RunPackage(context, owner, nullptr, install, false);
  };
  // A front end without a main dialog (a test double) shows nothing and leaves exitCode
  // as it is: 1, the code of a main dialog that ended without any command.
  (void)ui.RunMainDialog(summary, app.exitCode);
  return app.exitCode;
}

}  // namespace nv::app
