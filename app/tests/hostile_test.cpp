// The real program on hostile packages, built here with the ZIP writer: unsafe names, cut
// files, decoy end records, bent records, damaged and oversized data, XML attacks, bad
// cipher text. Each package is installed silently and extracted from the command line; the
// program must end with the code its exit-code table gives, write nothing outside its
// folders and leave no temporary folder. Then the two start-up defences: a decoy
// riched32.dll beside the program is not loaded, and a decoy program at the first word of a
// temporary path with a blank is not started.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/text.h"
#include "tools/pack/zip_writer.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr bool kWindows = true;
constexpr char kExe[] = ".exe";
#else
constexpr bool kWindows = false;
constexpr char kExe[] = "";
#endif

// The program's name in the tests, so that nothing else of that name is mistaken for it; the
// definition entry is named after it.
constexpr char kProgramName[] = "nv-hostile";
constexpr char kCaption[] = "Norvale Package Setup";
constexpr char kNotAPackage[] = "A package definition file was not found.  The file is not a valid Norvale Package.";

void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

// The tests work in the build folder, not in the temporary folder: under Wine that comes
// from the prefix's registry, which other tests running at the same time may point elsewhere.
const fs::path& TestBase() {
  static const fs::path base = fs::absolute(fs::path(NV_TEST_WORK_DIR));
  return base;
}

fs::path Absolute(const char* built) { return fs::absolute(fs::path(built)); }

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Bytes(const fs::path& p) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(pack::ReadWholeFile(p, &bytes)) << p;
  return std::string(bytes.begin(), bytes.end());
}

std::u16string Q(const std::u16string& s) { return platform::QuoteArgument(s); }
[[maybe_unused]] std::u16string Q(const std::string& s) { return platform::QuoteArgument(platform::Utf8ToUtf16(s)); }

// --- Packages ------------------------------------------------------------------------------

struct Entry {
  std::string name;
  std::string data;
  std::uint16_t method = pack::kDeflated;
  pack::EntryBend bend;
  std::uint32_t mode = 0100644;
};

struct Package {
  std::vector<Entry> entries;
  pack::FinishOptions finish;
  std::size_t cutAt = 0;  // when not 0: the file ends after this many bytes
};

std::string Definition(const std::string& inside = "", const std::string& prolog = "",
                       const std::string& command = "setup.exe") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + prolog +
         "<nvl_package version=\"2.0.0.0\"><filename>pkg.exe</filename>"
         "<name><name_xlate lang=\"en\">Hostile</name_xlate></name><version value=\"1.0.0.0\"/>"
         "<installation><install><command>" +
         command + "</command></install></installation>" + inside + "</nvl_package>";
}

// A package data file whose return-code map turns 7 into 70: a 7 at the end says it was
// not used.
std::string PackageData(const std::string& configuration = "", const std::string& prolog = "",
                        const std::string& inside = "") {
  return "<?xml version=\"1.0\"?>" + prolog +
         "<nv_pkg_data><installation><install><returncode_map><map source=\"7\" dest=\"70\"/></returncode_map>"
         "</install></installation>" +
         configuration + inside + "</nv_pkg_data>";
}

constexpr char kEncryptedConfiguration[] =
    "<configuration><configui><filename lang=\"en\">config_ui.xml</filename></configui>"
    "<config_file><filename encrypt=\"1\">settings.cfg</filename></config_file></configuration>";

const std::string& Installer() {
  static const std::string bytes = Bytes(Absolute(NV_TEST_INSTALLER));
  return bytes;
}

const std::string& ProgramImage() {
  static const std::string bytes = Bytes(Absolute(NV_SETUP_PROGRAM));
  return bytes;
}

// A package that installs: the definition named after the program, the test installation
// program, and two files.
Package Sound() {
  Package p;
  p.entries = {{std::string(kProgramName) + ".xml", Definition()},
               {"setup.exe", Installer(), pack::kDeflated, {}, 0100755},
               {"payload.txt", "payload\n"},
               {"docs/readme.txt", "read me\n"}};
  return p;
}

const std::string kDefinition = std::string(kProgramName) + ".xml";

Entry* Find(Package& p, const std::string& name) {
  for (auto& e : p.entries)
    if (e.name == name) return &e;
  return nullptr;
}

struct Built {
  std::vector<std::uint8_t> bytes;
  std::vector<pack::WrittenEntry> written;
};

