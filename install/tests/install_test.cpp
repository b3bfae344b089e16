// The installation driver with real packages, a recording front end and the test
// installation program; the command-line rules; working folders; configuration staging.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "install/config_staging.h"
#include "install/install_driver.h"
#include "install/installer_command.h"
#include "install/tests/package_fixture.h"
#include "install/working_folders.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/text.h"
#include "resources/strings.h"

namespace nv::install {
namespace {

namespace fs = std::filesystem;
using testing::PackageFixture;
using testing::ReadFile;
using testing::ReadRecord;
using testing::SetVariable;
using testing::kWindows;

// Goes through the narrow path text and converts it to UTF-16, the form the core takes paths in.
std::u16string U(const fs::path& p) { return platform::Utf8ToUtf16(p.string()); }

// A core path ("\" separators) as the file system library reads it here.
fs::path P(const std::u16string& p) {
  // Only POSIX builds rewrite separators, so a core path such as a\b is read as the two-level path
  // a/b; on Windows the text is used as it stands.
  std::string s = platform::Utf16ToUtf8(p);
  if (!kWindows)
    for (char& c : s)
      if (c == '\\') c = '/';
  return fs::path(s);
}

// The system's temporary folder as it was before the tests pointed it elsewhere.
const fs::path& TestBase() {
  // The static is filled on the first call, which comes in SetUp before TMP or TMPDIR is pointed
  // at root_/tmp. Later calls therefore still give the system folder, not the temporary folder of
  // an earlier test.
  static const fs::path base = fs::temp_directory_path();
  return base;
}


// --- The command-line rules --------------------------------------------------------------

TEST(CommandLine, SplitsByTheSystemRules) {
  // Each case pairs one command line with the exact words it must split into.
  struct Case {
    std::u16string line;
    std::vector<std::u16string> args;
  };
  const Case cases[] = {
      {u"prog a b", {u"prog", u"a", u"b"}},
      {u"\"C:\\My Dir\\p.exe\" x", {u"C:\\My Dir\\p.exe", u"x"}},
      {u"p \"a b\"  c\t d ", {u"p", u"a b", u"c", u"d"}},
      {u"p a\\\\b \\\"q\\\" \"x\\\\\" \"\"", {u"p", u"a\\\\b", u"\"q\"", u"x\\", u""}},
      {u"p /extract:\"C:\\Out Dir\"", {u"p", u"/extract:C:\\Out Dir"}},
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
      {u"p", {u"p"}},
  };
  // The line is printed with each failure so the failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(platform::SplitCommandLine(c.line), c.args) << platform::Utf16ToUtf8(c.line);
}

// Every argument is quoted and split again and must come back unchanged. The arguments include the
// empty one, an embedded quote, trailing backslashes and backslashes before a quote.
TEST(CommandLine, QuotedArgumentsComeBackUnchanged) {
  const std::vector<std::u16string> args = {u"prog", u"plain", u"with blank", u"", u"q\"uote", u"tail\\",
                                            u"C:\\Dir With\\", u"a\\\\\"b"};
  std::u16string line = u"prog";
  // The program name is left unquoted; quoting starts with the first real argument.
  for (std::size_t i = 1; i < args.size(); ++i) line += u" " + platform::QuoteArgument(args[i]);
  EXPECT_EQ(platform::SplitCommandLine(line), args);
}

// --- Fixture packages ----------------------------------------------------------------------

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests share the run's random seed, so the test name keeps each test's folder apart;
    // remove_all clears what a run with the same seed left behind.
    root_ = TestBase() /
            ("nv-install-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "tmp");
    fs::create_directories(root_ / "start");
    savedCwd_ = fs::current_path();
    // The driver stages the configuration into the current folder, so starting inside root_/start
    // keeps that file where the tests can look for it.
    fs::current_path(root_ / "start");
    // Temporary folders of the driver go below root_/tmp, so that what is left is seen.
    SetVariable(kWindows ? "TMP" : "TMPDIR", (root_ / "tmp").string());
    // These variables steer the test installation program: where it writes its record of
    // arguments, folder and configuration, which exit code it returns, which file it copies into
    // the record, and how long it waits.
    SetVariable("NV_TEST_RECORD", (root_ / "record.txt").string());
    SetVariable("NV_TEST_EXIT_CODE", "0");
    SetVariable("NV_TEST_CONFIG", "settings.cfg");
    SetVariable("NV_TEST_SLEEP_MS", "0");
  }
  void TearDown() override {
    // The free-space hook is global, so it is reset here or a fake set by one test would reach the
    // next.
    platform::SetFreeDiskSpaceQueryForTests(nullptr);
    // The working folder is restored before root_ is removed, since the process would otherwise
    // stand inside the folder being deleted.
    fs::current_path(savedCwd_);
    std::error_code ignored;
    // Only root_ itself regains owner permissions; errors are ignored so teardown never fails a
    // test.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }

  // The base package: the definition entry, the test installation program as the command, and /p1
  // /p2, which reach the program ahead of any forwarded arguments.
  PackageFixture Basic() {
    PackageFixture f;
    f.definitionEntry = "pkg.xml";
    f.installer = NV_TEST_INSTALLER;
    f.parameters = "/p1 /p2";
    return f;
  }

  // Writes the package and loads it as the program would.
  bool Load(const PackageFixture& f) {
    // Every test writes to the same file name. Callers therefore Close archive_ before loading a
    // changed fixture, as the tests below do.
    package_ = fs::path(root_ / "pkg.exe");
    if (!testing::WritePackage({}, package_, f)) return false;
    if (archive_.Open(U(package_)) != archive::ARC_OK) return false;
    return definition_.LoadForModule(U(package_), u"en");
  }

  // Without an argument the command line carries no options for the driver to forward or map.
  DriverContext Context(std::u16string commandLine = u"pkg.exe") {
    // Windows lets go of a program's file a little after the program has ended: a short
    // pause before the deletion stands in for the program's two seconds.
    return DriverContext{archive_, definition_, ui_, std::move(commandLine), kWindows ? 1000u : 0u, 20};
  }

  // The driver's temporary folders are made in root_/tmp, so a count of zero after a run means it
  // removed everything it created.
  std::size_t TempFolders() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root_ / "tmp")) ++n;
    return n;
  }

  // Each call is logged as one string in call order, and the tests compare whole sequences, so an
  // extra, missing or reordered call fails.
  struct RecordingUi final : ui::UserInterface {
    std::vector<std::string> events;
    std::vector<int> percents;
    ui::FolderChoice folderChoice = ui::FolderChoice::Cancelled;
    std::u16string chosenFolder;
    std::u16string lastText;
    int dispatches = 0;

    struct Progress final : ui::ProgressDisplay {
      RecordingUi& owner;
      explicit Progress(RecordingUi& o) : owner(o) {}
      // Logging on destruction shows at which point in the sequence the driver lets go of the
      // progress display.
      ~Progress() override { owner.events.push_back("progress-closed"); }
      void SetPercent(int p) override { owner.percents.push_back(p); }
    };
    void ShowMessage(void*, std::uint32_t id, platform::MessageIcon) override {
      events.push_back("message " + std::to_string(id));
    }
    void ShowText(void*, std::u16string_view text, platform::MessageIcon) override {
      lastText = text;
      events.push_back("text");
    }
    std::u16string LoadText(std::uint32_t id) override {
      // Only the disk-space text is provided; every other id loads as empty.
      return id == IDS_NO_DISK_SPACE ? platform::Utf8ToUtf16(NV_EN_1003) : u"";
    }
    void RunHelpDialog(int&) override {}
    bool RunMainDialog(const ui::PackageSummary&, int&) override { return false; }
    // Hands back the preset folder and choice. The default, Cancelled, makes a browse end the run.
    ui::FolderChoice BrowseForFolder(void*, std::u16string* path) override {
      events.push_back("browse");
      *path = chosenFolder;
      return folderChoice;
    }
    std::unique_ptr<ui::ProgressDisplay> OpenProgress(void*) override {
      events.push_back("progress");
      return std::make_unique<Progress>(*this);
    }
    void LoadProgramIcons() override {}
    void AddTrayIcon(void*, std::u16string_view tip) override {
      events.push_back("tray+ " + platform::Utf16ToUtf8(tip));
    }
    void RemoveTrayIcon(void*) override { events.push_back("tray-"); }
    void DispatchPendingMessages() override { ++dispatches; }
    void HideOwner(void*) override { events.push_back("hide"); }
    void RestoreOwner(void*) override { events.push_back("restore"); }
    void DestroyOwner(void*) override { events.push_back("destroy"); }
    void ReportLeftBehind(std::span<const std::u16string>) override { events.push_back("left-behind"); }
  };

  fs::path root_, savedCwd_, package_;
  archive::PackageArchive archive_;
  package::PackageDefinition definition_;
  RecordingUi ui_;
  // A non-null value passed as the owner to make RunPackage take its interactive path. No method
  // here reads through it.
  void* const owner_ = reinterpret_cast<void*>(0x1234);
};

