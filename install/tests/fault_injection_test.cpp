// Every file, folder and process operation of an extraction, a package load and a silent
// installation made to fail in turn (the Nth, for every N; once, and from the Nth on): the
// result must be a defined code, a success must mean complete files, no handle may stay
// open, and the temporary folder must be gone or named as left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "archive/package_archive.h"
#include "install/install_driver.h"
#include "install/tests/package_fixture.h"
#include "package/package_definition.h"
#include "platform/fault_injection.h"
#include "platform/text.h"
#include "platform/process.h"

namespace nv::install {
namespace {

namespace fs = std::filesystem;
namespace faults = platform::faults;
using testing::FixtureFile;
using testing::PackageFixture;
using testing::ReadFile;
using testing::ReadRecord;
using testing::SetVariable;
using testing::kWindows;

// The tests work in the build folder, not in the temporary folder: under Wine that comes
// from the prefix's registry, which other tests running at the same time may point elsewhere.
const fs::path& TestBase() {
  static const fs::path base = fs::absolute(fs::path(NV_TEST_WORK_DIR));
  return base;
}

// A path as the core writes it ("\" between folders) as the file system library reads it.
fs::path P(std::u16string p) {
  if (!kWindows) std::replace(p.begin(), p.end(), u'\\', u'/');
  return fs::path(p);
}


// One line of text, long enough for several input blocks and output chunks.
std::string Payload(std::size_t size) {
  std::mt19937 random(9);
  static const char* const words[] = {"alpha ", "beta ", "gamma ", "delta ", "0123456789 "};
  std::string out;
  while (out.size() < size) out += words[random() % 5];
  out.resize(size);
  return out;
}

std::string Describe(const std::vector<faults::Operation>& failed) {
  std::string out;
  for (auto op : failed) out += std::string(out.empty() ? "" : ", ") + faults::OperationName(op);
  return out.empty() ? "nothing" : out;
}

bool Failed(const std::vector<faults::Operation>& failed, std::initializer_list<faults::Operation> any) {
  return std::any_of(failed.begin(), failed.end(),
                     [&](faults::Operation op) { return std::find(any.begin(), any.end(), op) != any.end(); });
}

bool IsArchiveCode(int code) { return code <= 0 && code >= -9; }

constexpr char kPackageData[] =
    "<nv_pkg_data><installation><install>"
    "<returncode_map><map source=\"7\" dest=\"70\"/></returncode_map>"
    "</install></installation>"
    "<configuration><configui><filename lang=\"en\">config_ui.xml</filename></configui>"
    "<config_file><filename encrypt=\"1\">settings.cfg</filename></config_file></configuration>"
    "</nv_pkg_data>";
constexpr char kPlainConfig[] = "server=alpha;ok\n";

// The front end of a silent run: it records what the driver tells it.
struct QuietUi final : ui::UserInterface {
  std::vector<std::u16string> leftBehind;
  int messages = 0;
  void ShowMessage(void*, std::uint32_t, platform::MessageIcon) override { ++messages; }
  void ShowText(void*, std::u16string_view, platform::MessageIcon) override { ++messages; }
  void RunHelpDialog(int&) override {}
  void ReportLeftBehind(std::span<const std::u16string> paths) override {
    leftBehind.insert(leftBehind.end(), paths.begin(), paths.end());
  }
};

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    faults::Arm(0);
    root_ = TestBase() /
            ("nv-fault-" + std::to_string(std::random_device{}()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "tmp");
    fs::create_directories(root_ / "start");
    savedCwd_ = fs::current_path();
    fs::current_path(root_ / "start");
    SetVariable(kWindows ? "TMP" : "TMPDIR", (root_ / "tmp").string());
    SetVariable("NV_TEST_RECORD", (root_ / "record.txt").string());
    SetVariable("NV_TEST_EXIT_CODE", "7");
    SetVariable("NV_TEST_CONFIG", "payload.txt");
    SetVariable("NV_TEST_SLEEP_MS", "0");

    fixture_.definitionEntry = "pkg.xml";
    fixture_.installer = NV_TEST_INSTALLER;
    fixture_.packageData = kPackageData;
    fixture_.files = {
        {"settings.cfg", testing::EncryptForPackage(fixture_, kPlainConfig)},
        {"config_ui.xml", "<ui/>"},
        {"payload.txt", Payload(150000)},
        {"docs/deep/readme.txt", "read me", 0x21, 0100444},
        {"empty.txt", ""},
        {"emptydir/", "", 0x10, 040755},
    };
    package_ = root_ / "pkg.exe";
    ASSERT_TRUE(testing::WritePackage({}, package_, fixture_));
  }