Built Build(const Package& p) {
  Built out;
  pack::MemorySink sink;
  EXPECT_TRUE(sink.Write(ProgramImage().data(), ProgramImage().size()));
  pack::ZipWriter zip(sink);
  for (const Entry& e : p.entries) {
    pack::ZipEntryOptions options;
    options.name = e.name;
    options.method = e.method;
    options.versionMadeBy = (3 << 8) | 20;
    options.externalAttributes = (e.mode << 16) | 0x20;
    options.bend = e.bend;
    pack::WrittenEntry written;
    EXPECT_TRUE(zip.Add(options, std::string_view(e.data), &written)) << zip.error();
    out.written.push_back(written);
  }
  EXPECT_TRUE(zip.Finish(p.finish)) << zip.error();
  out.bytes = std::move(sink.bytes);
  if (p.cutAt != 0) out.bytes.resize(p.cutAt);
  return out;
}

std::uint32_t Crc(std::string_view data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// --- Expectations --------------------------------------------------------------------------

// What one run of the program must end with.
struct Expect {
  int code;
  bool message;    // message 1000: the program file is not a package
  bool installed;  // the installation program ran
};
constexpr Expect kInstalled{7, false, true};             // its 7, no map in use
constexpr Expect kInstalledMapped{70, false, true};      // its 7 through the map
constexpr Expect kRefused{0, false, false};              // the driver or the load failed
constexpr Expect kNotAPackageShown{0, true, false};      // message 1000, also when silent
constexpr Expect kExtracted{1, false, false};
constexpr Expect kExtractFailed{0, false, false};

struct HostileCase {
  std::string what;
  Package package;
  Expect silent;
  Expect extract;
  // Checks of the extraction folder after the extraction run.
  std::function<void(const fs::path& out)> checkExtraction;
};

// --- Running the program -------------------------------------------------------------------

struct Outcome {
  int code = -1;
  bool message = false;
  bool hung = false;
  std::string output;
};

class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = TestBase() / ("nv-hostile-" + std::to_string(std::random_device{}()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "tmp");
    program_ = root_ / (kProgramName + std::string(kExe));
    UseTemp(root_ / "tmp");
    SetVariable("NV_TEST_RECORD", (root_ / "record.txt").string());
    SetVariable("NV_TEST_EXIT_CODE", "7");
    SetVariable("NV_TEST_CONFIG", "settings.cfg");
    SetVariable("NV_TEST_SLEEP_MS", "0");
    SetVariable("NV_DECOY_MARKER", (root_ / "decoy-ran.txt").string());
  }
  void TearDown() override {
    std::printf("[ figures  ] %d runs of the program\n", runs_);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  void UseTemp(const fs::path& tmp) {
    tmp_ = tmp;
    SetVariable(kWindows ? "TMP" : "TMPDIR", tmp.string());
    if (kWindows) SetVariable("TEMP", tmp.string());
  }

  static void WriteProgram(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(pack::WriteWholeFile(path, bytes)) << path;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
  }

  // Runs program with args in the test's folder. messageText: the text of the message box
  // the program is expected to show (in a window captioned caption), which a person then
  // closes (Windows); on POSIX messages go to standard error and are read from there.
  Outcome Run(const fs::path& program, const std::vector<std::u16string>& args, const std::string& messageText,
              const std::string& caption = kCaption) {
    Outcome out;
    std::u16string line = Q(program.u16string());
    for (const auto& a : args) line += u" " + Q(a);
#ifdef _WIN32
    std::atomic<int> driverResult{-1};
    std::thread driver;
    if (!messageText.empty()) {
      driver = std::thread([&] {
        const fs::path path = Absolute(NV_DIALOG_DRIVER);
        const auto o = platform::RunProgramAndWait(path.u16string(),
                                                   Q(path.u16string()) + u" " + Q(caption) + u" " + Q(messageText) + u" enter",
                                                   root_.u16string(), 100, {});
        driverResult = o.started ? static_cast<int>(o.exitCode) : -2;
      });
    }
    int slices = 0;
    const auto outcome = platform::RunProgramAndWait(program.u16string(), line, root_.u16string(), 100, [&] {
      // A message box nobody expected would wait for ever: a minute is enough.
      if (++slices != 600) return;
      out.hung = true;
      (void)platform::RunProgramAndWait(u"C:\\windows\\system32\\taskkill.exe",
                                        u"taskkill /F /IM " + Q(program.filename().u16string()), u"", 100, {});
    });
    if (driver.joinable()) driver.join();
    out.message = driverResult == 0;
#else
    (void)messageText;
    (void)caption;
    const fs::path err = root_ / "err.txt";
    SetVariable("NV_HOSTILE_ERR", err.string());
    line = u"sh -c " + Q(u"exec \"$0\" \"$@\" 2>\"$NV_HOSTILE_ERR\"") + u" " + line;
    const auto outcome = platform::RunProgramAndWait(u"/bin/sh", line, root_.u16string(), 100, {});
    out.output = ReadFile(err);
    out.message = out.output.find(kNotAPackage) != std::string::npos;
    fs::remove(err);
#endif
    EXPECT_TRUE(outcome.started) << "the program did not start: " << outcome.startError;
    ++runs_;
    out.code = static_cast<int>(outcome.exitCode);
    return out;
  }

  // Everything below root_ that is not the program, the temporary folder, the installation
  // program's record or (for an extraction) the extraction folder.
  std::vector<std::string> Strays(bool extraction) const {
    std::vector<std::string> strays;
    for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
      const fs::path rel = fs::relative(it->path(), root_);
      const std::string top = rel.begin()->string();
      if (rel == program_.filename() || rel == "tmp" || rel == "record.txt") continue;
      if (extraction && top == "out") continue;
      strays.push_back(rel.generic_string());
    }
    return strays;
  }

  void RunCase(const HostileCase& c) {
    SCOPED_TRACE(c.what);
    const Built built = Build(c.package);
    WriteProgram(program_, built.bytes);
    const fs::path out = root_ / "out";
    for (bool extraction : {false, true}) {
      SCOPED_TRACE(extraction ? "extraction" : "silent installation");
      const Expect& expect = extraction ? c.extract : c.silent;
      std::vector<std::u16string> args{u"/silent"};
      if (extraction) args = {u"/extract:" + out.u16string()};
      const Outcome o = Run(program_, args, expect.message ? kNotAPackage : "");
      EXPECT_FALSE(o.hung);
      EXPECT_EQ(o.code, expect.code) << o.output;
      EXPECT_EQ(o.message, expect.message) << o.output;
      EXPECT_EQ(fs::exists(root_ / "record.txt"), expect.installed);
      EXPECT_TRUE(fs::is_empty(tmp_)) << "the temporary folder stayed";
      EXPECT_EQ(Strays(extraction), std::vector<std::string>()) << "written outside the destination";
      if (extraction && c.checkExtraction) c.checkExtraction(out);
      std::error_code ec;
      fs::remove(root_ / "record.txt", ec);
      fs::remove_all(out, ec);
      for (const auto& e : fs::directory_iterator(tmp_)) fs::remove_all(e.path(), ec);
    }
  }

  // The native form of a path below root_, as an entry name would have to spell it.
  std::string NativeName(const fs::path& p) const { return p.string(); }

  fs::path root_, tmp_, program_;
  int runs_ = 0;
};