// Options are mapped (/SILENT to /quiet, /drop to nothing) and return codes are mapped (3010 to 0,
// 7 to 70, 2 to 202, 206 to 306). The configuration names an English UI file and an encrypted
// settings.cfg.
constexpr char kPackageData[] =
    "<nv_pkg_data><installation><install>"
    "<commandline_arg_map><map source=\"/SILENT\" dest=\"/quiet\"/><map source=\"/drop\" dest=\"\"/>"
    "</commandline_arg_map>"
    "<returncode_map><map source=\"3010\" dest=\"0\"/><map source=\"7\" dest=\"70\"/><map source=\"2\" dest=\"202\"/>"
    "<map source=\"206\" dest=\"306\"/></returncode_map>"
    "</install></installation>"
    "<configuration><configui><filename lang=\"en\">config_ui.xml</filename></configui>"
    "<config_file><filename encrypt=\"1\">settings.cfg</filename></config_file></configuration>"
    "</nv_pkg_data>";
constexpr char kPlainConfig[] = "server=alpha;ok\n";  // 16 bytes: two whole DES blocks

// --- Installer command line ------------------------------------------------------------------

TEST_F(InstallTest, InstallerCommandLineForwardsAndMapsEveryArgument) {
  // A quoted program path comes first on the package command line; the driver drops it and
  // forwards the remaining words.
  auto f = Basic();
  f.packageData = kPackageData;
  ASSERT_TRUE(Load(f));
  std::u16string line;
  ASSERT_TRUE(BuildInstallerCommandLine(definition_, u"\"C:\\x\\pkg.exe\" /silent /drop \"a b\" /r", &line));
  // Unquoted, mapped; the emptied argument leaves a blank.
  EXPECT_EQ(line, u"setup.exe /p1 /p2 /quiet  a b /r");

  // With no parameters the blank that would follow them stays, hence two blanks before /s and one
  // trailing blank when nothing is forwarded.
  f.parameters.clear();
  f.packageData.clear();
  archive_.Close();
  ASSERT_TRUE(Load(f));
  ASSERT_TRUE(BuildInstallerCommandLine(definition_, u"pkg.exe /s", &line));
  EXPECT_EQ(line, u"setup.exe  /s");
  ASSERT_TRUE(BuildInstallerCommandLine(definition_, u"pkg.exe", &line));
  EXPECT_EQ(line, u"setup.exe ");

  // With an empty command no line can be built; the output is cleared rather than left holding the
  // previous result.
  f.command.clear();
  archive_.Close();
  ASSERT_TRUE(Load(f));
  EXPECT_FALSE(BuildInstallerCommandLine(definition_, u"pkg.exe", &line));
  EXPECT_TRUE(line.empty());
}

