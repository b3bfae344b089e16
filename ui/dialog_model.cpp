// The dialogs' decisions and texts, free of any window.
#include "ui/dialog_model.h"

#include <cstring>
#include <vector>

#include "package/package_definition.h"
#include "resources/strings.h"
#include "ui/dialog_command.h"

namespace nv::ui {

// The && order keeps the reads in bounds: value[1] is read only once value[0] is '1', so an empty
// string stops at its terminator, and null gives false.
bool IsExactlyOne(const char16_t* value) { return value && value[0] == u'1' && value[1] == 0; }

bool WantsLargeWindow(const package::PackageDefinition& package) {
  return IsExactlyOne(package.GetSetting(kSettingLargeWindow));
}

MainDialogFeatures ReadMainDialogFeatures(const package::PackageDefinition& package) {
  MainDialogFeatures features;
  features.viewContents = !IsExactlyOne(package.GetSetting(kSettingDisableViewContents));
  features.extract = !IsExactlyOne(package.GetSetting(kSettingDisableExtract));
  // Install needs two things: the setting must not be exactly "1", and the package must have an
  // installation command; without a command it is off even with no setting.
  features.install = !IsExactlyOne(package.GetSetting(kSettingDisableInstall)) && package.GetInstallCommand() != nullptr;
  return features;
}

ButtonLayout ChooseButtons(bool extractAllowed, bool installAllowed) {
  ButtonLayout layout;
  // installShown keeps its default true here. Without Install, extractShown also keeps its default
  // true, so Extract is shown whatever extractAllowed says.
  if (installAllowed) {
    layout.extractShown = extractAllowed;
    layout.defaultButton = kCommandInstall;
    layout.promptId = extractAllowed ? IDS_PROMPT_INSTALL_EXTRACT : IDS_PROMPT_INSTALL;
  } else {
    layout.installShown = false;
    layout.extractInInstallPlace = true;
    layout.defaultButton = kCommandExtract;
    layout.promptId = IDS_PROMPT_EXTRACT;
  }
  return layout;
}

std::u16string ComposeDescription(std::u16string_view name, std::u16string_view version,
                                  const std::optional<ConfiguredStamp>& stamp, std::u16string_view description,
                                  const DescriptionLabels& labels) {
  std::u16string text;
  // reserve is only a capacity hint; labels longer than the 64 spare characters just make append
  // grow the string.
  text.reserve(name.size() + version.size() + description.size() + 64);
  text.append(name).append(u"\r\n").append(labels.version).append(version);
  if (stamp) text.append(u"\r\n").append(labels.lastConfigured).append(stamp->date).append(u", ").append(stamp->time);
  text.append(u"\r\n\r\n").append(description);
  return text;
}

std::string LicenseDisplayText(std::string_view text) {
  const std::size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  std::string display;
  // Twice the size is the worst case, a text made only of line feeds: "\n\n" becomes four bytes.
  display.reserve(text.size() * 2);
  for (const char c : text) {
    if (c == '\n') display.push_back('\r');
    display.push_back(c);
  }
  return display;
}

bool HasLicense(const package::PackageDefinition& package) {
  std::uint32_t size = 0;
  // This is a size query with no buffer, so the result only says whether a license exists; an
  // empty license text still counts.
  return package.ReadLicense(nullptr, &size);
}

std::optional<std::string> ReadLicenseDisplayText(const package::PackageDefinition& package) {
  std::uint32_t size = 0;
  if (!package.ReadLicense(nullptr, &size) || size == 0) return std::nullopt;
  // The buffer comes back zero-filled beyond the text, so it always ends in a NUL, even
  // when the second read fails.
  std::vector<std::uint8_t> buffer(size, 0);
  (void)package.ReadLicense(buffer.data(), &size);
  // The whole buffer is passed; LicenseDisplayText stops at the first NUL, which drops the
  // zero-filled tail.
  return LicenseDisplayText(std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
}

std::string SizeText(std::uint32_t size) { return std::to_string(size); }

}  // namespace nv::ui
