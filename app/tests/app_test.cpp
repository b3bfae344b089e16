// Start-up: the command line, the language code, and help mode's precedence and exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/setup_app.h"

namespace nv::app {
namespace {

struct CommandLineCase {
  std::vector<std::u16string> args;
  bool silent, help, extract;
  std::u16string folder;
};

TEST(ParseCommandLine, Table) {
  const std::u16string longFolder(300, u'x');
  const CommandLineCase cases[] = {
      {{}, false, false, false, u""},
      {{u"/SILENT"}, true, false, false, u""},
      {{u"/Silent"}, true, false, false, u""},
      {{u"/S"}, true, false, false, u""},
      {{u"/sx"}, false, false, false, u""},
      {{u"/silent:yes"}, false, false, false, u""},
      {{u"-s"}, false, false, false, u""},
      {{u"/?"}, false, true, false, u""},
      {{u"/H"}, false, true, false, u""},
      {{u"/Help"}, false, true, false, u""},
      {{u"/helpme"}, false, false, false, u""},
      {{u"/EXTRACT:C:\\Out"}, false, false, true, u"C:\\Out"},
      {{u"/extract:"}, false, false, true, u""},
      {{u"/extract"}, false, false, false, u""},
      {{u"/extract:C:\\A", u"/Extract:D:\\B"}, false, false, true, u"D:\\B"},
      {{u"/extract:C:\\My Folder"}, false, false, true, u"C:\\My Folder"},
      {{u"/silent", u"/?"}, true, true, false, u""},
      {{u"/reboot"}, false, false, false, u""},
      {{u"/force", u"/r", u"/f"}, false, false, false, u""},
      // A folder longer than the path buffers is kept whole; the extraction refuses it.
      {{u"/extract:" + longFolder}, false, false, true, longFolder},
  };
  for (const auto& c : cases) {
    SetupApp app;
    app.silentMode = app.helpMode = app.extractMode = true;  // cleared by every parse
    ParseCommandLine(app, c.args);
    const std::string label = ::testing::PrintToString(c.args.empty() ? std::u16string() : c.args.front());
    EXPECT_EQ(app.silentMode, c.silent) << label;
    EXPECT_EQ(app.helpMode, c.help) << label;
    EXPECT_EQ(app.extractMode, c.extract) << label;
    if (c.extract) {
      EXPECT_EQ(app.extractFolder, c.folder) << label;
    }
  }
}

TEST(DetectUiLanguage, Table) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"French", u"fr"},  {u"SPANISH", u"es"}, {u"german", u"de"},     {u"Italian", u"it"},
      {u"Japanese", u"ja"}, {u"English", u"en"}, {u"Dutch", u"en"},       {u"Chinese", u"en"},
      {u"", u"en"},         {u"Japanese (Japan)", u"en"}, {u"japan", u"en"},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(LanguageCodeFor(name), code) << ::testing::PrintToString(name);
  // The system's own answer is always one of the six codes.
  const std::u16string detected = DetectUiLanguage();
  EXPECT_TRUE(detected == u"en" || detected == u"fr" || detected == u"es" || detected == u"de" ||
              detected == u"it" || detected == u"ja");
}

// Records what the program showed; closing the help dialog behaves like a person pressing
// Esc: the shared command routine puts 3 into the exit code.
class RecordingUi final : public ui::UserInterface {
 public:
  void ShowMessage(void*, std::uint32_t textId, platform::MessageIcon) override { messages.push_back(textId); }
  void RunHelpDialog(int& exitCode) override {
    ++helpShown;
    exitCode = 3;
  }
  std::vector<std::uint32_t> messages;
  int helpShown = 0;
};

TEST(RunSetup, HelpTakesPrecedenceAndEndsWithOne) {
  const std::vector<std::vector<std::u16string>> lines = {
      {u"/?"}, {u"/silent", u"/?"}, {u"/extract:C:\\Out", u"/h"}, {u"/HELP", u"/s"}};
  for (const auto& args : lines) {
    SetupApp app;
    RecordingUi ui;
    EXPECT_EQ(RunSetup(app, ui, args), 1);
    EXPECT_EQ(ui.helpShown, 1);
    EXPECT_EQ(app.exitCode, 3);  // the dialog's close left 3; help mode still ends with 1
    EXPECT_TRUE(ui.messages.empty());
  }
}

}  // namespace
}  // namespace nv::app