TEST_F(InstallTest, InstallerProgramIsNamedByItsFullPathQuotedWhenItHoldsBlanks) {
  // The folder name holds a blank, so the program path must be quoted for the line to split back
  // into the same first word.
  const fs::path folder = root_ / "Ann Lee";
  fs::create_directories(folder);
  std::ofstream(folder / "setup.exe") << "x";
  const std::u16string f = U(folder);
  auto launch = PrepareInstallerLaunch(f, u"setup.exe", u"setup.exe /p1  /s");
  // The program path is joined with a backslash, the core's separator, on every platform.
  EXPECT_EQ(launch.program, f + u"\\setup.exe");
  EXPECT_EQ(launch.commandLine, u"\"" + f + u"\\setup.exe\" /p1  /s");
  EXPECT_EQ(platform::SplitCommandLine(launch.commandLine)[0], launch.program);

  // A command that carries options of its own, and one without its ".exe".
  launch = PrepareInstallerLaunch(f, u"setup.exe /q", u"setup.exe /q  /s");
  EXPECT_EQ(launch.program, f + u"\\setup.exe");
  EXPECT_EQ(launch.commandLine, u"\"" + f + u"\\setup.exe\" /q  /s");
  // A command without an extension is matched to setup.exe, which exists in the folder.
  launch = PrepareInstallerLaunch(f, u"setup", u"setup  /s");
  EXPECT_EQ(launch.program, f + u"\\setup.exe");

  // Nothing of that name: the whole command stays the program, and starting it fails.
  launch = PrepareInstallerLaunch(f, u"gone.exe", u"gone.exe ");
  EXPECT_EQ(launch.program, f + u"\\gone.exe");
}

// --- Working folders -------------------------------------------------------------------------

