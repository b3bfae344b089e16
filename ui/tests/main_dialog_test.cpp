// The real main dialog, from its templates with its real procedure, read and worked as a
// person sees it.
#include <windows.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "resources/dialog_ids.h"
#include "resources/resource_ids.h"
#include "ui/tests/dialog_script.h"
#include "ui/win32/main_dialog.h"

namespace nv::ui {
namespace {

using namespace nv::ui::testing;

struct Runs {
  // One entry per driver call, in call order; owners keeps the owner window of the same call at
  // the same index.
  std::vector<bool> installs;  // the install flag of each driver call
  std::vector<HWND> owners;
  // Returned by the recording driver from every call.
  int result = 0;
};

// Runs the main dialog for loaded with script; the driver is replaced by one that records
// its calls and returns runs.result.
int RunMain(LoadedPackage& loaded, DialogScript& script, Runs* runs = nullptr, int exitCode = 1) {
  // The description box takes rich-edit messages, so the library is loaded before the dialog is
  // created.
  LoadRichEdit();
  // The dialog writes its exit code through the state; RunMain returns whatever it left in the
  // local exitCode, which starts at 1 unless the caller passes another value.
  win32::MainDialogState state{loaded.archive, loaded.package, exitCode};
  state.runPackage = [runs](HWND owner, bool install) {
    // Without a Runs the driver records nothing and returns 0.
    if (!runs) return 0;
    runs->installs.push_back(install);
    runs->owners.push_back(owner);
    return runs->result;
  };
  // RunMainDialog must return true and every scripted step must have been played.
  const bool ran = script.Run([&] { return win32::RunMainDialog(::GetModuleHandleW(nullptr), state); });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(script.Done());
  return exitCode;
}

// Sent, so the click is handled before Press returns; Key instead posts the key press, which
// reaches the window through the running message loop.
void Press(HWND dialog, int id) { ::SendMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
void Key(HWND window, WPARAM key) { ::PostMessageW(window, WM_KEYDOWN, key, 0); }

bool Shown(HWND dialog, int id) {
  HWND control = ::GetDlgItem(dialog, id);
  // A hidden or a disabled button both count as not shown.
  return ::IsWindowVisible(control) && ::IsWindowEnabled(control);
}

RECT ClientRectOf(HWND dialog, int id) {
  RECT r{};
  ::GetWindowRect(::GetDlgItem(dialog, id), &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The last two items of the system menu: a separator and the contents item.
bool HasContentsItem(HWND dialog) {
  HMENU menu = ::GetSystemMenu(dialog, FALSE);
  const int n = ::GetMenuItemCount(menu);
  // Fewer than two items, or a last item with another ID, means no contents item.
  if (n < 2 || ::GetMenuItemID(menu, n - 1) != IDM_VIEW_CONTENTS) return false;
  MENUITEMINFOW separator{sizeof(separator), MIIM_FTYPE};
  ::GetMenuItemInfoW(menu, n - 2, TRUE, &separator);
  wchar_t text[64] = {};
  ::GetMenuStringW(menu, n - 1, text, 64, MF_BYPOSITION);
  // The item's text must equal the string-table text, and the item before it must be a separator.
  return (separator.fType & MFT_SEPARATOR) && text == ResourceText(IDS_VIEW_CONTENTS);
}

std::wstring PromptText(unsigned id) {
  if (id == IDS_PROMPT_EXTRACT) return Wide(u"" NV_EN_303);  // the Japanese table has none
  return ResourceText(id);
}

// The rows show that only the exact value "1" disables a button; a missing command hides Install
// just as the setting does; Extract stays shown even when both are disabled; and whenever Install
// is gone, Extract takes its place, focus and default.
TEST(MainDialog, SettingsDecideButtonsPromptFocusAndMenu) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> settings;
    bool command;
    bool install, extract, moved, menu;
    int focus;
    unsigned prompt;
  } rows[] = {
      {"no settings", {}, true, true, true, false, true, IDC_MAIN_INSTALL, IDS_PROMPT_INSTALL_EXTRACT},
      {"extract disabled", {{"DISABLE_EXTRACT_BUTTON", "1"}}, true, true, false, false, true, IDC_MAIN_INSTALL,
       IDS_PROMPT_INSTALL},
      {"install disabled", {{"DISABLE_INSTALL_BUTTON", "1"}}, true, false, true, true, true, IDC_MAIN_EXTRACT,
       IDS_PROMPT_EXTRACT},
      {"both disabled", {{"DISABLE_INSTALL_BUTTON", "1"}, {"DISABLE_EXTRACT_BUTTON", "1"}}, true, false, true, true,
       true, IDC_MAIN_EXTRACT, IDS_PROMPT_EXTRACT},
      {"no command", {}, false, false, true, true, true, IDC_MAIN_EXTRACT, IDS_PROMPT_EXTRACT},
      {"not exactly 1", {{"DISABLE_EXTRACT_BUTTON", "true"}, {"DISABLE_INSTALL_BUTTON", "01"}}, true, true, true,
       false, true, IDC_MAIN_INSTALL, IDS_PROMPT_INSTALL_EXTRACT},
      {"no contents item", {{"DISABLE_VIEW_CONTENTS", "1"}}, true, true, true, false, false, IDC_MAIN_INSTALL,
       IDS_PROMPT_INSTALL_EXTRACT},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    UiPackage p;
    p.packageData = PackageDataXml(row.settings);
    // Clearing the command leaves the package without an installation program.
    if (!row.command) p.command.clear();
    LoadedPackage loaded(p);
    HWND focus = nullptr, chosen = nullptr;
    LRESULT defId = 0;
    bool install = false, extract = false, menu = false, isDefault = false;
    std::wstring prompt, caption;
    RECT installPlace{}, extractPlace{};
    DialogScript script;
    script.Then(MainCaption(), [&](HWND d) {
      caption = Text(d);
      install = Shown(d, IDC_MAIN_INSTALL);
      extract = Shown(d, IDC_MAIN_EXTRACT);
      menu = HasContentsItem(d);
      prompt = Text(::GetDlgItem(d, IDC_MAIN_PROMPT));
      focus = ::GetFocus();
      chosen = ::GetDlgItem(d, row.focus);
      defId = ::SendMessageW(d, DM_GETDEFID, 0, 0);
      // The low four bits of a button's style hold its type, so only BS_DEFPUSHBUTTON matches.
      isDefault = (::GetWindowLongW(chosen, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
      installPlace = ClientRectOf(d, IDC_MAIN_INSTALL);
      extractPlace = ClientRectOf(d, IDC_MAIN_EXTRACT);
      // Close ends the dialog, which RunMain reports as 3.
      Press(d, IDC_MAIN_CLOSE);
    });
    EXPECT_EQ(RunMain(loaded, script), 3);
    EXPECT_EQ(caption, MainCaption());
    EXPECT_EQ(install, row.install);
    EXPECT_EQ(extract, row.extract);
    EXPECT_EQ(menu, row.menu);
    EXPECT_EQ(prompt, PromptText(row.prompt));
    EXPECT_EQ(focus, chosen);
    EXPECT_TRUE(isDefault);
    EXPECT_EQ(LOWORD(defId), row.focus);
    // Equal rectangles mean Extract was moved onto the place of Install.
    EXPECT_EQ(::EqualRect(&installPlace, &extractPlace) != 0, row.moved);
  }
}

struct Description {
  std::wstring text;
  bool breaksBeforeSecond = false;  // "Second" starts a line of its own, right below "First"
};

Description DescriptionOf(LoadedPackage& loaded) {
  Description shown;
  DialogScript script;
  script.Then(MainCaption(), [&](HWND d) {
    HWND box = ::GetDlgItem(d, IDC_MAIN_DESCRIPTION);
    shown.text = Text(box);
    // Finds the first "First" and "Second"; if either is missing, breaksBeforeSecond stays false.
    const std::size_t first = shown.text.find(L"First"), second = shown.text.find(L"Second");
    if (first != std::wstring::npos && second != std::wstring::npos) {
      const LRESULT line = ::SendMessageW(box, EM_LINEFROMCHAR, second, 0);
      // EM_LINEFROMCHAR gives the line holding "Second", and EM_LINEINDEX that line's first
      // position; they agree only when "Second" opens its line, and "First" must sit on the line
      // just before, as in "First line.\nSecond line.".
      shown.breaksBeforeSecond = ::SendMessageW(box, EM_LINEINDEX, line, 0) == static_cast<LRESULT>(second) &&
                                 ::SendMessageW(box, EM_LINEFROMCHAR, first, 0) == line - 1;
    }
    Key(d, VK_ESCAPE);
  });
  EXPECT_EQ(RunMain(loaded, script), 3);
  return shown;
}

TEST(MainDialog, DescriptionText) {
  const std::wstring version = ResourceText(IDS_VERSION_LABEL), lastConfigured = ResourceText(IDS_LAST_CONFIGURED);
  // A line break survives the XML parser only inside CDATA, and then as a lone LF: it goes
  // into the box as it is and shows as a break.
  UiPackage p;
  // The description of the first text entry is wrapped in CDATA so its LF reaches the box.
  p.texts[0].description = "<![CDATA[First line.\nSecond line.]]>";
  LoadedPackage plain(p);
  const Description shown = DescriptionOf(plain);
  // The layout is the name, the version label followed by the version, a blank line, then the
  // description with its LF kept as it is.
  EXPECT_EQ(shown.text, L"Test Package\r\n" + version + L"1.2.3.4\r\n\r\nFirst line.\nSecond line.");
  EXPECT_TRUE(shown.breaksBeforeSecond);

  // The configuration entry's stamp, as stored: 2023-12-31 23:59:58.
  p.packageData = PackageDataXml({}, {}, "settings.cfg");
  // The date packs the year minus 1980 from bit 9, the month from bit 5 and the day: 43, 12, 31
  // gives 2023-12-31. The time stores seconds halved: 23, 59, 29 gives 23:59:58.
  p.files.push_back({"settings.cfg", "x=1", (43 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29});
  LoadedPackage configured(p);
  // The fields are year, month, day of week, day, hour, minute, second and milliseconds; the stamp
  // line joins Stamp(t, true) and Stamp(t, false) with a comma after the label.
  const SYSTEMTIME t{2023, 12, 0, 31, 23, 59, 58, 0};
  EXPECT_EQ(DescriptionOf(configured).text, L"Test Package\r\n" + version + L"1.2.3.4\r\n" + lastConfigured +
                                                Stamp(t, true) + L", " + Stamp(t, false) +
                                                L"\r\n\r\nFirst line.\nSecond line.");

  // Named but not in the archive: no such line.
  p.files.clear();
  LoadedPackage absent(p);
  EXPECT_EQ(DescriptionOf(absent).text, L"Test Package\r\n" + version + L"1.2.3.4\r\n\r\nFirst line.\nSecond line.");

  // No name, version or description: empty pieces, the same lines.
  UiPackage bare;
  bare.texts[0].name.reset();
  bare.texts[0].description.reset();
  bare.version.reset();
  LoadedPackage empty(bare);
  // Missing name, version and description leave empty pieces, but the line breaks and the version
  // label stay.
  EXPECT_EQ(DescriptionOf(empty).text, L"\r\n" + version + L"\r\n\r\n");
}

struct Format {
  bool bold = false;
  bool uniform = false;  // the whole range has one weight and size
  LONG height = 0;
  std::wstring face;
};

Format FormatOf(HWND box, int from, int to) {
  ::SendMessageW(box, EM_SETSEL, from, to);
  CHARFORMATW f{};
  f.cbSize = sizeof(f);
  ::SendMessageW(box, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
  // The rich edit clears a dwMask bit when that attribute varies across the selection, so uniform
  // holds only if both bold and size are the same throughout.
  return {(f.dwEffects & CFE_BOLD) != 0, (f.dwMask & (CFM_BOLD | CFM_SIZE)) == (CFM_BOLD | CFM_SIZE), f.yHeight,
          f.szFaceName};
}

TEST(MainDialog, NameIsBoldAt11PointsAndTheBoxUsesItsFace) {
  // Five double-byte characters: in a Japanese code page ten bytes, in the box five positions.
  for (const char* name : {"Test Package", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe5\x90\x8d\xe5\x89\x8d"}) {
    UiPackage p;
    p.texts[0].name = name;
    LoadedPackage loaded(p);
    // Offsets into the box count UTF-16 units, so the name's length is taken from its wide form,
    // not from its bytes.
    const std::size_t length = std::wstring(Wide(loaded.package.GetName())).size();
    Format nameFormat, after, body;
    DialogScript script;
    script.Then(MainCaption(), [&](HWND d) {
      HWND box = ::GetDlgItem(d, IDC_MAIN_DESCRIPTION);
      nameFormat = FormatOf(box, 0, static_cast<int>(length));
      // Starts two positions past the end of the name, which the test takes to be inside the
      // version line.
      after = FormatOf(box, static_cast<int>(length) + 2, static_cast<int>(length) + 3);  // the version line
      // An end of -1 selects through to the end of the text.
      body = FormatOf(box, static_cast<int>(length) + 2, -1);
      Key(d, VK_ESCAPE);
    });
    RunMain(loaded, script);
    SCOPED_TRACE(name);
    EXPECT_TRUE(nameFormat.bold && nameFormat.uniform);
    // yHeight is in twips: 220 / 20 = 11 points.
    EXPECT_EQ(nameFormat.height, 220);
    EXPECT_FALSE(after.bold);
    EXPECT_NE(after.height, 220);
    EXPECT_EQ(body.face, ResourceText(IDS_DESCRIPTION_FACE));
    EXPECT_EQ(nameFormat.face, ResourceText(IDS_DESCRIPTION_FACE));
  }
}

// With Install disabled, Extract holds the focus; a click into the box and an explicit SetFocus
// still leave the focus on Extract.
TEST(MainDialog, DescriptionBoxGivesTheFocusBack) {
  UiPackage p;
  p.packageData = PackageDataXml({{"DISABLE_INSTALL_BUTTON", "1"}});
  LoadedPackage loaded(p);
  HWND focus = nullptr, extract = nullptr;
  DialogScript script;
  script.Then(MainCaption(), [&](HWND d) {
    extract = ::GetDlgItem(d, IDC_MAIN_EXTRACT);
    HWND box = ::GetDlgItem(d, IDC_MAIN_DESCRIPTION);
    ::SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));  // a click into the box
    ::SendMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ::SetFocus(box);
    focus = ::GetFocus();
    Key(d, VK_ESCAPE);
  });
  RunMain(loaded, script);
  EXPECT_EQ(focus, extract);
}

TEST(MainDialog, LargeWindowOnlyForExactlyOne) {
  // A leading zero, a word, a leading space and an empty value all keep the normal template.
  for (const char* value : {"01", "true", " 1", ""}) {
    UiPackage p;
    p.packageData = PackageDataXml({{"LARGE_WINDOW", value}});
    LoadedPackage loaded(p);
    EXPECT_EQ(win32::MainDialogTemplate(loaded.package), IDD_MAIN) << value;
  }
  LONG heights[2] = {};
  for (const bool large : {false, true}) {
    UiPackage p;
    if (large) p.packageData = PackageDataXml({{"LARGE_WINDOW", "1"}});
    LoadedPackage loaded(p);
    EXPECT_EQ(win32::MainDialogTemplate(loaded.package), large ? IDD_MAIN_LARGE : IDD_MAIN);
    DialogScript script;
    script.Then(MainCaption(), [&](HWND d) {
      const RECT box = ClientRectOf(d, IDC_MAIN_DESCRIPTION);
      // Indexed by the bool: 0 for the normal template, 1 for the tall one.
      heights[large] = box.bottom - box.top;
      Key(d, VK_ESCAPE);
    });
    RunMain(loaded, script);
  }
  // 66 against 162 dialog units (Japanese: 66 against 167).
  EXPECT_GT(heights[1] * 10, heights[0] * 24);
  EXPECT_LT(heights[1] * 10, heights[0] * 26);
}

TEST(MainDialog, LicenseGateBeforeEveryInstall) {
  UiPackage p;
  p.packageData = PackageDataXml({}, {{"en", "license.txt"}});
  p.files.push_back({"license.txt", "Terms of use.\n"});
  LoadedPackage loaded(p);
  Runs runs;
  runs.result = 42;
  HWND main = nullptr;
  int licenseShown = 0;
  std::vector<int> seenRuns;
  DialogScript script;
  // The script follows the runs: after Install and a decline (0 runs), after Install and Accept (1
  // run), then Extract also meets the license and is declined with Esc, and a last Install is
  // accepted.
  script.Then(MainCaption(), [&](HWND d) { main = d; Press(d, IDC_MAIN_INSTALL); })
      .Then(LicenseCaption(), [&](HWND d) { ++licenseShown; Key(d, VK_RETURN); })  // Enter declines
      .Then(MainCaption(), [&](HWND d) { seenRuns.push_back(static_cast<int>(runs.installs.size())); Press(d, IDC_MAIN_INSTALL); })
      .Then(LicenseCaption(), [&](HWND d) { ++licenseShown; Press(d, IDOK); })
      .Then(MainCaption(), [&](HWND d) {
        seenRuns.push_back(static_cast<int>(runs.installs.size()));
        Press(d, IDC_MAIN_EXTRACT);
      })
      .Then(LicenseCaption(), [&](HWND d) { ++licenseShown; Key(d, VK_ESCAPE); })
      .Then(MainCaption(), [&](HWND d) { Press(d, IDC_MAIN_INSTALL); })
      .Then(LicenseCaption(), [&](HWND d) { ++licenseShown; Press(d, IDOK); })
      // The driver ends an interactive installation by destroying the dialog.
      .Then(MainCaption(), [&](HWND d) { ::DestroyWindow(d); });
  // The driver's 42 becomes the exit code once the dialog is destroyed.
  const int exitCode = RunMain(loaded, script, &runs);
  EXPECT_EQ(licenseShown, 4);
  EXPECT_EQ(seenRuns, (std::vector<int>{0, 1}));  // nothing ran after the refusal
  // Both runs are installs owned by the main dialog; the declined Extract never reached the
  // driver.
  EXPECT_EQ(runs.installs, (std::vector<bool>{true, true}));
  EXPECT_EQ(runs.owners, (std::vector<HWND>{main, main}));
  EXPECT_EQ(exitCode, 42);
}

TEST(MainDialog, DecliningLeavesTheDialogWithThree) {
  UiPackage p;
  p.packageData = PackageDataXml({}, {{"en", "license.txt"}});
  p.files.push_back({"license.txt", "Terms."});
  LoadedPackage loaded(p);
  Runs runs;
  int afterDecline = -1;
  bool stillOpen = false;
  DialogScript script;
  int exitCode = 1;
  // Declining closes only the license dialog: the main dialog stays open with the exit code
  // already set to 3.
  script.Then(MainCaption(), [&](HWND d) { Press(d, IDC_MAIN_EXTRACT); })
      .Then(LicenseCaption(), [&](HWND d) { Press(d, IDCANCEL); })
      .Then(MainCaption(), [&](HWND d) {
        stillOpen = ::IsWindowVisible(d);
        afterDecline = exitCode;
        Press(d, IDC_MAIN_EXTRACT);
      })
      .Then(LicenseCaption(), [&](HWND d) { ::PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); })
      .Then(MainCaption(), [&](HWND d) { Press(d, IDC_MAIN_CLOSE); });
  LoadRichEdit();
  win32::MainDialogState state{loaded.archive, loaded.package, exitCode};
  // The state is built here so the driver can capture runs by reference and the steps can read
  // exitCode while the dialog runs.
  state.runPackage = [&](HWND, bool install) { runs.installs.push_back(install); return 0; };
  ASSERT_TRUE(script.Run([&] { return win32::RunMainDialog(::GetModuleHandleW(nullptr), state); }));
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(afterDecline, 3);
  EXPECT_TRUE(runs.installs.empty());
  // After a second decline, through the close box, and Close, the exit code is 3.
  EXPECT_EQ(exitCode, 3);
}

TEST(MainDialog, ExtractLeavesOneWhateverTheDriverSays) {
  UiPackage p;
  LoadedPackage loaded(p);
  Runs runs;
  // Extraction leaves the exit code at 1 even though the driver returns 0; only the later Close
  // turns it into 3.
  runs.result = 0;  // the person cancelled the folder choice
  int afterExtract = -1;
  int exitCode = 1;
  DialogScript script;
  script.Then(MainCaption(), [&](HWND d) { Press(d, IDC_MAIN_EXTRACT); })
      .Then(MainCaption(), [&](HWND d) {
        afterExtract = exitCode;
        Press(d, IDC_MAIN_CLOSE);
      });
  LoadRichEdit();
  win32::MainDialogState state{loaded.archive, loaded.package, exitCode};
  state.runPackage = [&](HWND, bool install) { runs.installs.push_back(install); return runs.result; };
  ASSERT_TRUE(script.Run([&] { return win32::RunMainDialog(::GetModuleHandleW(nullptr), state); }));
  EXPECT_EQ(runs.installs, (std::vector<bool>{false}));
  EXPECT_EQ(afterExtract, 1);
  EXPECT_EQ(exitCode, 3);  // Close after the extraction
}

TEST(MainDialog, SystemMenuItemOpensTheContents) {
  UiPackage p;
  LoadedPackage loaded(p);
  bool contentsShown = false;
  int afterContents = -1;
  int exitCode = 1;
  DialogScript script;
  // The contents item is reached through WM_SYSCOMMAND with its menu ID.
  script.Then(MainCaption(), [&](HWND d) { ::PostMessageW(d, WM_SYSCOMMAND, IDM_VIEW_CONTENTS, 0); })
      .Then(ContentsCaption(), [&](HWND d) { contentsShown = true; Key(d, VK_ESCAPE); })
      .Then(MainCaption(), [&](HWND d) {
        afterContents = exitCode;
        ::PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0);
      });
  LoadRichEdit();
  win32::MainDialogState state{loaded.archive, loaded.package, exitCode};
  // No driver is set, since nothing here runs the package.
  ASSERT_TRUE(script.Run([&] { return win32::RunMainDialog(::GetModuleHandleW(nullptr), state); }));
  EXPECT_TRUE(contentsShown);
  // Closing the contents dialog with Esc already sets the exit code to 3 before the main dialog
  // closes.
  EXPECT_EQ(afterContents, 3);  // the contents dialog shares the closing command
  EXPECT_EQ(exitCode, 3);
}

}  // namespace
}  // namespace nv::ui