  void TearDown() override {
    faults::Arm(0);
    fs::current_path(savedCwd_);
    Scrub(root_);
  }

  // Removes a folder whatever its files' permissions.
  static void Scrub(const fs::path& folder) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(folder, ec);
  }

  // The files of the package as an extraction must leave them.
  void ExpectCompleteExtraction(const fs::path& out, const std::string& trace) {
    EXPECT_EQ(ReadFile(out / "pkg.xml"), testing::DefinitionXml(fixture_)) << trace;
    EXPECT_EQ(ReadFile(out / "nv_data.xml"), fixture_.packageData) << trace;
    std::vector<std::uint8_t> installer;
    ASSERT_TRUE(pack::ReadWholeFile(fixture_.installer, &installer));
    EXPECT_EQ(fs::file_size(out / "setup.exe"), installer.size()) << trace;
    EXPECT_EQ(ReadFile(out / "setup.exe"), std::string(installer.begin(), installer.end())) << trace;
    for (const FixtureFile& f : fixture_.files) {
      if (f.name.back() == '/')
        EXPECT_TRUE(fs::is_directory(out / f.name)) << trace << " " << f.name;
      else
        EXPECT_EQ(ReadFile(out / f.name), f.data) << trace << " " << f.name;
    }
  }

  std::u16string U(const fs::path& p) const { return p.u16string(); }

  fs::path root_, savedCwd_, package_;
  PackageFixture fixture_;
};

// What the runs of one scenario went through, printed with the results.
struct Figures {
  int runs = 0;
  std::map<faults::Operation, int> failedOnce;  // one-shot runs by the operation that failed
  void Count(bool persistent, const std::vector<faults::Operation>& failed) {
    ++runs;
    if (!persistent && !failed.empty()) ++failedOnce[failed.front()];
  }
  void Print(const char* scenario, std::uint64_t operations) const {
    std::string kinds;
    for (const auto& [op, n] : failedOnce) kinds += std::string(kinds.empty() ? "" : ", ") + faults::OperationName(op) + " " + std::to_string(n);
    const std::int64_t handles = faults::SystemHandles();
    std::printf("[ figures  ] %s: %llu operations in a clean run (%s), %d faulty runs; after each, open "
                "files back to %lld and system handles %s\n",
                scenario, static_cast<unsigned long long>(operations), kinds.c_str(), runs,
                static_cast<long long>(faults::OpenFiles()),
                handles < 0 ? "not counted (the system does not tell)" : ("back to " + std::to_string(handles)).c_str());
  }
};

TEST_F(FaultTest, ExtractAllFailsCleanlyAtEveryOperation) {
  const auto extract = [&](const fs::path& out) {
    archive::PackageArchive archive;
    int result = archive.Open(U(package_));
    if (result == archive::ARC_OK) result = archive.ExtractAll(U(out), nullptr, nullptr);
    archive.Close();
    return result;
  };
  faults::Arm(0);
  ASSERT_EQ(extract(root_ / "clean"), archive::ARC_OK);
  const std::uint64_t operations = faults::OperationCount();
  ExpectCompleteExtraction(root_ / "clean", "clean run");
  ASSERT_GT(operations, 40u);

  Figures figures;
  for (bool persistent : {false, true}) {
    for (std::uint64_t n = 1; n <= operations + 1; ++n) {
      const fs::path out = root_ / "out";
      const std::int64_t files = faults::OpenFiles();
      const std::int64_t handles = faults::SystemHandles();
      faults::Arm(n, persistent);
      const int result = extract(out);
      faults::Disarm();
      const auto failed = faults::Failed();
      figures.Count(persistent, failed);
      const std::string trace = "fault at operation " + std::to_string(n) + (persistent ? " on" : "") + " (" +
                                Describe(failed) + "): result " + std::to_string(result);

      EXPECT_TRUE(IsArchiveCode(result)) << trace;
      if (failed.empty()) {
        EXPECT_EQ(result, archive::ARC_OK) << trace;
      }
      // A success means every file complete: only times and attributes may be lost, and a
      // folder that failed once may have been made on the second try.
      if (result == archive::ARC_OK) {
        ExpectCompleteExtraction(out, trace);
        EXPECT_FALSE(Failed(failed, {faults::Operation::Open, faults::Operation::Read, faults::Operation::Write}))
            << trace;
      }
      EXPECT_EQ(faults::OpenFiles(), files) << trace;
      EXPECT_EQ(faults::SystemHandles(), handles) << trace;
      Scrub(out);
      if (::testing::Test::HasFailure()) return;
    }
  }
  figures.Print("ExtractAll", operations);
}

