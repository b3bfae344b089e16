// The dialogs' decisions and texts, on packages loaded from real archives.
#include <gtest/gtest.h>

#include <filesystem>

#include "package/package_definition.h"
#include "resources/strings.h"
#include "ui/dialog_command.h"
#include "ui/dialog_model.h"
#include "ui/tests/ui_package.h"

namespace nv::ui {
namespace {

using testing::PackageDataXml;
using testing::UiPackage;

// Writes the package to its own temporary zip, named with the test's random seed and a running
// serial so instances do not share a file. It loads the file as the definition in English and
// deletes it on destruction.
class Loaded {
 public:
  explicit Loaded(const UiPackage& p) {
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("nv_model_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             std::to_string(serial++) + ".zip");
    EXPECT_TRUE(testing::WriteUiPackage({}, path_, p));
    EXPECT_TRUE(package.Load(path_.u16string(), u"pkg.xml", u"en"));
  }
  ~Loaded() {
    package.Reset();
    std::error_code ignored;
    // The error_code overload is used, so a failed removal throws nothing inside the destructor.
    std::filesystem::remove(path_, ignored);
  }
  package::PackageDefinition package;

 private:
  std::filesystem::path path_;
};

// Each row gives the two permissions and the layout ChooseButtons must return: what is shown,
// whether Extract moves, the default button and the prompt.
TEST(DialogModel, ButtonTable) {
  const struct {
    bool extract, install;
    bool installShown, extractShown, moved;
    unsigned defaultButton, prompt;
  } rows[] = {
      {true, true, true, true, false, kCommandInstall, IDS_PROMPT_INSTALL_EXTRACT},
      {false, true, true, false, false, kCommandInstall, IDS_PROMPT_INSTALL},
      {true, false, false, true, true, kCommandExtract, IDS_PROMPT_EXTRACT},
      // Nothing allowed: Extract is still offered, so the dialog keeps one action.
      {false, false, false, true, true, kCommandExtract, IDS_PROMPT_EXTRACT},
  };
  for (const auto& row : rows) {
    const ButtonLayout layout = ChooseButtons(row.extract, row.install);
    // Labels any failure with the row's inputs, since all four rows run in one test.
    SCOPED_TRACE(::testing::Message() << "extract " << row.extract << " install " << row.install);
    EXPECT_EQ(layout.installShown, row.installShown);
    EXPECT_EQ(layout.extractShown, row.extractShown);
    EXPECT_EQ(layout.extractInInstallPlace, row.moved);
    EXPECT_EQ(layout.defaultButton, row.defaultButton);
    EXPECT_EQ(layout.promptId, row.prompt);
  }
}

TEST(DialogModel, OnlyTheSingleCharacterOneSwitchesAFeature) {
  // Only "1" counts: a leading zero, spaces, a word, empty text and another digit all leave the
  // features as they are.
  for (const char* value : {"1", "01", " 1", "1 ", "true", "", "2"}) {
    UiPackage p;
    p.packageData = PackageDataXml({{"LARGE_WINDOW", value}, {"disable_extract_button", value},
                                    {"DISABLE_INSTALL_BUTTON", value}, {"DISABLE_VIEW_CONTENTS", value}});
    Loaded loaded(p);
    // on is true only for the first value.
    const bool on = std::string(value) == "1";
    SCOPED_TRACE(value);
    EXPECT_EQ(WantsLargeWindow(loaded.package), on);
    const MainDialogFeatures features = ReadMainDialogFeatures(loaded.package);
    EXPECT_EQ(features.extract, !on);  // the setting's name is matched in any case
    EXPECT_EQ(features.install, !on);
    EXPECT_EQ(features.viewContents, !on);
  }
}

TEST(DialogModel, NoSettingsAndNoCommand) {
  UiPackage p;
  Loaded plain(p);
  EXPECT_FALSE(WantsLargeWindow(plain.package));
  const MainDialogFeatures all = ReadMainDialogFeatures(plain.package);
  EXPECT_TRUE(all.install && all.extract && all.viewContents);
  // Without an installation command Install is off, even though no setting disables it.
  p.command.clear();
  Loaded noCommand(p);
  EXPECT_FALSE(ReadMainDialogFeatures(noCommand.package).install);
}

TEST(DialogModel, DescriptionText) {
  const DescriptionLabels labels{u"Version: ", u"Last Configured: "};
  EXPECT_EQ(ComposeDescription(u"Tools", u"1.0", std::nullopt, u"Line one\r\nline two", labels),
            u"Tools\r\nVersion: 1.0\r\n\r\nLine one\r\nline two");
  EXPECT_EQ(ComposeDescription(u"Tools", u"1.0", ConfiguredStamp{u"6/1/2024", u"12:00:00 PM"}, u"Text", labels),
            u"Tools\r\nVersion: 1.0\r\nLast Configured: 6/1/2024, 12:00:00 PM\r\n\r\nText");
  // The description goes in unchanged, line breaks and all.
  EXPECT_EQ(ComposeDescription(u"T", u"1", std::nullopt, u"a\nb\rc\r\nd\n\n", labels),
            u"T\r\nVersion: 1\r\n\r\na\nb\rc\r\nd\n\n");
  // Missing pieces are empty text; the lines stay where they are.
  EXPECT_EQ(ComposeDescription({}, {}, std::nullopt, {}, labels), u"\r\nVersion: \r\n\r\n");
}

// Each case pairs input bytes with the display text: line feeds gain a CR, and the text ends at
// the first NUL.
TEST(DialogModel, LicenseText) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\r\nb", "a\r\r\nb"},  // a CR already there stays
      {"", ""},
      {std::string("stop\0here", 9), "stop"},
      {"\xe9t\xe9\n", "\xe9t\xe9\r\n"},  // bytes above 127 pass unchanged
      {"\n\n", "\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(LicenseDisplayText(c.in), c.out);
}

TEST(DialogModel, LicenseOfThePackage) {
  UiPackage p;
  Loaded none(p);
  EXPECT_FALSE(HasLicense(none.package));
  // With no license the read gives nothing at all, not an empty string.
  EXPECT_FALSE(ReadLicenseDisplayText(none.package));

  // license.txt is entered for "en", the language Loaded loads the package with.
  p.packageData = PackageDataXml({}, {{"en", "license.txt"}});
  p.files.push_back({"license.txt", "Terms\nMore terms\r\n"});
  Loaded with(p);
  EXPECT_TRUE(HasLicense(with.package));
  // The LF after Terms becomes CR LF, and the file's own CR LF becomes CR CR LF.
  EXPECT_EQ(ReadLicenseDisplayText(with.package).value_or("?"), "Terms\r\nMore terms\r\r\n");

  p.files.back().data.clear();
  Loaded empty(p);
  EXPECT_TRUE(HasLicense(empty.package));
  // An empty license text still counts as a license and reads as empty text rather than nothing.
  EXPECT_EQ(ReadLicenseDisplayText(empty.package).value_or("?"), "");
}

TEST(DialogModel, SizeTextIsUnsignedWithoutSeparators) {
  EXPECT_EQ(SizeText(0), "0");
  EXPECT_EQ(SizeText(1234567), "1234567");
  // 2147483648 and the maximum 4294967295 stay positive, so the value is never read as a signed
  // 32-bit number.
  EXPECT_EQ(SizeText(2147483648u), "2147483648");
  EXPECT_EQ(SizeText(4294967295u), "4294967295");
}

}  // namespace
}  // namespace nv::ui