void ExpectOutEmpty(const fs::path& out) {
  EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out)) << "something was extracted";
}

// --- The cases -----------------------------------------------------------------------------

TEST_F(HostileTest, SoundPackageInstallsAndExtracts) {
  Package p = Sound();
  RunCase({"sound package", p, kInstalled, kExtracted, [](const fs::path& out) {
             EXPECT_EQ(ReadFile(out / "payload.txt"), "payload\n");
             EXPECT_EQ(ReadFile(out / "docs" / "readme.txt"), "read me\n");
             EXPECT_EQ(ReadFile(out / "setup.exe"), Installer());
           }});
  p.entries.push_back({"nv_data.xml", PackageData()});
  RunCase({"sound package with its map", p, kInstalledMapped, kExtracted, {}});
}

TEST_F(HostileTest, UnsafeEntryNamesExtractNothing) {
  const std::string escaped = NativeName(root_ / "escaped.txt");
  std::vector<std::string> names = {
      "../escaped.txt",     "docs/../../escaped.txt", "..\\escaped.txt",         ".. /escaped.txt",
      "... \\escaped.txt",  "../../escaped.txt",      escaped,                   "/escaped.txt",
      "\\escaped.txt",      "C:escaped.txt",          "C:\\escaped.txt",         "payload.txt:stream",
      "docs/data:$DATA",    std::string(300, 'n'),    std::string(65535, 'n'),
      // Names Windows gives to devices, in every folder and with any extension.
      "NUL",                "docs/con",               "aux.txt",                 "COM1",
      "lpt9.log",           "nul .txt",               "CONIN$",
  };
  for (const std::string& name : names) {
    Package p = Sound();
    p.entries.push_back({name, "escaped\n"});
    RunCase({"entry name " + name.substr(0, 60), p, kRefused, kExtractFailed, ExpectOutEmpty});
    EXPECT_FALSE(fs::exists(root_ / "escaped.txt"));
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_F(HostileTest, TruncationAtEveryRecordBoundaryIsNotAPackage) {
  Package sound = Sound();
  const Built built = Build(sound);
  const std::vector<std::uint8_t>& b = built.bytes;
  const auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(b[at] | b[at + 1] << 8); };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  const std::size_t end = b.size() - 22;
  std::vector<std::size_t> cuts = {ProgramImage().size()};
  for (const auto& w : built.written) {
    cuts.push_back(static_cast<std::size_t>(w.localHeaderOffset));
    cuts.push_back(static_cast<std::size_t>(w.dataOffset));
  }
  for (std::size_t at = u32(end + 16); at < end; at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32))
    cuts.push_back(at);
  // The end record itself, cut after its signature, inside its counts, before its last field.
  for (std::size_t at : {end, end + 4, end + 12, end + 20, end + 21}) cuts.push_back(at);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  ASSERT_GE(cuts.size(), 14u);
  for (std::size_t cut : cuts) {
    Package p = sound;
    p.cutAt = cut;
    RunCase({"cut after " + std::to_string(cut) + " of " + std::to_string(b.size()) + " bytes", p,
             kNotAPackageShown, kNotAPackageShown, {}});
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_F(HostileTest, BentRecordsDecoysAndDamagedData) {
  std::vector<HostileCase> cases;
  const auto bent = [](std::function<void(Package&)> change) {
    Package p = Sound();
    change(p);
    return p;
  };

  // End-record decoys. The record nearest the end of the file is the one read.
  cases.push_back({"second end record points into the program image", bent([](Package& p) {
                     p.finish.endRecords = {{}, {.directoryOffset = 0x100}};
                   }),
                   kNotAPackageShown, kNotAPackageShown, {}});
  cases.push_back({"second end record describes an empty archive", bent([](Package& p) {
                     p.finish.endRecords = {{}, {.recordsOnDisk = 0, .totalRecords = 0, .directoryOffset = 0}};
                   }),
                   kRefused, kExtracted, ExpectOutEmpty});
  cases.push_back({"end record signature in the comment, garbage after it", bent([](Package& p) {
                     p.finish.comment = std::string("PK\x05\x06", 4) + std::string(18, '\xFF');
                   }),
                   kNotAPackageShown, kNotAPackageShown, {}});
  cases.push_back({"empty end record in the comment", bent([](Package& p) {
                     p.finish.comment = std::string("PK\x05\x06", 4) + std::string(18, '\0');
                   }),
                   kRefused, kExtracted, ExpectOutEmpty});
  // Multi-disk fields.
  cases.push_back({"this disk 1", bent([](Package& p) { p.finish.endRecords = {{.thisDisk = 1}}; }),
                   kNotAPackageShown, kNotAPackageShown, {}});
  cases.push_back({"directory on disk 2", bent([](Package& p) { p.finish.endRecords = {{.directoryDisk = 2}}; }),
                   kNotAPackageShown, kNotAPackageShown, {}});
  cases.push_back({"records on this disk differ from the total",
                   bent([](Package& p) { p.finish.endRecords = {{.recordsOnDisk = 3}}; }), kNotAPackageShown,
                   kNotAPackageShown, {}});
  // Central and local records that disagree: the local header's name is the one used.
  cases.push_back({"central name safe, local name unsafe", bent([](Package& p) {
                     p.entries.push_back({"../escaped.txt", "x"});
                     p.entries.back().bend.centralName = "safe.txt";
                   }),
                   kRefused, kExtractFailed, ExpectOutEmpty});
  cases.push_back({"central name unsafe, local name safe", bent([](Package& p) {
                     p.entries.push_back({"safe.txt", "x"});
                     p.entries.back().bend.centralName = "../escaped.txt";
                   }),
                   kInstalled, kExtracted, [](const fs::path& out) { EXPECT_EQ(ReadFile(out / "safe.txt"), "x"); }});
  cases.push_back({"local header offset past the end of the file", bent([](Package& p) {
                     Find(p, "payload.txt")->bend.localHeaderOffset = 0x7FFFFFF0u;
                   }),
                   kNotAPackageShown, kNotAPackageShown, {}});
  cases.push_back({"local header offset 0, the program image", bent([](Package& p) {
                     Find(p, "docs/readme.txt")->bend.localHeaderOffset = 0;
                   }),
                   kNotAPackageShown, kNotAPackageShown, {}});
  // Damaged data.
  cases.push_back({"CRC mismatch in a file", bent([](Package& p) { Find(p, "payload.txt")->bend.crc = 1; }),
                   kRefused, kExtractFailed, {}});
  cases.push_back({"CRC mismatch in the installation program",
                   bent([](Package& p) { Find(p, "setup.exe")->bend.crc = 1; }), kRefused, kExtractFailed, {}});
  cases.push_back({"CRC mismatch in the definition", bent([](Package& p) { Find(p, kDefinition)->bend.crc = 1; }),
                   kRefused, kExtractFailed, {}});
  cases.push_back({"CRC mismatch in the package data file", bent([](Package& p) {
                     p.entries.push_back({"nv_data.xml", PackageData()});
                     p.entries.back().bend.crc = 1;
                   }),
                   kRefused, kExtractFailed, {}});
  cases.push_back({"method 12 for a file", bent([](Package& p) { Find(p, "payload.txt")->bend.method = 12; }),
                   kRefused, kExtractFailed, {}});
  cases.push_back({"method 12 for the definition", bent([](Package& p) { Find(p, kDefinition)->bend.method = 12; }),
                   kRefused, kExtractFailed, {}});
  // Deflate data that inflates far past the declared size: only the declared bytes count.
  const std::string bomb(8 << 20, 'A');
  cases.push_back({"inflates past its declared size, CRC of all of it", bent([&](Package& p) {
                     Entry& e = *Find(p, "payload.txt");
                     e.data = bomb;
                     e.bend.uncompressedSize = 1000;
                     e.bend.crc = Crc(bomb);
                   }),
                   kRefused, kExtractFailed,
                   [](const fs::path& out) { EXPECT_LE(fs::file_size(out / "payload.txt"), 1000u); }});
  cases.push_back({"inflates past its declared size, CRC of the declared part", bent([&](Package& p) {
                     Entry& e = *Find(p, "payload.txt");
                     e.data = bomb;
                     e.bend.uncompressedSize = 1000;
                     e.bend.crc = Crc(std::string_view(bomb).substr(0, 1000));
                   }),
                   kInstalled, kExtracted,
                   [](const fs::path& out) { EXPECT_EQ(fs::file_size(out / "payload.txt"), 1000u); }});
  cases.push_back({"definition declaring 4 GB",
                   bent([](Package& p) { Find(p, kDefinition)->bend.uncompressedSize = 0xFFFFFFFFu; }), kRefused,
                   kExtractFailed, {}});
  cases.push_back({"file declaring 4 GB",
                   bent([](Package& p) { Find(p, "payload.txt")->bend.uncompressedSize = 0xFFFFFFFFu; }), kRefused,
                   kExtractFailed, {}});

  for (const HostileCase& c : cases) {
    RunCase(c);
    EXPECT_FALSE(fs::exists(root_ / "escaped.txt"));
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_F(HostileTest, XmlAttacksAndConfigurationFaults) {
  std::string siblings;
  for (int i = 0; i < 1000000; ++i) siblings += "<x/>";
  std::string levels;
  for (int i = 0; i < 100000; ++i) levels += "<d>";
  for (int i = 0; i < 100000; ++i) levels += "</d>";
  std::string laughs = "<!DOCTYPE nvl_package [<!ENTITY l0 \"ha\">";
  for (int i = 1; i <= 10; ++i)
    laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
      std::string ten;
      for (int k = 0; k < 10; ++k) ten += "&l" + std::to_string(i - 1) + ";";
      return ten;
    }() + "\">";
  laughs += "]>";
  const std::string quadratic =
      "<!DOCTYPE nvl_package [<!ENTITY big \"" + std::string(20000, 'q') + "\">]>";
  std::string manyBig;
  for (int i = 0; i < 50000; ++i) manyBig += "&big;";
  std::string parameterLaughs = "<!DOCTYPE nvl_package [<!ENTITY % p0 \"<!ENTITY e0 'ha'>\">";
  for (int i = 1; i <= 10; ++i) {
    parameterLaughs += "<!ENTITY % p" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) parameterLaughs += "&#37;p" + std::to_string(i - 1) + ";";
    parameterLaughs += "\">";
  }
  parameterLaughs += "%p10;]>";

  std::vector<HostileCase> cases;
  const auto with = [](std::string definition, std::vector<Entry> more = {}) {
    Package p = Sound();
    Find(p, kDefinition)->data = std::move(definition);
    for (auto& e : more) p.entries.push_back(std::move(e));
    return p;
  };
  cases.push_back({"1,000,000 siblings", with(Definition(siblings)), kInstalled, kExtracted, {}});
  cases.push_back({"100,000 levels", with(Definition(levels)), kInstalled, kExtracted, {}});
  // Entity expansion: expat's amplification limit stops the parse, and the definition counts
  // as missing. The extraction mode does not read the definition at all.
  cases.push_back({"billion laughs in the definition", with(Definition("<n>&l10;</n>", laughs)), kRefused,
                   kExtracted, {}});
  cases.push_back({"billion laughs in the command", with(Definition("", laughs, "&l10;")), kRefused, kExtracted, {}});
  cases.push_back({"quadratic blow-up in the definition", with(Definition("<n>" + manyBig + "</n>", quadratic)),
                   kRefused, kExtracted, {}});
  // Parameter entities are never expanded (expat's default), so their declarations are inert.
  cases.push_back({"parameter-entity laughs in the definition", with(Definition("", parameterLaughs)), kInstalled,
                   kExtracted, {}});
  // An external entity is never fetched: the command it would give is not seen.
  {
    const fs::path secret = root_.string() + "-secret.txt";
    const std::string external = "<!DOCTYPE nvl_package [<!ENTITY ext SYSTEM \"" + NativeName(secret) + "\">]>";
    std::ofstream(secret) << "setup.exe";
    HostileCase c{"external entity in the command", with(Definition("", external, "&ext;")), kRefused, kExtracted, {}};
    RunCase(c);
    fs::remove(secret);
    if (::testing::Test::HasFailure()) return;
  }
  // The package data file is optional: one that fails to parse counts as absent, so its map
  // is not used (7 stays 7).
  cases.push_back({"billion laughs in the package data file",
                   with(Definition(), {{"nv_data.xml", PackageData("", laughs, "<n>&l10;</n>")}}), kInstalled,
                   kExtracted, {}});
  // Configuration faults.
  const auto config = [&](const std::string& cipher) {
    return with(Definition(), {{"nv_data.xml", PackageData(kEncryptedConfiguration)},
                               {"settings.cfg", cipher},
                               {"config_ui.xml", "<ui/>"}});
  };
  cases.push_back({"cipher text not hexadecimal", config("ZZZZZZZZZZZZZZZZ"), kRefused, kExtracted, {}});
  cases.push_back({"cipher text of a length not a multiple of 16", config("0123456789ABCDEF012"), kRefused,
                   kExtracted, {}});
  cases.push_back({"cipher text with a zero byte", config(std::string("0123456789AB\0DEF", 16)), kRefused,
                   kExtracted, {}});
  cases.push_back({"configuration named but missing",
                   with(Definition(), {{"nv_data.xml", PackageData(kEncryptedConfiguration)}, {"config_ui.xml", "<ui/>"}}),
                   kInstalledMapped, kExtracted, {}});

  for (const HostileCase& c : cases) {
    RunCase(c);
    if (::testing::Test::HasFailure()) return;
  }
}

// --- Start-up defences ----------------------------------------------------------------------

// A temporary path with a blank, and a decoy program at its first word: the installation
// program is started by its full path and the decoy never.
TEST_F(HostileTest, DecoyAtTheFirstWordOfTheTemporaryPathIsNotStarted) {
  const fs::path temp = root_ / "Ann Lee" / "tmp";
  fs::create_directories(temp);
  UseTemp(temp);
  const fs::path decoy = root_ / (std::string("Ann") + kExe);
  fs::copy_file(Absolute(NV_STARTUP_PROBE), decoy);
  fs::permissions(decoy, fs::perms::owner_all, fs::perm_options::add);
  const fs::path marker = root_ / "decoy-ran.txt";

  if (kWindows) {
    // The decoy is where the system's search for an unquoted program name finds it.
    const fs::path probe = root_ / (std::string("startup_probe") + kExe);
    fs::copy_file(Absolute(NV_STARTUP_PROBE), probe);
    const fs::path target = temp / "x" / "setup.exe";
    const auto control = platform::RunProgramAndWait(
        probe.u16string(), Q(probe.u16string()) + u" run " + Q(target.u16string()), root_.u16string(), 100, {});
    ASSERT_TRUE(control.started);
    ASSERT_EQ(control.exitCode, 99u) << "the unquoted name did not reach the decoy: the test would prove nothing";
    ASSERT_TRUE(fs::exists(marker));
    fs::remove(marker);
    fs::remove(probe);
  }

  WriteProgram(program_, Build(Sound()).bytes);
  const Outcome o = Run(program_, {u"/silent"}, "");
  EXPECT_EQ(o.code, 7) << o.output;
  EXPECT_FALSE(fs::exists(marker)) << "the decoy program ran";
  const std::string record = ReadFile(root_ / "record.txt");
  EXPECT_NE(record.find("Ann Lee"), std::string::npos) << record;  // the real one ran, in the temporary folder
  EXPECT_TRUE(fs::is_empty(temp));
}

#ifdef _WIN32
// Wine prefers its own riched32.dll to one in a program's folder, where Windows takes the
// one in the program's folder first: for the programs named here, make Wine do the same.
void PreferLibraryBesideProgram(const std::vector<std::u16string>& programs, bool prefer) {
  for (const auto& program : programs) {
    const std::u16string key = u"HKCU\\Software\\Wine\\AppDefaults\\" + program;
    const std::u16string line = prefer ? u"reg add " + Q(key + u"\\DllOverrides") + u" /v riched32 /d native,builtin /f"
                                       : u"reg delete " + Q(key) + u" /f";
    const auto o = platform::RunProgramAndWait(u"C:\\windows\\system32\\reg.exe", line, u"", 100, {});
    if (prefer) {
      ASSERT_TRUE(o.started && o.exitCode == 0) << "reg add failed";
    }
  }
}

// A riched32.dll planted beside the program: a program that loads the library the ordinary
// way gets the decoy; the setup program, which loads it from the system folder only, does not.
TEST_F(HostileTest, DecoyRichEditLibraryBesideTheProgramIsNotLoaded) {
  const fs::path marker = root_ / "decoy-ran.txt";
  fs::copy_file(Absolute(NV_DECOY_DLL), root_ / "riched32.dll");
  program_ = root_ / "nv-decoy-check.exe";
  const std::vector<std::u16string> programs{u"startup_probe.exe", program_.filename().u16string()};
  PreferLibraryBesideProgram(programs, true);
  struct Undo {
    const std::vector<std::u16string>& programs;
    ~Undo() { PreferLibraryBesideProgram(programs, false); }
  } undo{programs};
  const fs::path probe = root_ / "startup_probe.exe";
  fs::copy_file(Absolute(NV_STARTUP_PROBE), probe);
  const auto control = platform::RunProgramAndWait(probe.u16string(), Q(probe.u16string()) + u" load riched32.dll",
                                                   root_.u16string(), 100, {});
  ASSERT_TRUE(control.started);
  ASSERT_TRUE(fs::exists(marker)) << "the decoy was not loaded by an ordinary load: the test would prove nothing";
  fs::remove(marker);
  fs::remove(probe);

  Package package = Sound();
  Find(package, kDefinition)->name = "nv-decoy-check.xml";
  WriteProgram(program_, Build(package).bytes);
  Outcome o = Run(program_, {u"/silent"}, "");
  EXPECT_EQ(o.code, 7);
  EXPECT_FALSE(fs::exists(marker)) << "the decoy was loaded by the silent installation";
  // The help dialog, closed by a person: the program ends with 1.
  o = Run(program_, {u"/?"}, "Installs without user interaction.", "Command Line Usage for Norvale Package Setup");
  EXPECT_TRUE(o.message) << "the help dialog was not shown";
  EXPECT_EQ(o.code, 1);
  EXPECT_FALSE(fs::exists(marker)) << "the decoy was loaded by the help mode";
}
#endif

}  // namespace
}  // namespace nv
