// RunPackage: refuse, make the working folder, check space, extract, stage the
// configuration, run and wait for the installation program, translate, clean up.
#include "install/install_driver.h"

#include <memory>
#include <vector>

#include "install/config_staging.h"
#include "install/installer_command.h"
#include "install/working_folders.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "resources/strings.h"

namespace nv::install {

namespace {

using platform::MessageIcon;

// Puts the current directory back on every way out.
class CurrentFolderGuard {
 public:
  // Saves the current folder once, at construction; an empty saved path means nothing is restored.
  CurrentFolderGuard() : saved_(platform::CurrentFolder()) {}
  CurrentFolderGuard(const CurrentFolderGuard&) = delete;
  CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;
  ~CurrentFolderGuard() { Restore(); }
  // May be called several times, each time setting the saved folder again.
  void Restore() {
    if (!saved_.empty()) (void)platform::SetCurrentFolder(saved_);
  }

 private:
  std::u16string saved_;
};

void DeleteWorkingFolder(DriverContext& context, const std::u16string& folder) {
  std::vector<std::u16string> leftBehind;
  // When the tree cannot be deleted, the folder itself is also named, so the report is never
  // silent.
  if (!DeleteFolderTree(folder, &leftBehind)) leftBehind.push_back(folder);
  if (!leftBehind.empty()) context.ui.ReportLeftBehind(leftBehind);
}

}  // namespace

std::u16string FormatDiskSpaceText(std::u16string text, std::uint64_t required, std::uint64_t available) {
  // The third value is only meaningful when required exceeds available, which is the only case in
  // which RunPackage calls this.
  const std::uint64_t values[3] = {required, available, required - available};
  std::size_t from = 0;
  for (std::uint64_t value : values) {
    const std::size_t at = text.find(u"%lu", from);
    if (at == std::u16string::npos) break;
    std::u16string digits;
    do {
      digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
      value /= 10;
    } while (value != 0);
    // Example: "%lu needed" with required 1200 becomes "1200 needed"; the next search starts after
    // the inserted digits, and missing placeholders simply end the loop.
    text.replace(at, 3, digits);
    from = at + digits.size();
  }
  return text;
}

bool ExtractProgress(void* userData, const archive::ExtractProgressInfo* info) {
  auto* progress = static_cast<ui::ProgressDisplay*>(userData);
  if (!progress || !info) return true;
  const auto total = static_cast<std::int32_t>(info->total);
  if (total <= 0) return true;
  // Example: index 3 of total 8 gives 37.5, which is cut to 37.
  progress->SetPercent(static_cast<int>(static_cast<double>(info->index) / total * 100.0));
  return true;
}

int RunPackage(DriverContext& context, void* owner, const std::u16string* folder, bool install, bool silent) {
  const package::PackageDefinition& package = context.package;
  ui::UserInterface& ui = context.ui;
  const bool interactive = !silent;

  if (install) {
    const char16_t* disabled = package.GetSetting(u"DISABLE_INSTALL_BUTTON");
    // A disabled installation, or one with no command, is refused before any folder is made or
    // changed.
    if (disabled && std::u16string_view(disabled) == u"1") return 0;
    if (!package.GetInstallCommand()) return 0;
  }

  CurrentFolderGuard currentFolder;
  std::u16string working;
  if (install) {
    if (!CreateTempFolder(&working)) return 0;
  } else if (folder) {
    working = *folder;
  } else if (!BrowseForFolder(ui, owner, &working)) {
    return 0;
  }
  // An extraction folder that does not exist yet is made, as the extraction itself would;
  // a folder made here (or the temporary folder) that stays empty after an early refusal
  // is removed again.
  bool madeFolder = install;
  // Only a missing folder with a local root is created here; otherwise the extraction is left to
  // make it.
  if (!install && !working.empty() && !platform::FolderExists(working) &&
      platform::LocalRootLength(working) != 0 && archive::CreateFolderPath(working))
    madeFolder = true;
  const auto dropEmptyTempFolder = [&] {
    if (!madeFolder) return;
    currentFolder.Restore();
    // A folder that cannot go now goes at the next restart, or is named, never kept silently.
    if (!platform::RemoveEmptyFolder(working) && !platform::DeleteAtRestart(working)) {
      const std::u16string leftBehind[] = {working};
      ui.ReportLeftBehind(leftBehind);
    }
  };

  if (!platform::SetCurrentFolder(working)) {
    dropEmptyTempFolder();
    return 0;
  }

  std::uint64_t available = 0;
  // Free space that cannot be read counts as zero, so the check below refuses.
  if (!platform::FreeDiskSpace(&available)) available = 0;
  const std::uint64_t required = package.TotalUncompressedSize();
  // Equal values are refused too: required 1000 with 1000 available stops here.
  if (available <= required) {
    if (interactive)
      ui.ShowText(owner, FormatDiskSpaceText(ui.LoadText(IDS_NO_DISK_SPACE), required, available),
                  MessageIcon::Warning);
    dropEmptyTempFolder();
    return 0;
  }

  std::unique_ptr<ui::ProgressDisplay> progress;
  if (interactive) progress = ui.OpenProgress(owner);

  // With no progress window the pointer is null, and ExtractProgress then just returns true.
  const int extracted = context.archive.ExtractAll(working, ExtractProgress, progress.get());
  // Staging runs after the extraction so that the plain configuration replaces the extracted copy.
  if (extracted != archive::ARC_OK || !WriteConfigFile(context.archive, package)) {
    if (interactive) {
      ui.ShowMessage(owner, IDS_EXTRACT_FAILED, MessageIcon::Error);
      progress.reset();
      ui.DestroyOwner(owner);
    }
    // Only the temporary folder of an installation is deleted; a folder chosen for extraction
    // keeps whatever was extracted.
    if (install) {
      // Leave the folder first, so that it can go now rather than at the next restart.
      currentFolder.Restore();
      DeleteWorkingFolder(context, working);
    }
    return 0;
  }

  if (install) {
    const char16_t* name = package.GetName();
    ui.AddTrayIcon(owner, name ? std::u16string_view(name) : std::u16string_view());
  }
  if (interactive) {
    if (progress) progress->SetPercent(100);
    platform::SleepMilliseconds(context.pauseMilliseconds);
    progress.reset();
    if (install) ui.HideOwner(owner);
  }

  // An extraction ends here with the current folder restored, without starting any program.
  if (!install) {
    currentFolder.Restore();
    return 1;
  }

  std::u16string installerCommandLine;
  (void)BuildInstallerCommandLine(package, context.commandLine, &installerCommandLine);
  const InstallerLaunch launch = PrepareInstallerLaunch(working, package.GetInstallCommand(), installerCommandLine);

  platform::ProcessOutcome outcome;
  // Either limit counts as a failed start with the platform's error code, so MapReturnCode still
  // translates it.
  if (installerCommandLine.size() > kMaxInstallerCommandLine ||
      launch.commandLine.size() > platform::MaxCommandLineLength()) {
    outcome.startError = platform::CommandLineTooLongError();
  } else {
    outcome = platform::RunProgramAndWait(launch.program, launch.commandLine, working,
                                          context.waitSliceMilliseconds, [&ui] { ui.DispatchPendingMessages(); });
  }
  if (!outcome.started && interactive) {
    ui.RestoreOwner(owner);
    ui.ShowMessage(owner, IDS_INSTALLER_NOT_STARTED, MessageIcon::Error);
  }
  const std::uint32_t code = outcome.started ? outcome.exitCode : outcome.startError;
  const int result = package.MapReturnCode(static_cast<std::int32_t>(code));

  // The tray icon and owner go first, then the current folder is left so that the working folder
  // is no longer in use; after the pause it is deleted.
  ui.RemoveTrayIcon(owner);
  if (interactive) ui.DestroyOwner(owner);
  currentFolder.Restore();
  platform::SleepMilliseconds(context.pauseMilliseconds);
  DeleteWorkingFolder(context, working);
  return result;
}

}  // namespace nv::install
