// The real license dialog: its text, focus and the ways of accepting and declining.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "resources/dialog_ids.h"
#include "ui/tests/dialog_script.h"
#include "ui/win32/license_dialog.h"

namespace nv::ui {
namespace {

using namespace nv::ui::testing;

// Builds a package whose definition names license.txt as the English license and whose archive
// holds that entry with exactly the given bytes, so each test controls the text the gate reads.
UiPackage WithLicense(const std::string& text) {
  UiPackage p;
  p.packageData = PackageDataXml({}, {{"en", "license.txt"}});
  p.files.push_back({"license.txt", text});
  return p;
}

// The gate gets no owner window and writes the exit code through the reference; after it returns,
// the script must report Done, otherwise the test fails.
bool Gate(LoadedPackage& loaded, DialogScript& script, int& exitCode) {
  const bool passed = script.Run(
      [&] { return win32::PassLicenseGate(::GetModuleHandleW(nullptr), nullptr, loaded.package, exitCode); });
  EXPECT_TRUE(script.Done());
  return passed;
}

std::string TextA(HWND window) {
  // The buffer holds the length plus one for the terminator; the resize then trims it to the count
  // GetWindowTextA returned, so no trailing NUL stays in the string.
  std::string text(static_cast<std::size_t>(::GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

TEST(LicenseDialog, ShowsTheTextWithCancelAsDefaultAndFocused) {
  LoadedPackage loaded(WithLicense("Line one\nLine two\r\nLast"));
  std::string shown;
  HWND focus = nullptr, cancel = nullptr;
  LRESULT defId = 0;
  DialogScript script;
  script.Then(LicenseCaption(), [&](HWND d) {
    shown = TextA(::GetDlgItem(d, IDC_LICENSE_TEXT));
    focus = ::GetFocus();
    cancel = ::GetDlgItem(d, IDCANCEL);
    defId = ::SendMessageW(d, DM_GETDEFID, 0, 0);
    ::PostMessageW(d, WM_KEYDOWN, VK_RETURN, 0);  // Enter right away declines
  });
  int exitCode = 1;
  // Enter declines: the gate returns false and sets the exit code to 3.
  EXPECT_FALSE(Gate(loaded, script, exitCode));
  EXPECT_EQ(exitCode, 3);
  // Every LF becomes CRLF, even one already preceded by CR: "two\r\n" turns into "two\r\r\n".
  EXPECT_EQ(shown, "Line one\r\nLine two\r\r\nLast");
  EXPECT_EQ(focus, cancel);
  EXPECT_EQ(LOWORD(defId), IDCANCEL);
}

TEST(LicenseDialog, AcceptGoesOnEveryOtherWayDeclines) {
  const struct {
    const char* how;
    std::function<void(HWND)> action;
    bool accepted;
  } ways[] = {
      {"Accept", [](HWND d) { ::SendMessageW(::GetDlgItem(d, IDOK), BM_CLICK, 0, 0); }, true},
      {"Cancel", [](HWND d) { ::SendMessageW(::GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0); }, false},
      {"Esc", [](HWND d) { ::PostMessageW(d, WM_KEYDOWN, VK_ESCAPE, 0); }, false},
      {"close box", [](HWND d) { ::PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, false},
  };
  // One loaded package serves all four ways; each way gets a fresh script and an exit code
  // starting at 1, which only Accept leaves unchanged.
  LoadedPackage loaded(WithLicense("Terms."));
  for (const auto& way : ways) {
    DialogScript script;
    script.Then(LicenseCaption(), way.action);
    int exitCode = 1;
    EXPECT_EQ(Gate(loaded, script, exitCode), way.accepted) << way.how;
    EXPECT_EQ(exitCode, way.accepted ? 1 : 3) << way.how;
  }
}

TEST(LicenseDialog, EmptyLicenseShowsAnEmptyBoxAndAcceptWorks) {
  // An empty license file still opens the dialog, unlike the package without a license below.
  LoadedPackage loaded(WithLicense(""));
  int length = -1;
  DialogScript script;
  script.Then(LicenseCaption(), [&](HWND d) {
    length = ::GetWindowTextLengthW(::GetDlgItem(d, IDC_LICENSE_TEXT));
    ::SendMessageW(::GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
  });
  int exitCode = 1;
  EXPECT_TRUE(Gate(loaded, script, exitCode));
  EXPECT_EQ(length, 0);
}

TEST(LicenseDialog, NoLicenseNoDialog) {
  UiPackage p;
  // A default package names no license, so the gate passes without a dialog and leaves the exit
  // code alone.
  LoadedPackage loaded(p);
  DialogScript script;  // no step: a dialog would be left open and fail the test
  int exitCode = 1;
  EXPECT_TRUE(Gate(loaded, script, exitCode));
  EXPECT_EQ(exitCode, 1);
}

TEST(LicenseDialog, BytesAreTextOfTheAnsiCodePageAndLongTextsStayWhole) {
  // 0xE9 is "é" in code page 1252; 0x82 0xA0 is "あ" in code page 932.
  const bool japanese = ::GetACP() == 932;
  // The first line is read through the ANSI code page, so the two bytes under code page 932 become
  // one character.
  std::string text = japanese ? "\x82\xa0\n" : "caf\xe9\n";
  const std::size_t shortLength = text.size();
  // 500 lines of 79 'x' plus LF are 40,000 bytes; with a CR added to each LF they show as 40,500
  // characters.
  for (int line = 0; line < 500; ++line) text += std::string(79, 'x') + "\n";  // 40,000 bytes
  LoadedPackage loaded(WithLicense(text));
  std::wstring shown;
  DialogScript script;
  script.Then(LicenseCaption(), [&](HWND d) {
    shown = Text(::GetDlgItem(d, IDC_LICENSE_TEXT));
    ::PostMessageW(d, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  int exitCode = 1;
  // Esc declines; only the text shown matters here.
  Gate(loaded, script, exitCode);
  const std::wstring start = japanese ? L"\u3042\r\n" : L"caf\u00e9\r\n";
  EXPECT_EQ(shown.substr(0, start.size()), start);
  // shortLength only labels a failure; the size check shows that no part of the long text was cut
  // off.
  EXPECT_EQ(shown.size(), start.size() + 40500) << "short part " << shortLength;
}

}  // namespace
}  // namespace nv::ui