TEST_F(InstallTest, TempFoldersAreFreshGuidNamedFoldersInTheTempPath) {
  // Two calls must give two distinct folders, each newly created.
  std::u16string a, b;
  ASSERT_TRUE(CreateTempFolder(&a));
  ASSERT_TRUE(CreateTempFolder(&b));
  EXPECT_NE(a, b);
  for (const auto& p : {a, b}) {
    const fs::path path = P(p);
    EXPECT_TRUE(fs::is_directory(path));
    const std::string name = path.filename().string();
    // 38 characters: braces around 36 characters of hexadecimal digits and dashes. The dashes fall
    // at positions 9, 14, 19 and 24 once the opening brace is counted.
    ASSERT_EQ(name.size(), 38u) << name;
    EXPECT_EQ(name.front(), '{');
    EXPECT_EQ(name.back(), '}');
    for (std::size_t i : {9u, 14u, 19u, 24u}) EXPECT_EQ(name[i], '-');
    // No lowercase hex letter may appear, so the digits are uppercase.
    EXPECT_EQ(name.find_first_of("abcdef"), std::string::npos);
    // equivalent rather than equality, because the temporary path may reach the same folder by
    // another spelling.
    EXPECT_TRUE(fs::equivalent(path.parent_path(), root_ / "tmp"));
    if (!kWindows) {
      // On POSIX only the owner may read, write or enter the folder.
      EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
    }
  }
}

TEST_F(InstallTest, LongTemporaryPathIsTakenAsTheSystemAllows) {
  // A temporary path of 240 characters: with the separator and the GUID the folder's path is
  // longer than the 261 characters that path buffers used to hold.
  const fs::path base = root_ / "tmp";
  // The base, one separator and the padding add up to exactly 240 characters. With a separator and
  // the 38-character GUID the folder path has 279 characters.
  const fs::path longTemp = base / std::string(240 - base.string().size() - 1, 'l');
  fs::create_directories(longTemp);
  SetVariable(kWindows ? "TMP" : "TMPDIR", longTemp.string());
  const auto leftInLongTemp = [&] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(longTemp)) ++n;
    return n;
  };

  std::u16string path;
  ASSERT_TRUE(CreateTempFolder(&path));
  EXPECT_GT(path.size(), 261u);
  EXPECT_TRUE(fs::is_directory(P(path)));
  EXPECT_TRUE(DeleteFolderTree(path));
  EXPECT_EQ(leftInLongTemp(), 0u);

  // An installation there ends however far the system lets it go, and leaves nothing.
  ASSERT_TRUE(Load(Basic()));
  auto context = Context();
  const fs::path before = fs::current_path();
  (void)RunPackage(context, nullptr, nullptr, true, true);
  EXPECT_EQ(leftInLongTemp(), 0u);
  EXPECT_EQ(fs::current_path(), before);
}

TEST_F(InstallTest, DeleteFolderTreeRemovesProtectedFilesAndFoldersButFollowsNoLink) {
  const fs::path tree = root_ / "tree";
  fs::create_directories(tree / "sub" / "deeper");
  std::ofstream(tree / "readonly.txt") << "r";
  std::ofstream(tree / "sub" / "deeper" / "f.txt") << "f";
  // A read-only file, and a folder whose file cannot be removed until write permission is given
  // back.
  fs::permissions(tree / "readonly.txt", fs::perms::owner_read);
  fs::permissions(tree / "sub" / "deeper", fs::perms::owner_read | fs::perms::owner_exec);
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "k";
  // On POSIX a link leads outside the tree; deleting the tree must remove the link and leave the
  // folder it points to alone.
  if (!kWindows) fs::create_directory_symlink(outside, tree / "link");

  std::vector<std::u16string> left;
  EXPECT_TRUE(DeleteFolderTree(U(tree), &left));
  EXPECT_TRUE(left.empty());
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));

  // A folder that does not exist counts as a failed deletion.
  EXPECT_FALSE(DeleteFolderTree(U(root_ / "missing")));
}

// --- Configuration staging ---------------------------------------------------------------------

TEST_F(InstallTest, WriteConfigFileStagesThePlainBytesOnlyWhenThePackageAsksForIt) {
  auto f = Basic();
  f.packageData = kPackageData;
  f.files.push_back({"settings.cfg", EncryptForPackage(f, kPlainConfig)});
  f.files.push_back({"config_ui.xml", "<ui/>"});
  ASSERT_TRUE(Load(f));
  // The plain bytes are written to the current folder, root_/start.
  ASSERT_TRUE(WriteConfigFile(archive_, definition_));
  EXPECT_EQ(ReadFile(root_ / "start" / "settings.cfg"), kPlainConfig);

  // Named but not in the archive: nothing to write, no failure.
  fs::remove(root_ / "start" / "settings.cfg");
  f.files.clear();
  archive_.Close();
  ASSERT_TRUE(Load(f));
  EXPECT_TRUE(WriteConfigFile(archive_, definition_));
  EXPECT_FALSE(fs::exists(root_ / "start" / "settings.cfg"));

  // No configuration UI file: the extracted copy is left as stored.
  std::string data = kPackageData;
  // The cut runs from "<configui>" to the end of "</configui>", whose 11 characters are added to
  // the closing tag's position.
  data.replace(data.find("<configui>"), data.find("</configui>") + 11 - data.find("<configui>"), "");
  f.packageData = data;
  f.files.push_back({"settings.cfg", EncryptForPackage(f, kPlainConfig)});
  archive_.Close();
  ASSERT_TRUE(Load(f));
  EXPECT_TRUE(WriteConfigFile(archive_, definition_));
  // Here settings.cfg is in the archive, but without a configuration UI nothing is staged.
  EXPECT_FALSE(fs::exists(root_ / "start" / "settings.cfg"));
}

