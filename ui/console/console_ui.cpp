// The POSIX front end: messages on standard error, the command-line help as a usage table
// on standard output; no windows, no tray icon, no folder browser. Texts come from the
// compiled-in string table, in Japanese when the system language is Japanese, as the Windows
// resource loader would choose.
#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "platform/system.h"
#include "platform/text.h"
#include "resources/string_table.h"
#include "resources/strings.h"
#include "ui/user_interface.h"

namespace nv::ui {

namespace {

resources::Language SystemLanguage() {
  return platform::EqualsNoCase(platform::SystemLanguageName(), u"Japanese") ? resources::Language::Japanese
                                                                              : resources::Language::English;
}

// Terminal columns of a text: East Asian wide characters take two.
std::size_t Columns(std::u16string_view text) {
  std::size_t n = 0;
  for (char16_t c : text) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6);
    n += wide ? 2 : 1;
  }
  return n;
}

std::string Pad(std::u16string_view text, std::size_t width) {
  std::string out = platform::Utf16ToUtf8(text);
  for (std::size_t n = Columns(text); n < width; ++n) out.push_back(' ');
  return out;
}

class ConsoleInterface final : public UserInterface {
 public:
  void ShowMessage(void* owner, std::uint32_t textId, platform::MessageIcon icon) override {
    ShowText(owner, LoadText(textId), icon);
  }

  void ShowText(void* owner, std::u16string_view text, platform::MessageIcon icon) override {
    platform::ShowMessageBox(owner, text, LoadText(IDS_CAPTION), icon);
  }

  std::u16string LoadText(std::uint32_t textId) override { return std::u16string(resources::LoadText(textId, SystemLanguage())); }

  void RunHelpDialog(int&) override {
    // Nothing to close on a console: the table is printed and the help mode ends.
    PrintUsage();
  }

  bool RunMainDialog(const PackageSummary& summary, int&) override {
    // No dialog on a console: the package is described and the ways to run it are listed;
    // exitCode keeps its value, as a main dialog closed without a command leaves it.
    std::string out = platform::Utf16ToUtf8(summary.name) + "\n";
    if (!summary.version.empty()) out += platform::Utf16ToUtf8(LoadText(IDS_VERSION_LABEL) + summary.version) + "\n";
    if (!summary.description.empty()) out += platform::Utf16ToUtf8(summary.description) + "\n";
    out += "\n";
    std::fputs(out.c_str(), stdout);
    PrintUsage();
    return true;
  }

  FolderChoice BrowseForFolder(void*, std::u16string*) override { return FolderChoice::Unavailable; }
  std::unique_ptr<ProgressDisplay> OpenProgress(void*) override { return nullptr; }
  void LoadProgramIcons() override {}
  void AddTrayIcon(void*, std::u16string_view) override {}
  void RemoveTrayIcon(void*) override {}
  void DispatchPendingMessages() override {}
  void HideOwner(void*) override {}
  void RestoreOwner(void*) override {}
  void DestroyOwner(void*) override {}

  void ReportLeftBehind(std::span<const std::u16string> paths) override {
    for (const auto& path : paths) {
      // Paths are built with "\" between folders; the system names them with "/".
      std::string native = platform::Utf16ToUtf8(path);
      for (char& c : native)
        if (c == '\\') c = '/';
      std::fprintf(stderr, "norvale-setup: could not delete %s\n", native.c_str());
    }
  }

 private:
  void PrintUsage() {
    const auto& help = resources::LoadHelpText(SystemLanguage());
    std::size_t width = Columns(help.parameterHeading);
    for (const auto& row : help.rows) width = Columns(row.option) > width ? Columns(row.option) : width;
    width += 3;
    std::string out = platform::Utf16ToUtf8(help.caption) + "\n\n";
    out += Pad(help.parameterHeading, width) + platform::Utf16ToUtf8(help.descriptionHeading) + "\n";
    for (const auto& row : help.rows)
      out += Pad(row.option, width) + platform::Utf16ToUtf8(row.description) + "\n";
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
  }
};

}  // namespace

std::unique_ptr<UserInterface> CreateUserInterface(void*) { return std::make_unique<ConsoleInterface>(); }

}  // namespace nv::ui
