// What the main, license and contents dialogs show, decided without a window: the settings
// that switch features off, the button arrangement and prompt, the description box's text,
// the license text as the edit control takes it, and the size column's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nv::package {
class PackageDefinition;
}
namespace nv::archive {
class PackageArchive;
}

namespace nv::ui {

// Settings of the package data file that steer the dialogs.
inline constexpr char16_t kSettingLargeWindow[] = u"LARGE_WINDOW";
inline constexpr char16_t kSettingDisableViewContents[] = u"DISABLE_VIEW_CONTENTS";
inline constexpr char16_t kSettingDisableExtract[] = u"DISABLE_EXTRACT_BUTTON";
inline constexpr char16_t kSettingDisableInstall[] = u"DISABLE_INSTALL_BUTTON";

// A setting switches its feature only when its value is exactly "1": "01", " 1", "true"
// and a missing setting do not count.
[[nodiscard]] bool IsExactlyOne(const char16_t* value);

// True when the package asks for the tall main dialog (template 115 instead of 101).
[[nodiscard]] bool WantsLargeWindow(const package::PackageDefinition& package);

// What the package allows the main dialog to offer.
struct MainDialogFeatures {
  bool viewContents = true;  // the system-menu item
  bool extract = true;       // the Extract... button
  bool install = true;       // the Install button: also off without an installation command
};
[[nodiscard]] MainDialogFeatures ReadMainDialogFeatures(const package::PackageDefinition& package);

// Which button is offered, which is the default and has the focus, and which prompt (string
// id) goes above them.
struct ButtonLayout {
  bool installShown = true;        // false: the Install button is disabled and hidden
  bool extractShown = true;        // false: the Extract button is disabled and hidden
  bool extractInInstallPlace = false;  // Extract moves into the hidden Install's place
  unsigned defaultButton = 0;      // command id of the default button, which has the focus
  unsigned promptId = 0;
};
// The table of the main dialog. Without Install the Extract button is offered even when the
// package disables it: a dialog with no action at all would help nobody.
[[nodiscard]] ButtonLayout ChooseButtons(bool extractAllowed, bool installAllowed);

// The date and time of the configuration entry, already formatted.
struct ConfiguredStamp {
  std::u16string date;
  std::u16string time;
};

// Labels of the description box (strings 201 and 202).
struct DescriptionLabels {
  std::u16string version;         // "Version: "
  std::u16string lastConfigured;  // "Last Configured: "
};

// The description box's text, lines separated by CR LF: the name; the version label and the
// version; when stamp is given, the last-configured label, the date, ", " and the time; an
// empty line; the description unchanged (the description box takes a lone LF as a line
// break too). A missing piece is empty text: the lines stay.
[[nodiscard]] std::u16string ComposeDescription(std::u16string_view name, std::u16string_view version,
                                                const std::optional<ConfiguredStamp>& stamp,
                                                std::u16string_view description, const DescriptionLabels& labels);

// The license text as the edit control shows it: read up to the first NUL byte; every line
// feed becomes CR LF and every other byte stays (so CR LF in the file becomes CR CR LF).
[[nodiscard]] std::string LicenseDisplayText(std::string_view text);

// The license of the package for its language as the edit control shows it; nothing when
// the package has no license text.
[[nodiscard]] std::optional<std::string> ReadLicenseDisplayText(const package::PackageDefinition& package);

// True when the package has a license text that must be accepted first.
[[nodiscard]] bool HasLicense(const package::PackageDefinition& package);

// A size as an unsigned decimal number without separators.
[[nodiscard]] std::string SizeText(std::uint32_t size);

}  // namespace nv::ui