// --- Progress ------------------------------------------------------------------------------------

TEST(ExtractProgress, SetsTheBarToTheShareOfEntriesCutTowardZero) {
  // Records every percentage the function sets.
  struct Bar final : ui::ProgressDisplay {
    std::vector<int> seen;
    void SetPercent(int p) override { seen.push_back(p); }
  } bar;
  // Entries 1, 2 and 3 of 3 give 100, 200 and 300 divided by 3, cut to 33, 66 and 100.
  for (std::uint32_t i = 1; i <= 3; ++i) {
    archive::ExtractProgressInfo info{i, 3, u"x"};
    EXPECT_TRUE(ExtractProgress(&bar, &info));
  }
  // A total of zero, with a display or without one, still reports success and sets no percentage,
  // so exactly three values are seen.
  archive::ExtractProgressInfo empty{1, 0, u"x"};
  EXPECT_TRUE(ExtractProgress(&bar, &empty));
  EXPECT_TRUE(ExtractProgress(nullptr, &empty));
  EXPECT_EQ(bar.seen, (std::vector<int>{33, 66, 100}));
}

// --- RunPackage ----------------------------------------------------------------------------------

TEST_F(InstallTest, SilentInstallationRunsTheInstallerAndCleansUp) {
  auto f = Basic();
  f.packageData = kPackageData;
  f.files.push_back({"settings.cfg", EncryptForPackage(f, kPlainConfig)});
  f.files.push_back({"config_ui.xml", "<ui/>"});
  // A read-only entry the cleanup has to delete along with the rest.
  f.files.push_back({"docs/readonly.txt", "r", 0x21, 0100444});
  ASSERT_TRUE(Load(f));
  SetVariable("NV_TEST_EXIT_CODE", "7");
  // The program waits 300 ms, longer than one waiting slice, so pending UI messages are dispatched
  // at least once.
  SetVariable("NV_TEST_SLEEP_MS", "300");
  // The case of /SiLeNt differs from the map's /SILENT, and it still maps to /quiet; /reboot has
  // no entry and passes through as it is.
  auto context = Context(u"\"C:\\d\\pkg.exe\" /SiLeNt /reboot");
  const fs::path before = fs::current_path();

  EXPECT_EQ(RunPackage(context, nullptr, nullptr, true, true), 70);  // 7 through the map
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_EQ(TempFolders(), 0u);
  // With no owner there is no progress display and no owner handling; only the tray icon comes and
  // goes.
  EXPECT_EQ(ui_.events, (std::vector<std::string>{"tray+ Test Package", "tray-"}));
  EXPECT_GE(ui_.dispatches, 1);  // the wait went through more than one slice

  auto record = ReadRecord(root_ / "record.txt");
  // setup.exe, the two package parameters, and the two forwarded options.
  EXPECT_EQ(record["argc"], "5");
  EXPECT_EQ(record["arg1"], "/p1");
  EXPECT_EQ(record["arg2"], "/p2");
  EXPECT_EQ(record["arg3"], "/quiet");
  EXPECT_EQ(record["arg4"], "/reboot");
  EXPECT_EQ(record["config"], "server=alpha;ok");  // decrypted; the line ends the record value
  // The program ran inside the GUID folder made below root_/tmp.
  EXPECT_EQ(fs::path(record["cwd"]).parent_path().filename(), "tmp");
  EXPECT_EQ(fs::path(record["arg0"]).filename(), "setup.exe");
}

TEST_F(InstallTest, InteractiveInstallationShowsProgressHidesAndDestroysTheOwner) {
  ASSERT_TRUE(Load(Basic()));
  SetVariable("NV_TEST_EXIT_CODE", "5");
  auto context = Context();
  // The package has no return code map, so the exit code 5 is returned as it is.
  EXPECT_EQ(RunPackage(context, owner_, nullptr, true, false), 5);  // no map: unchanged
  // Progress is shown while extracting and closed before the owner is hidden for the installer's
  // run. The tray icon is removed after that run, and the owner is destroyed last.
  EXPECT_EQ(ui_.events, (std::vector<std::string>{"progress", "tray+ Test Package", "progress-closed", "hide",
                                                  "tray-", "destroy"}));
  ASSERT_FALSE(ui_.percents.empty());
  EXPECT_EQ(ui_.percents.back(), 100);
  EXPECT_EQ(TempFolders(), 0u);
}