TEST_F(FaultTest, PackageLoadFailsCleanlyAtEveryOperation) {
  // As the program loads its package: the definition named after it, else any qualifying one.
  const auto load = [&](package::PackageDefinition& definition) {
    archive::PackageArchive archive;
    if (archive.Open(U(package_)) != archive::ARC_OK) return false;
    if (definition.LoadForModule(U(package_), u"en")) return true;
    std::u16string name;
    return package::FindPackageDefinition(archive, &name) && definition.Load(U(package_), name, u"en");
  };
  std::uint64_t operations = 0;
  {
    package::PackageDefinition definition;
    faults::Arm(0);
    ASSERT_TRUE(load(definition));
    operations = faults::OperationCount();
  }
  Figures figures;
  for (bool persistent : {false, true}) {
    for (std::uint64_t n = 1; n <= operations + 1; ++n) {
      const std::int64_t files = faults::OpenFiles();
      const std::int64_t handles = faults::SystemHandles();
      bool loaded = false;
      {
        package::PackageDefinition definition;
        faults::Arm(n, persistent);
        loaded = load(definition);
        faults::Disarm();
        figures.Count(persistent, faults::Failed());
        const std::string trace = "fault at operation " + std::to_string(n) + (persistent ? " on" : "") + " (" +
                                  Describe(faults::Failed()) + ")";
        if (faults::Failed().empty()) {
          EXPECT_TRUE(loaded) << trace;
        }
        if (loaded) {
          // Loaded means loaded in full: the command, the map and the decrypted configuration.
          ASSERT_NE(definition.GetInstallCommand(), nullptr) << trace;
          EXPECT_EQ(std::u16string(definition.GetInstallCommand()), u"setup.exe") << trace;
          EXPECT_EQ(definition.MapReturnCode(7), 70) << trace;
          const auto* config = definition.ConfigData();
          ASSERT_NE(config, nullptr) << trace;
          EXPECT_EQ(std::string(config->begin(), config->end()), kPlainConfig) << trace;
        }
        EXPECT_EQ(faults::OpenFiles(), files) << trace;
        EXPECT_EQ(faults::SystemHandles(), handles) << trace;
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
  figures.Print("package load", operations);
}

TEST_F(FaultTest, SilentInstallationFailsCleanlyAtEveryOperation) {
  archive::PackageArchive archive;
  package::PackageDefinition definition;
  ASSERT_EQ(archive.Open(U(package_)), archive::ARC_OK);
  ASSERT_TRUE(definition.LoadForModule(U(package_), u"en"));
  QuietUi quiet;
  // Windows lets go of a program's file a moment after the program has ended.
  DriverContext context{archive, definition, quiet, u"pkg.exe /silent", kWindows ? 300u : 0u, 20};
  const fs::path record = root_ / "record.txt";
  const fs::path tmp = root_ / "tmp";
  const std::string payload = Payload(150000);

  // The clean run, with the program's own pause before the deletion.
  faults::Arm(0);
  context.pauseMilliseconds = 2000;
  ASSERT_EQ(RunPackage(context, nullptr, nullptr, true, true), 70);
  context.pauseMilliseconds = kWindows ? 300 : 0;
  const std::uint64_t operations = faults::OperationCount();
  ASSERT_EQ(ReadRecord(record)["config"], payload);
  ASSERT_TRUE(quiet.leftBehind.empty());
  // Gone, or (Windows, where a busy folder waits for the next restart) handed to the system.
  if (!fs::is_empty(tmp)) {
    ASSERT_TRUE(kWindows);
    ASSERT_EQ(faults::ScheduledDeletions().size(), 1u);
    ASSERT_EQ(P(faults::ScheduledDeletions()[0]).parent_path(), tmp);
    for (int wait = 0; !fs::is_empty(tmp) && wait < 100; ++wait) {
      for (const auto& e : fs::directory_iterator(tmp)) Scrub(e.path());
      platform::SleepMilliseconds(100);
    }
  }
  fs::remove(record);

  Figures figures;
  for (bool persistent : {false, true}) {
    for (std::uint64_t n = 1; n <= operations + 1; ++n) {
      quiet.leftBehind.clear();
      const std::int64_t files = faults::OpenFiles();
      const std::int64_t handles = faults::SystemHandles();
      faults::Arm(n, persistent);
      const int result = RunPackage(context, nullptr, nullptr, true, true);
      faults::Disarm();
      const auto failed = faults::Failed();
      figures.Count(persistent, failed);
      const auto scheduled = faults::ScheduledDeletions();
      const std::string trace = "fault at operation " + std::to_string(n) + (persistent ? " on" : "") + " (" +
                                Describe(failed) + "): result " + std::to_string(result);

      // The installation program ran over a complete extraction, or it never ran.
      const bool ran = fs::exists(record);
      if (failed.empty()) {
        EXPECT_TRUE(ran) << trace;
      }
      if (ran) {
        EXPECT_EQ(result, 70) << trace;
        EXPECT_EQ(ReadRecord(record)["config"], payload) << trace;
      } else if (result != 0) {
        // The start error, unmapped: the start was made to fail, or (POSIX) the installation
        // program did not get its execute permission.
        if (Failed(failed, {faults::Operation::StartProcess}))
          EXPECT_EQ(result, kWindows ? 31 : 5) << trace;
        else
          EXPECT_TRUE(!kWindows && result == 13 && Failed(failed, {faults::Operation::SetAttributes})) << trace;
      }
      EXPECT_EQ(quiet.messages, 0) << trace;

      // The temporary folder is gone, or what stays was named or handed to the system.
      if (!failed.empty() || !fs::is_empty(tmp)) {
        for (auto it = fs::recursive_directory_iterator(tmp); it != fs::recursive_directory_iterator(); ++it) {
          bool named = false;
          for (fs::path p = it->path(); !named && p != tmp && p.has_relative_path(); p = p.parent_path()) {
            const auto same = [&](const std::u16string& q) { return P(q) == p; };
            named = std::any_of(quiet.leftBehind.begin(), quiet.leftBehind.end(), same) ||
                    std::any_of(scheduled.begin(), scheduled.end(), same);
          }
          // Windows deletes a folder that another process still has open (the console of the
          // installation program, just ending) when that process lets go of it.
          for (int wait = 0; kWindows && !named && wait < 100 && fs::exists(it->path()); ++wait)
            platform::SleepMilliseconds(100);
          if (!named && kWindows && !fs::exists(it->path())) break;
          EXPECT_TRUE(named) << trace << ": left unnamed " << it->path();
        }
      }
      // Nothing is left without a cause. On Windows a folder the installation program has
      // only just left may still be busy after the short pause of these runs: the system
      // then deletes it at the next restart, as the program asks.
      if (!quiet.leftBehind.empty() || (!scheduled.empty() && !kWindows)) {
        std::string named;
        for (const auto& p : quiet.leftBehind) named += " left " + P(p).string();
        for (const auto& p : scheduled) named += " scheduled " + P(p).string();
        EXPECT_TRUE(Failed(failed, {faults::Operation::Delete, faults::Operation::List,
                                    faults::Operation::SetAttributes, faults::Operation::ChangeFolder}))
            << trace << named;
      }

      EXPECT_EQ(faults::OpenFiles(), files) << trace;
      EXPECT_EQ(faults::SystemHandles(), handles) << trace;
      if (fs::current_path() != root_ / "start") {
        // Only a folder change that kept failing can keep the driver from coming back.
        EXPECT_TRUE(persistent && Failed(failed, {faults::Operation::ChangeFolder})) << trace;
        fs::current_path(root_ / "start");
      }
      fs::remove(record);
      // What one run leaves must not be blamed on the next: wait until it can go (Windows
      // keeps a folder while a process that has just ended still holds it).
      for (int wait = 0; !fs::is_empty(tmp) && wait < 100; ++wait) {
        for (const auto& e : fs::directory_iterator(tmp)) Scrub(e.path());
        if (!fs::is_empty(tmp)) platform::SleepMilliseconds(100);
      }
      ASSERT_TRUE(fs::is_empty(tmp)) << trace << ": the test could not clear the temporary folder";
      if (::testing::Test::HasFailure()) return;
    }
  }
  figures.Print("silent installation", operations);
}

}  // namespace
}  // namespace nv::install