TEST_F(InstallTest, RefusedInstallationsDoNothing) {
  auto f = Basic();
  // The package forbids installation through its settings.
  f.packageData = "<nv_pkg_data><settings><value name=\"disable_install_button\" value=\"1\"/></settings></nv_pkg_data>";
  ASSERT_TRUE(Load(f));
  auto context = Context();
  EXPECT_EQ(RunPackage(context, owner_, nullptr, true, false), 0);

  f.packageData.clear();
  // The second refusal: a package with no command.
  f.command.clear();
  archive_.Close();
  ASSERT_TRUE(Load(f));
  EXPECT_EQ(RunPackage(context, owner_, nullptr, true, false), 0);
  // Events are not cleared between the two runs, so neither refusal showed anything.
  EXPECT_TRUE(ui_.events.empty());
  EXPECT_EQ(TempFolders(), 0u);
  EXPECT_FALSE(fs::exists(root_ / "record.txt"));
}

// FakeFreeSpace reports whatever fakeFreeSpace holds; UnknownFreeSpace reports that the figure
// could not be obtained.
std::uint64_t fakeFreeSpace = 0;
bool FakeFreeSpace(std::uint64_t* bytes) {
  *bytes = fakeFreeSpace;
  return true;
}
bool UnknownFreeSpace(std::uint64_t*) { return false; }

TEST_F(InstallTest, TooLittleDiskSpaceRefusesWithTheFiguresAndLeavesNothing) {
  ASSERT_TRUE(Load(Basic()));
  const std::uint64_t required = definition_.TotalUncompressedSize();
  ASSERT_GT(required, 0u);
  platform::SetFreeDiskSpaceQueryForTests(FakeFreeSpace);
  auto context = Context();
  const fs::path before = fs::current_path();

  // Equal is refused; the space needed is the package's total uncompressed size.
  fakeFreeSpace = required;  // equal is too little
  EXPECT_EQ(RunPackage(context, owner_, nullptr, true, false), 0);
  EXPECT_EQ(ui_.events, (std::vector<std::string>{"text"}));
  const std::string text = platform::Utf16ToUtf8(ui_.lastText);
  EXPECT_NE(text.find(std::to_string(required) + " bytes required"), std::string::npos) << text;
  EXPECT_NE(text.find(std::to_string(required) + " bytes available"), std::string::npos) << text;
  // The shortfall in the text is required minus available, 0 in this run.
  EXPECT_NE(text.find("make 0 bytes"), std::string::npos) << text;
  EXPECT_EQ(TempFolders(), 0u);
  EXPECT_EQ(fs::current_path(), before);

  ui_.events.clear();
  // The same shortage in a silent run also returns 0, and both silent runs below show nothing.
  EXPECT_EQ(RunPackage(context, nullptr, nullptr, true, true), 0);
  platform::SetFreeDiskSpaceQueryForTests(UnknownFreeSpace);
  EXPECT_EQ(RunPackage(context, nullptr, nullptr, true, true), 0);
  EXPECT_TRUE(ui_.events.empty());

  // The full 64-bit figures, and one byte more than needed is enough.
  fakeFreeSpace = 5'000'000'000ull;
  // Both 6000000000 and 5000000000 and their difference of 1000000000 exceed the 32-bit range only
  // partly; the first two need 64 bits, and all three must print as full figures.
  std::u16string big = FormatDiskSpaceText(u"%lu|%lu|%lu", 6'000'000'000ull, fakeFreeSpace);
  EXPECT_EQ(big, u"6000000000|5000000000|1000000000");
  fakeFreeSpace = required + 1;
  platform::SetFreeDiskSpaceQueryForTests(FakeFreeSpace);
  EXPECT_EQ(RunPackage(context, nullptr, nullptr, true, true), 0);  // the installer ended with 0
  EXPECT_TRUE(fs::exists(root_ / "record.txt"));
}

TEST_F(InstallTest, ExtractionFailureShowsMessageDestroysOwnerAndDeletesTheTempFolder) {
  auto f = Basic();
  // A read-only entry, so the cleanup after the failure must handle protected files.
  f.files.push_back({"readonly.txt", "r", 0x01, 0100444});
  ASSERT_TRUE(Load(f));
  // Damage the middle of the installer's data: it no longer extracts. Windows lets nobody
  // write to a file the archive holds open, so the archive lets go meanwhile.
  const auto* entry = archive_.FindEntry(u"setup.exe");
  ASSERT_NE(entry, nullptr);
  // One byte in the middle of setup.exe's stored data is inverted by XOR with 0x5A, so its
  // extraction fails.
  const auto at = static_cast<std::streamoff>(entry->dataOffset() + entry->compressedSize() / 2);
  archive_.Close();
  {
    std::fstream io(package_, std::ios::in | std::ios::out | std::ios::binary);
    char c = 0;
    io.seekg(at);
    io.get(c);
    io.seekp(at);
    io.put(static_cast<char>(c ^ 0x5A));
    ASSERT_TRUE(io.good());
  }
  ASSERT_EQ(archive_.Open(U(package_)), archive::ARC_OK);
  auto context = Context();
  EXPECT_EQ(RunPackage(context, owner_, nullptr, true, false), 0);
  // Extraction stops with the message of id 1005. The run never reaches the tray icon or hides the
  // owner, yet it still closes the progress display and destroys the owner.
  EXPECT_EQ(ui_.events, (std::vector<std::string>{"progress", "message 1005", "progress-closed", "destroy"}));
  EXPECT_EQ(TempFolders(), 0u);
  EXPECT_FALSE(fs::exists(root_ / "record.txt"));
}

TEST_F(InstallTest, InstallerThatCannotStartGivesTheTranslatedStartError) {
  auto f = Basic();
  f.installer.clear();  // the command names no file of the package
  f.packageData = kPackageData;
  ASSERT_TRUE(Load(f));
  auto context = Context();
  // ERROR_FILE_NOT_FOUND and ENOENT are both 2; the map turns 2 into 202.
  EXPECT_EQ(RunPackage(context, owner_, nullptr, true, false), 202);
  // After the failed start the owner is restored before the message of id 1004 is shown; the tray
  // icon is removed and the owner is destroyed afterwards.
  EXPECT_EQ(ui_.events, (std::vector<std::string>{"progress", "tray+ Test Package", "progress-closed", "hide",
                                                  "restore", "message 1004", "tray-", "destroy"}));
  EXPECT_EQ(TempFolders(), 0u);
}

TEST_F(InstallTest, InstallerCommandLinesUpTo2047CharactersStartLongerOnesDoNot) {
  auto f = Basic();
  f.packageData = kPackageData;
  ASSERT_TRUE(Load(f));
  // "setup.exe /p1 /p2 " and one argument: the full command line, with the working folder
  // in front, is far over the 261 characters it once had to fit.
  const std::size_t fixed = std::u16string_view(u"setup.exe /p1 /p2 ").size();
  for (const std::size_t length : {fixed + 1500, std::size_t{2047}, std::size_t{2048}}) {
    SCOPED_TRACE(length);
    fs::remove(root_ / "record.txt");
    const std::string argument(length - fixed, 'b');
    auto context = Context(u"pkg.exe " + platform::Utf8ToUtf16(argument));
    const int result = RunPackage(context, nullptr, nullptr, true, true);
    if (length <= kMaxInstallerCommandLine) {
      EXPECT_EQ(result, 0);
      // arg3 is the one forwarded argument, after setup.exe, /p1 and /p2.
      EXPECT_EQ(ReadRecord(root_ / "record.txt")["arg3"], argument);
    } else {
      // Not started: the platform's code for a command line too long, through the map.
      EXPECT_EQ(result, definition_.MapReturnCode(static_cast<std::int32_t>(platform::CommandLineTooLongError())));
      EXPECT_NE(result, 0);
      EXPECT_FALSE(fs::exists(root_ / "record.txt"));
    }
    EXPECT_EQ(TempFolders(), 0u);
  }
}

TEST_F(InstallTest, ExtractionWritesEveryEntryAndTheStagedConfiguration) {
  auto f = Basic();
  f.packageData = kPackageData;
  f.files.push_back({"settings.cfg", EncryptForPackage(f, kPlainConfig)});
  f.files.push_back({"config_ui.xml", "<ui/>"});
  f.files.push_back({"docs/a.txt", "alpha"});
  ASSERT_TRUE(Load(f));
  const fs::path out = root_ / "out";
  const std::u16string folder = U(out);
  auto context = Context();
  const fs::path before = fs::current_path();
  // Extracting to a given folder in a silent run returns 1 and shows nothing.
  EXPECT_EQ(RunPackage(context, nullptr, &folder, false, true), 1);
  EXPECT_EQ(ReadFile(out / "docs" / "a.txt"), "alpha");
  EXPECT_EQ(ReadFile(out / "settings.cfg"), kPlainConfig);
  EXPECT_TRUE(fs::exists(out / "setup.exe"));
  EXPECT_TRUE(fs::exists(out / "pkg.xml"));
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_TRUE(ui_.events.empty());

  // Interactive, with the folder browser: cancelled, unusable, chosen.
  EXPECT_EQ(RunPackage(context, owner_, nullptr, false, false), 0);
  ui_.folderChoice = ui::FolderChoice::NoFileSystemPath;
  // A selection with no file system path shows the message of id 1002 and returns 0.
  EXPECT_EQ(RunPackage(context, owner_, nullptr, false, false), 0);
  ui_.folderChoice = ui::FolderChoice::Chosen;
  fs::create_directories(root_ / "chosen");
  ui_.chosenFolder = U(root_ / "chosen");
  EXPECT_EQ(RunPackage(context, owner_, nullptr, false, false), 1);
  EXPECT_TRUE(fs::exists(root_ / "chosen" / "docs" / "a.txt"));
  EXPECT_EQ(ui_.events, (std::vector<std::string>{"browse", "browse", "message 1002", "browse", "progress",
                                                  "progress-closed"}));
  EXPECT_EQ(ui_.percents.back(), 100);

  // A folder that cannot be made current.
  const std::u16string empty;
  // An empty folder name cannot be made current, so the run returns 0.
  EXPECT_EQ(RunPackage(context, nullptr, &empty, false, true), 0);
}

#ifndef _WIN32
// --- Starting the installation program on POSIX ------------------------------------------------

TEST(RunProgram, ExecutesDirectlyInTheFolderAndReportsStatusAsShellsDo) {
  // This test has no fixture, so it makes and removes its own folder.
  const fs::path folder = TestBase() / ("nv-run-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(folder);
  std::ofstream(folder / "not-executable") << "#!/bin/sh\n";
  struct Case {
    std::u16string program, line;
    bool started;
    std::uint32_t code;  // exit code when started, start error otherwise
  };
  const Case cases[] = {
      {u"/bin/sh", u"sh -c \"exit 3\"", true, 3},
      {u"/bin/sh", u"sh -c \"kill -TERM $$\"", true, 128 + 15},  // ended by a signal
      {u"/bin/sh", u"sh -c \"kill -KILL $$\"", true, 128 + 9},
      {u"/bin/sh", u"sh -c \"test \\\"$(pwd)\\\" = \\\"" + U(folder) + u"\\\"\"", true, 0},  // in the folder
      {U(folder / "missing"), u"missing", false, ENOENT},
      {U(folder / "not-executable"), u"not-executable", false, EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.line));
    int slices = 0;
    // The slice counter only takes the callback; its count is not checked.
    const auto outcome = platform::RunProgramAndWait(c.program, c.line, U(folder), 20, [&slices] { ++slices; });
    EXPECT_EQ(outcome.started, c.started);
    EXPECT_EQ(c.started ? outcome.exitCode : outcome.startError, c.code);
  }

  // No shell in between: what a shell would expand reaches the program as written, and the
  // words are split by the Windows rules.
  SetVariable("NV_TEST_RECORD", (folder / "record.txt").string());
  SetVariable("NV_TEST_EXIT_CODE", "0");
  const auto outcome = platform::RunProgramAndWait(
      U(NV_TEST_INSTALLER), u"installer $HOME;* `id` \"two words\" a\\\"b", U(folder), 20, nullptr);
  ASSERT_TRUE(outcome.started);
  auto record = ReadRecord(folder / "record.txt");
  EXPECT_EQ(record["argc"], "5");
  EXPECT_EQ(record["arg1"], "$HOME;*");
  EXPECT_EQ(record["arg2"], "`id`");
  EXPECT_EQ(record["arg3"], "two words");
  EXPECT_EQ(record["arg4"], "a\"b");
  fs::remove_all(folder);
}

TEST_F(InstallTest, ShellScriptInstallerWithItsExecutableBitRuns) {
  auto f = Basic();
  f.installer.clear();
  f.command = "install.sh";
  // The quoted parameter stays one word, and $HOME is not expanded.
  f.parameters = "\"/dir=/opt/My App\" $HOME";
  f.files.push_back({"install.sh",
                     "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf 'arg=%s\\n' \"$a\"; done > \"$NV_TEST_RECORD\"\n"
                     "printf 'cwd=%s\\n' \"$(pwd)\" >> \"$NV_TEST_RECORD\"\nexit 9\n",
                     0x20, 0100755});
  ASSERT_TRUE(Load(f));
  auto context = Context(u"pkg.exe /silent");
  // The package has no return code map, so exit 9 comes back unchanged.
  EXPECT_EQ(RunPackage(context, nullptr, nullptr, true, true), 9);
  const std::string record = ReadFile(root_ / "record.txt");
  // $0 ends in /install.sh, and /silent is forwarded unmapped. The script ran in a brace-named
  // folder below root_/tmp.
  EXPECT_NE(record.find("/install.sh\narg=/dir=/opt/My App\narg=$HOME\narg=/silent\ncwd=" +
                        (root_ / "tmp").string() + "/{"),
            std::string::npos)
      << record;
  EXPECT_EQ(TempFolders(), 0u);
}
#endif

}  // namespace
}  // namespace nv::install
