// norvale-pack: dates and names, piecewise deflate, and build / verify / list round trips
// on small folders, with each refusal of build and each problem verify reports.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "archive/package_archive.h"
#include "package/des_crypt.h"
#include "package/package_definition.h"
#include "platform/text.h"
#include "tools/pack/chunk_deflate.h"
#include "tools/pack/packer.h"
#include "tools/pack/zip_writer.h"

namespace nv::pack {
namespace {

namespace fs = std::filesystem;

// Each case gives a text, whether ParseDate accepts it, and the DOS date and time it must give.
// Date bits are (year - 1980) << 9 | month << 5 | day, so 2024-06-01 is 44 << 9 | 6 << 5 | 1 =
// 0x58C1. Time bits are hour << 11 | minute << 5 | seconds / 2, so 12:00:00 is 12 << 11 = 0x6000.
// 1980-01-01 is 0 << 9 | 1 << 5 | 1 = 0x21, and one second halves to 0.
TEST(PackDates, ParsesTheAcceptedFormsAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    std::uint16_t date, time;
  } cases[] = {
      {"2024-06-01", true, 0x58C1, 0},
      {"2024-06-01T12:00:00", true, 0x58C1, 0x6000},
      {"2024-06-01 12:00", true, 0x58C1, 0x6000},
      {"1980-01-01T00:00:01", true, 0x21, 0},  // DOS keeps even seconds
      {"@1717243200", true, 0x58C1, 0x6000},   // 2024-06-01 12:00:00 UTC
      {"@315532800", true, 0x21, 0},           // 1980-01-01
      {"@0", false, 0, 0},                     // before 1980
      {"2108-01-01", false, 0, 0},
      {"2023-02-29", false, 0, 0},
      {"2024-13-01", false, 0, 0},
      {"2024-06-01T24:00", false, 0, 0},
      {"2024-6-1", false, 0, 0},
      {"2024-06-01T12:00:00Z", false, 0, 0},
      {"@12x", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseDate(c.text);
    // ASSERT rather than EXPECT: when acceptance differs, the test stops here, so the next line
    // never dereferences an empty optional.
    ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(*parsed, (DosDateTime{c.date, c.time})) << c.text;
    }
  }
}

// Each pair is a UTF-16 name and whether EntryNameProblem must return empty for it. "empty/"
// passes because a trailing slash marks a folder entry. "dir /file" fails because a component ends
// in a blank. "com10" passes while "COM3" does not. The last two cases test the length limit:
// exactly kMaxEntryName characters passes, and one more fails.
TEST(PackNames, RefusesWhatTheSetupProgramOrWindowsCannotHold) {
  const std::pair<std::u16string, bool> cases[] = {
      {u"setup.exe", true},
      {u"docs/readme.txt", true},
      {u"empty/", true},
      {u"../evil.txt", false},
      {u"a/../../b", false},
      {u"/abs.txt", false},
      {u"c:evil", false},
      {u"back\\slash", false},
      {u"what?.txt", false},
      {u"pipe|.txt", false},
      {u"trailing.", false},
      {u"dir /file", false},
      {u"nul.txt", false},
      {u"sub/COM3", false},
      {u"com10", true},
      {u"tab\tname", false},
      {std::u16string(kMaxEntryName, u'a'), true},
      {std::u16string(kMaxEntryName + 1, u'a'), false},
  };
  // The name is converted to UTF-8 only so gtest can print the failing case.
  for (const auto& [name, ok] : cases) EXPECT_EQ(EntryNameProblem(name).empty(), ok) << platform::Utf16ToUtf8(name);
}

// Inflates a raw deflate stream into a buffer one byte larger than expected. If the stream yields
// more than size bytes, the extra byte shows up in the comparison. If it yields more than size +
// 1, inflate cannot reach Z_STREAM_END. For size 0 the buffer still has one byte.
std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& data, std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);
  z_stream z{};
  // Negative window bits select raw deflate, with no zlib header or trailer, which is how ZIP
  // stores entry data.
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // One call with Z_FINISH is enough because the whole input and the whole output buffer are in
  // memory.
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  // Whatever is left in avail_out was not written, so the output is cut back to the bytes actually
  // produced.
  out.resize(out.size() - z.avail_out);
  inflateEnd(&z);
  return out;
}

// Text-like data with long repeats across piece boundaries.
std::vector<std::uint8_t> SampleData(std::size_t size, unsigned seed) {
  // A fixed seed gives the same bytes on every run, which the tests that compare whole packages
  // depend on.
  std::mt19937 random(seed);
  std::vector<std::uint8_t> data;
  const std::string words[] = {"package ", "setup ", "norvale ", "archive\n", "deflate ", "0123456789"};
  while (data.size() < size) {
    const std::string& w = words[random() % 6];
    data.insert(data.end(), w.begin(), w.end());
    // About one word in fifty is followed by a random byte, so the text repeats a lot but not
    // perfectly.
    if (random() % 50 == 0) data.push_back(static_cast<std::uint8_t>(random()));
  }
  // The last word can run past size, so the data is cut back to exactly size bytes.
  data.resize(size);
  return data;
}

// Splits the data into kDeflateChunk pieces and deflates each one with all earlier bytes as its
// dictionary. Only the last piece is marked final, and the pieces are joined. The result must
// inflate as one stream. Only 3 * kDeflateChunk + 77 gives several pieces: four, the last of 77
// bytes. The other sizes give a single piece.
TEST(PackDeflate, PiecesJoinIntoOneStreamThatInflatesToTheData) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1000}, kDeflateChunk, 3 * kDeflateChunk + 77}) {
    const std::vector<std::uint8_t> data = SampleData(size, 7);
    std::vector<std::uint8_t> joined, piece;
    std::size_t offset = 0;
    // do-while, so size 0 still deflates one empty piece marked final; a stream with no final
    // block would not inflate.
    do {
      const std::size_t n = std::min(kDeflateChunk, size - offset);
      // The dictionary is the whole prefix before this piece, empty for the first piece.
      const std::span<const std::uint8_t> dictionary(data.data(), offset);
      ASSERT_TRUE(DeflateChunk(dictionary, std::span(data.data() + offset, n), 6, offset + n >= size, &piece));
      joined.insert(joined.end(), piece.begin(), piece.end());
      offset += n;
    } while (offset < size);
    EXPECT_EQ(Inflate(joined, size), data) << size;
    if (size > 1000) {
      EXPECT_LT(joined.size(), size / 2) << "the dictionary keeps matches across pieces";
    }
  }
}

// Creates missing parent folders first. Binary mode keeps "\n" as one byte, which the byte counts
// of kConfig depend on.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A read failure is recorded as a test failure, and whatever was read is still returned.
std::vector<std::uint8_t> Bytes(const fs::path& path) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(ReadWholeFile(path, &bytes)) << path;
  return bytes;
}

// A definition that passes every check. <filename> gives the name the configuration key is made
// from (see the "no key" case and the DES key at the verify test). <command> must name an entry in
// the package.
constexpr char kDefinition[] =
    "<?xml version=\"1.0\"?><nvl_package version=\"2.0.0.0\"><filename>app.exe</filename>"
    "<name><name_xlate lang=\"en\">App</name_xlate></name><version value=\"1.0\"/>"
    "<installation><install><command>setup.exe</command></install></installation></nvl_package>";
// Package data that names the English configuration UI, the encrypted configuration file and one
// license per language. Each named file must be in the folder, as the refusal cases show.
constexpr char kPackageData[] =
    "<nv_pkg_data><configuration><configui><filename lang=\"en\">ui.txt</filename></configui>"
    "<config_file><filename encrypt=\"1\">app.ini</filename></config_file></configuration>"
    "<license><filename lang=\"en\">license.txt</filename><filename lang=\"ja\">license_ja.txt</filename></license>"
    "</nv_pkg_data>";
constexpr char kConfig[] = "[app]\nkey=value12\n";  // 18 bytes: padded to 24

// Each test gets its own folder under the temporary directory, named after the test. It holds a
// stub and a source folder that builds cleanly into nine entries: seven files at the top level,
// data/big.bin and the folder entry "empty/".
class PackBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("pack_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::error_code ec;
    // Removes leftovers from a run that stopped before TearDown. The error_code overload keeps a
    // missing folder from throwing.
    fs::remove_all(root_, ec);
    folder_ = root_ / "in";
    WriteText(root_ / "stub", "not really a program, but bytes in front of the archive\n");
    WriteText(folder_ / "app.xml", kDefinition);
    WriteText(folder_ / "nv_data.xml", kPackageData);
    WriteText(folder_ / "app.ini", kConfig);
    WriteText(folder_ / "ui.txt", "ui");
    WriteText(folder_ / "license.txt", "license");
    WriteText(folder_ / "license_ja.txt", "license ja");
    WriteText(folder_ / "setup.exe", "installer");
    // Five pieces plus 123 bytes, so this entry is deflated in six pieces and exercises pieces and
    // threads.
    const std::vector<std::uint8_t> big = SampleData(5 * kDeflateChunk + 123, 3);
    fs::create_directories(folder_ / "data");
    ASSERT_TRUE(WriteWholeFile(folder_ / "data" / "big.bin", big));
    // An empty folder becomes its own entry, "empty/"; "data" gets none because it holds a file.
    fs::create_directories(folder_ / "empty");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // The fixed date makes the output independent of file times, which the byte-for-byte comparisons
  // need. Progress is off so err holds only warnings, which one test compares exactly.
  BuildOptions Options(const fs::path& out, unsigned jobs = 0) const {
    BuildOptions o;
    o.stub = root_ / "stub";
    o.out = out;
    o.folder = folder_;
    o.jobs = jobs;
    o.date = DosDateTime{0x58C1, 0x6000};
    o.progress = false;
    return o;
  }
  // Runs a build into string streams and returns its exit code; err's text is handed back only
  // when errText is given.
  static int Build(const BuildOptions& o, std::string* errText) {
    std::ostringstream outStream, errStream;
    const int code = BuildPackage(o, outStream, errStream);
    if (errText) *errText = errStream.str();
    return code;
  }
  int Build(const fs::path& out, unsigned jobs = 0, std::string* errText = nullptr) {
    return Build(Options(out, jobs), errText);
  }

  fs::path root_, folder_;
};

TEST_F(PackBuild, BuildsAPackageTheSetupProgramLoads) {
  const fs::path out = root_ / "app.exe";
  std::string err;
  ASSERT_EQ(Build(out, 0, &err), kExitOk) << err;
  // The one thing worth saying: the configuration gains the padding of its last block.
  EXPECT_EQ(err, "norvale-pack: " + DisplayPath(folder_) +
                     ": warning: \"app.ini\": encrypted in blocks of 8 bytes, it reaches the installation program "
                     "with 6 blanks added at its end\n");
  // A successful build must leave no ".partial" file next to the package.
  EXPECT_FALSE(fs::exists(root_ / "app.exe.partial"));

  archive::PackageArchive archive;
  ASSERT_EQ(archive.Open(out.u16string()), archive::ARC_OK);
  std::vector<std::string> names;
  // The expected names are in byte order, folders and files mixed, whatever order the directory
  // walk gives.
  for (const auto& e : archive.Entries()) names.push_back(e.name());
  EXPECT_EQ(names, (std::vector<std::string>{"app.ini", "app.xml", "data/big.bin", "empty/", "license.txt",
                                             "license_ja.txt", "nv_data.xml", "setup.exe", "ui.txt"}));
  // Offsets count from the start of the file: the first entry follows the stub.
  EXPECT_EQ(archive.EntryAt(0)->localHeaderOffset(), fs::file_size(root_ / "stub"));
  const archive::ArchiveEntry* big = archive.FindEntry(u"data/big.bin");
  EXPECT_EQ(big->method(), archive::kMethodDeflated);
  EXPECT_EQ(archive.FindEntry(u"ui.txt")->method(), archive::kMethodStored) << "deflate would not shrink it";
  EXPECT_EQ(big->dosDate(), 0x58C1u);
  std::vector<std::uint8_t> data(big->uncompressedSize());
  ASSERT_EQ(big->ReadToMemory(data.data(), data.size()), archive::ARC_OK);
  EXPECT_EQ(data, Bytes(folder_ / "data" / "big.bin"));

  // The configuration went in encrypted and comes out plain (padded with blanks to 8 bytes).
  std::vector<std::uint8_t> stored(archive.FindEntry(u"app.ini")->uncompressedSize());
  ASSERT_EQ(archive.FindEntry(u"app.ini")->ReadToMemory(stored.data(), stored.size()), archive::ARC_OK);
  // EncryptHex in the verify test shows the stored form is hex: each 8-byte block becomes 16
  // characters, so 18 bytes padded to 24 are stored as 48.
  EXPECT_EQ(stored.size() % 16, 0u);
  package::PackageDefinition definition;
  // Loads the package the way the setup program does, which decrypts the configuration with the
  // key from <filename>.
  ASSERT_TRUE(definition.LoadForModule(out.u16string(), u"en"));
  ASSERT_NE(definition.ConfigData(), nullptr);
  std::string plain(definition.ConfigData()->begin(), definition.ConfigData()->end());
  // sizeof counts the terminating NUL, hence the - 1: 24 - 18 = 6 blanks, matching the warning
  // above.
  EXPECT_EQ(plain, std::string(kConfig) + std::string(24 - (sizeof kConfig - 1), ' '));

  std::ostringstream verifyOut, verifyErr;
  EXPECT_EQ(VerifyPackage(out, verifyOut, verifyErr), kExitOk) << verifyErr.str();
  std::ostringstream listOut, listErr;
  EXPECT_EQ(ListPackage(out, listOut, listErr), kExitOk);
  // The fixture's date {0x58C1, 0x6000} must be listed as 2024-06-01 12:00:00.
  EXPECT_NE(listOut.str().find("2024-06-01 12:00:00"), std::string::npos) << listOut.str();
  EXPECT_NE(listOut.str().find("Deflate"), std::string::npos);
}

// Each build goes into its own folder so every package keeps the name app.exe. A different name
// would look for a different definition and add a warning.
TEST_F(PackBuild, OutputIsTheSameForEveryBuildAndEveryNumberOfThreads) {
  for (const char* sub : {"one", "four", "again"}) fs::create_directories(root_ / sub);
  ASSERT_EQ(Build(root_ / "one" / "app.exe", 1), kExitOk);
  ASSERT_EQ(Build(root_ / "four" / "app.exe", 4), kExitOk);
  ASSERT_EQ(Build(root_ / "again" / "app.exe", 4), kExitOk);
  const auto one = Bytes(root_ / "one" / "app.exe");
  EXPECT_EQ(one, Bytes(root_ / "four" / "app.exe"));
  EXPECT_EQ(one, Bytes(root_ / "again" / "app.exe"));
}

// Random bytes with a run of zeros in front.
std::vector<std::uint8_t> Noise(std::size_t size, std::size_t zeros, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> data(size);
  for (std::size_t i = zeros; i < size; ++i) data[i] = static_cast<std::uint8_t>(random());
  return data;
}

TEST_F(PackBuild, StoresWhatDeflateDoesNotShrinkWhateverTheThreads) {
  // Random data: its first piece does not shrink, so the entry is stored without deflating
  // the rest. A first piece of random data decides for text after it too.
  const auto noise = Noise(3 * kDeflateChunk + 5, 0, 1);
  auto mixed = Noise(kDeflateChunk, 0, 2);
  const auto text = SampleData(2 * kDeflateChunk, 4);
  mixed.insert(mixed.end(), text.begin(), text.end());
  // A few zeros make the first piece shrink by a few bytes, and the random pieces after it
  // cost more than that: deflated in full, the entry grows, so it is stored after all.
  const auto tail = Noise(5 * kDeflateChunk, 160, 3);
  // Deflates tail piece by piece, as the build does, to check that this zlib really gives the two
  // conditions the case relies on.
  std::vector<std::uint8_t> first, joined, piece;
  for (std::size_t offset = 0; offset < tail.size(); offset += kDeflateChunk) {
    // Every slice is a full piece because tail is exactly five pieces long.
    const std::span<const std::uint8_t> input(tail.data() + offset, kDeflateChunk);
    ASSERT_TRUE(DeflateChunk(std::span(tail.data(), offset), input, 6, offset + kDeflateChunk == tail.size(), &piece));
    if (offset == 0) first = piece;
    joined.insert(joined.end(), piece.begin(), piece.end());
  }
  ASSERT_LT(first.size(), kDeflateChunk) << "the fixture needs a first piece that shrinks";
  ASSERT_GE(joined.size(), tail.size()) << "the fixture needs an entry that grows";

  ASSERT_TRUE(WriteWholeFile(folder_ / "noise.bin", noise));
  ASSERT_TRUE(WriteWholeFile(folder_ / "mixed.bin", mixed));
  ASSERT_TRUE(WriteWholeFile(folder_ / "tail.bin", tail));
  for (const char* sub : {"one", "four"}) fs::create_directories(root_ / sub);
  ASSERT_EQ(Build(root_ / "one" / "app.exe", 1), kExitOk);
  ASSERT_EQ(Build(root_ / "four" / "app.exe", 4), kExitOk);
  // The store-or-deflate decision must not depend on how the pieces are spread over threads.
  EXPECT_EQ(Bytes(root_ / "one" / "app.exe"), Bytes(root_ / "four" / "app.exe"));

  archive::PackageArchive archive;
  ASSERT_EQ(archive.Open((root_ / "four" / "app.exe").u16string()), archive::ARC_OK);
  const std::pair<const char16_t*, const std::vector<std::uint8_t>*> stored[] = {
      {u"noise.bin", &noise}, {u"mixed.bin", &mixed}, {u"tail.bin", &tail}};
  for (const auto& [name, data] : stored) {
    const archive::ArchiveEntry* entry = archive.FindEntry(name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->method(), archive::kMethodStored) << entry->name();
    // A stored entry's compressed size equals its data size.
    EXPECT_EQ(entry->compressedSize(), data->size()) << entry->name();
    std::vector<std::uint8_t> back(entry->uncompressedSize());
    ASSERT_EQ(entry->ReadToMemory(back.data(), back.size()), archive::ARC_OK);
    EXPECT_EQ(back, *data) << entry->name();
  }
  // In the same package the text entry is still deflated, so the decision is made per entry.
  EXPECT_EQ(archive.FindEntry(u"data/big.bin")->method(), archive::kMethodDeflated);
}

// An interval of 0 prints a line at every step. The expected lines show the first one printed when
// the first file starts, at 0%, and the last at 100%. For this small folder the MiB counts read 0
// of 0.
TEST_F(PackBuild, ReportsProgressOnStandardError) {
  BuildOptions o = Options(root_ / "app.exe");
  o.progressInterval = std::chrono::milliseconds(0);
  o.progress = true;
  std::string err;
  ASSERT_EQ(Build(o, &err), kExitOk) << err;
  const std::string line = "norvale-pack: " + DisplayPath(o.out) + ": ";
  EXPECT_NE(err.find(line + "100% (9 of 9 files, 0 of 0 MiB)\n"), std::string::npos) << err;
  EXPECT_NE(err.find(line + "0% (1 of 9 files"), std::string::npos) << err;
}

// A null value removes the variable. On Windows, _putenv_s with an empty value removes it too.
void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  (void)_putenv_s(name, value ? value : "");
#else
  if (value) setenv(name, value, 1);
  else unsetenv(name);
#endif
}

// Entry times come from --date when it is given, else from SOURCE_DATE_EPOCH, else from each
// file's modification time. An unparsable SOURCE_DATE_EPOCH is a usage error.
TEST_F(PackBuild, EntryDatesFromDateOptionThenSourceDateEpochThenTheFiles) {
  // Goes through the whole command line, with --quiet so nothing but errors is printed.
  const auto build = [&](std::vector<std::u16string> extra) {
    std::vector<std::u16string> args{u"build", u"--quiet", u"--stub", (root_ / "stub").u16string(), u"--out",
                                     (root_ / "app.exe").u16string()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(folder_.u16string());
    std::ostringstream o, e;
    return RunPacker(args, o, e);
  };
  // A missing entry gives an all-zero date, so the comparison fails instead of dereferencing null.
  const auto dateOf = [&](const char16_t* name) {
    archive::PackageArchive archive;
    EXPECT_EQ(archive.Open((root_ / "app.exe").u16string()), archive::ARC_OK);
    const archive::ArchiveEntry* entry = archive.FindEntry(name);
    return entry ? DosDateTime{static_cast<std::uint16_t>(entry->dosDate()), static_cast<std::uint16_t>(entry->dosTime())}
                 : DosDateTime{};
  };
  // A file time that no option gives: 2001-02-03 04:05:06 local time.
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, so 101 and 1 mean 2001 and February.
  local.tm_year = 101;
  local.tm_mon = 1;
  local.tm_mday = 3;
  local.tm_hour = 4;
  local.tm_min = 5;
  local.tm_sec = 6;
  // -1 lets mktime decide whether daylight saving time applies.
  local.tm_isdst = -1;
  const auto stamp = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&local)));
  fs::last_write_time(folder_ / "setup.exe", stamp);
  // 21 = 2001 - 1980, then month 2 and day 3. The time is 04:05 with 6 seconds stored halved as 3.
  const DosDateTime fileTime{(21 << 9) | (2 << 5) | 3, (4 << 11) | (5 << 5) | 3};

  // Removes any value inherited from the environment so the file time is used.
  SetEnvironment("SOURCE_DATE_EPOCH", nullptr);
  ASSERT_EQ(build({}), kExitOk);
  EXPECT_EQ(dateOf(u"setup.exe"), fileTime);
  SetEnvironment("SOURCE_DATE_EPOCH", "1717243200");  // 2024-06-01 12:00:00 UTC
  ASSERT_EQ(build({}), kExitOk);
  EXPECT_EQ(dateOf(u"setup.exe"), (DosDateTime{0x58C1, 0x6000}));
  // An entry whose file time was not touched gets the same time, so every entry takes the epoch
  // value.
  EXPECT_EQ(dateOf(u"data/big.bin"), (DosDateTime{0x58C1, 0x6000}));
  ASSERT_EQ(build({u"--date", u"2020-01-02T03:04:06"}), kExitOk);
  // --date wins while SOURCE_DATE_EPOCH is still set: 40 = 2020 - 1980, and 6 seconds are stored
  // as 3.
  EXPECT_EQ(dateOf(u"setup.exe"), (DosDateTime{(40 << 9) | (1 << 5) | 2, (3 << 11) | (4 << 5) | 3}));
  SetEnvironment("SOURCE_DATE_EPOCH", "soon");
  EXPECT_EQ(build({}), kExitUsage);
  // Removes the variable again so later tests see the environment as it was.
  SetEnvironment("SOURCE_DATE_EPOCH", nullptr);
}

// info prints what the setup program reads, in the language given; the license differs between
// "en" and "ja".
TEST_F(PackBuild, InfoShowsWhatTheSetupProgramReadsInTheChosenLanguage) {
  const fs::path out = root_ / "app.exe";
  ASSERT_EQ(Build(out), kExitOk);
  const auto info = [&](std::u16string_view language, std::string* text) {
    std::ostringstream o, e;
    const int code = ShowPackageInfo(out, language, o, e);
    *text = o.str() + e.str();
    return code;
  };
  std::string en, ja;
  ASSERT_EQ(info(u"en", &en), kExitOk) << en;
  ASSERT_EQ(info(u"ja", &ja), kExitOk) << ja;
  // The configuration shows its decrypted size, 24 bytes; the licenses show their plain sizes, 7
  // and 10 bytes.
  for (const char* line : {"definition:           app.xml (named after the package)\n", "name:                 App\n",
                           "version:              1.0\n", "install command:      setup.exe\n",
                           "configuration UI:     ui.txt\n",
                           "configuration file:   app.ini (encrypted, decrypts to 24 bytes)\n",
                           "license:              license.txt (7 bytes)\n"})
    EXPECT_NE(en.find(line), std::string::npos) << line << en;
  EXPECT_NE(ja.find("license:              license_ja.txt (10 bytes)\n"), std::string::npos) << ja;
  archive::PackageArchive archive;
  ASSERT_EQ(archive.Open(out.u16string()), archive::ARC_OK);
  // The expected total adds up uncompressed entry sizes, so the configuration counts as stored
  // (hex), not as decrypted.
  std::uint64_t total = 0;
  for (const auto& e : archive.Entries()) total += e.uncompressedSize();
  EXPECT_NE(en.find("total size:           " + std::to_string(total) + " bytes"), std::string::npos) << en;

  // An archive without a definition, and a file that is no archive.
  {
    // Written directly with ZipWriter: a single entry, no stub and no definition. The block closes
    // the sink before info reads the file.
    FileSink sink;
    ASSERT_TRUE(sink.Open(root_ / "bare.exe"));
    ZipWriter zip(sink);
    ASSERT_TRUE(zip.Add(ZipEntryOptions{.name = "readme.txt"}, std::string_view("text")));
    ASSERT_TRUE(zip.Finish());
    ASSERT_TRUE(sink.Close());
  }
  WriteText(root_ / "plain.exe", "no archive");
  std::ostringstream o, e;
  // An archive that opens but cannot be loaded is a problem; a file with no ZIP end record is a
  // file error.
  EXPECT_EQ(ShowPackageInfo(root_ / "bare.exe", u"en", o, e), kExitProblems);
  EXPECT_NE(e.str().find("bare.exe: the setup program cannot load this package"), std::string::npos) << e.str();
  EXPECT_EQ(ShowPackageInfo(root_ / "plain.exe", u"en", o, e), kExitFileError);
  EXPECT_NE(e.str().find("plain.exe: no ZIP end record"), std::string::npos) << e.str();
}

TEST_F(PackBuild, WarnsWhenTheDefinitionIsNotNamedAfterThePackage) {
  std::string err;
  // Named renamed.exe, the setup program looks for renamed.xml. The build still succeeds and only
  // warns, because app.xml is still found.
  ASSERT_EQ(Build(root_ / "renamed.exe", 0, &err), kExitOk) << err;
  EXPECT_NE(err.find("renamed.exe: warning: the definition is \"app.xml\", not \"renamed.xml\""), std::string::npos)
      << err;
}

// Each case changes a fresh copy of the good folder. Build must then exit with kExitProblems,
// print the expected message, and leave neither the package nor its ".partial" file behind.
TEST_F(PackBuild, RefusesFoldersThatWouldMakeABadPackageAndLeavesNothing) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
    const char* message;
    // On Windows these files cannot be created at all, so those cases are skipped there.
    bool posixOnly = false;  // a file Windows cannot create in the first place
  } cases[] = {
      {"unsafe name", [](const fs::path& f) { WriteText(f / "nul.txt", "x"); }, "Windows device name", true},
      {"trailing dot", [](const fs::path& f) { WriteText(f / "name.", "x"); }, "ends in a dot", true},
      {"backslash", [](const fs::path& f) { WriteText(f / "a\\b", "x"); }, "backslash", true},
      {"letter case", [](const fs::path& f) { WriteText(f / "SETUP.EXE", "x"); }, "differ only in letter case", true},
      {"long name", [](const fs::path& f) { WriteText(f / "d" / "e" / std::string(255, 'n') / "x", "x"); },
       "longer than 260", true},
      {"link to a folder", [](const fs::path& f) { fs::create_directory_symlink(f / "data", f / "link"); },
       "\"link\" is a link to a folder, which is not followed", true},
      {"no definition", [](const fs::path& f) { fs::remove(f / "app.xml"); }, "no package definition"},
      {"no command",
       [](const fs::path& f) {
         // Cuts the whole <command> element out of the definition.
         std::string d = kDefinition;
         d.replace(d.find("<command>"), std::string("<command>setup.exe</command>").size(), "");
         WriteText(f / "app.xml", d);
       },
       "has no installation command"},
      {"command names no file", [](const fs::path& f) { fs::remove(f / "setup.exe"); },
       "\"setup.exe\" names no entry"},
      {"license missing", [](const fs::path& f) { fs::remove(f / "license_ja.txt"); },
       "the license for \"ja\": \"license_ja.txt\" is not in the package"},
      {"configuration UI missing", [](const fs::path& f) { fs::remove(f / "ui.txt"); }, "\"ui.txt\" is not in"},
      {"no key",
       [](const fs::path& f) {
         // find returns the first <filename>, which is the definition's own, the one the key is
         // made from.
         std::string d = kDefinition;
         d.replace(d.find("<filename>"), std::string("<filename>app.exe</filename>").size(), "");
         WriteText(f / "app.xml", d);
       },
       "no <filename> to make the key from"},
  };
  // A copy of the good folder, used to restore it before each case.
  const std::string pristine = folder_.string() + ".pristine";
  fs::copy(folder_, pristine, fs::copy_options::recursive);
  for (const Case& c : cases) {
#ifdef _WIN32
    if (c.posixOnly) continue;
#endif
    fs::remove_all(folder_);
    fs::copy(pristine, folder_, fs::copy_options::recursive);
    c.change(folder_);
    std::string err;
    EXPECT_EQ(Build(root_ / "app.exe", 0, &err), kExitProblems) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    EXPECT_FALSE(fs::exists(root_ / "app.exe")) << c.what;
    EXPECT_FALSE(fs::exists(root_ / "app.exe.partial")) << c.what;
  }
  fs::remove_all(pristine);
}

// Packages written directly, the way other tools or damage leave them.
TEST(PackVerify, ReportsEachProblemTheSetupProgramWouldMeet) {
  const fs::path root = fs::temp_directory_path() / "pack_test_verify";
  fs::remove_all(root);
  fs::create_directories(root);
  struct File {
    std::string name, data;
    EntryBend bend;
  };
  // Encrypts kConfig with a key made from "app.exe", the definition's <filename>, as the build
  // does.
  const auto encrypted = [] {
    package::DesCrypt des;
    des.SetKey(package::PrepareDesKey("app.exe"));
    const std::string plain = kConfig;
    return des.EncryptHex(std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
  }();
  // The cases below refer to entries by index: 0 app.xml, 1 nv_data.xml, 2 app.ini, 3 ui.txt, 5
  // license_ja.txt, 6 setup.exe (also the last).
  const std::vector<File> good = {{"app.xml", kDefinition},       {"nv_data.xml", kPackageData},
                                  {"app.ini", encrypted},         {"ui.txt", "ui"},
                                  {"license.txt", "l"},           {"license_ja.txt", "l"},
                                  {"setup.exe", "installer"}};
  struct Case {
    const char* what;
    std::function<void(std::vector<File>&)> change;
    const char* message;  // null: no problem
  } cases[] = {
      {"good", [](std::vector<File>&) {}, nullptr},
      {"bad CRC", [](std::vector<File>& f) { f[6].bend.crc = 1; }, "\"setup.exe\" does not read back: CRC-32"},
      {"unsafe name", [](std::vector<File>& f) { f.push_back({"../evil.txt", "x"}); }, "\"../evil.txt\": unsafe"},
      {"no definition", [](std::vector<File>& f) { f.erase(f.begin()); }, "no package definition"},
      {"no installer", [](std::vector<File>& f) { f.pop_back(); }, "names no entry"},
      {"license missing", [](std::vector<File>& f) { f.erase(f.begin() + 5); }, "\"license_ja.txt\" is not in"},
      {"configuration missing", [](std::vector<File>& f) { f.erase(f.begin() + 2); },
       "configuration file \"app.ini\" is not in"},
      {"configuration does not decrypt", [](std::vector<File>& f) { f[2].data = kConfig; },
       "cannot be read or decrypted"},
      {"package data malformed", [](std::vector<File>& f) { f[1].data = "<nv_pkg_data>"; }, "not well-formed"},
      {"definition malformed", [](std::vector<File>& f) { f[0].data = "<nvl_package>"; },
       "the definition \"app.xml\" is not well-formed XML"},
      {"no installation command",
       [](std::vector<File>& f) {
         std::string& d = f[0].data;
         d.replace(d.find("<command>"), std::string("<command>setup.exe</command>").size(), "");
       },
       "the definition has no installation command"},
      {"configuration UI missing", [](std::vector<File>& f) { f.erase(f.begin() + 3); },
       "the configuration UI file for \"en\": \"ui.txt\" is not in the package"},
      {"names equal but for letter case", [](std::vector<File>& f) { f.push_back({"SETUP.exe", "x"}); },
       "entries \"setup.exe\" and \"SETUP.exe\" have the same name but for letter case"},
  };
  // Writes each case as a 7-byte stub followed by a ZIP of the files, then runs verify on it. A
  // null message means verify must exit with kExitOk.
  for (const Case& c : cases) {
    std::vector<File> files = good;
    c.change(files);
    const fs::path out = root / "app.exe";
    FileSink sink;
    ASSERT_TRUE(sink.Open(out));
    ASSERT_TRUE(sink.Write("MZ stub", 7));
    ZipWriter zip(sink);
    for (const File& f : files) {
      ZipEntryOptions o;
      o.name = f.name;
      o.bend = f.bend;
      ASSERT_TRUE(zip.Add(o, std::string_view(f.data)));
    }
    ASSERT_TRUE(zip.Finish());
    ASSERT_TRUE(sink.Close());
    std::ostringstream o, e;
    const int code = VerifyPackage(out, o, e);
    if (c.message == nullptr) {
      EXPECT_EQ(code, kExitOk) << c.what << ": " << e.str();
    } else {
      EXPECT_EQ(code, kExitProblems) << c.what;
      EXPECT_NE(e.str().find(c.message), std::string::npos) << c.what << ": " << e.str();
    }
  }
  std::ostringstream o, e;
  // A missing file is a file error. For a file with no archive, verify reports a problem, while
  // list reports a file error.
  EXPECT_EQ(VerifyPackage(root / "missing.exe", o, e), kExitFileError);
  WriteText(root / "plain.exe", "no archive here");
  EXPECT_EQ(VerifyPackage(root / "plain.exe", o, e), kExitProblems);
  EXPECT_EQ(ListPackage(root / "plain.exe", o, e), kExitFileError);
  // e has collected the output of both calls; the message comes from list.
  EXPECT_NE(e.str().find("plain.exe: no ZIP end record"), std::string::npos) << e.str();
  fs::remove_all(root);
}

TEST(PackCommandLine, HelpUsageErrorsAndExitCodes) {
  const auto run = [](std::vector<std::u16string> args, std::string* out = nullptr, std::string* err = nullptr) {
    std::ostringstream o, e;
    const int code = RunPacker(args, o, e);
    if (out) *out = o.str();
    if (err) *err = e.str();
    return code;
  };
  std::string out, err;
  EXPECT_EQ(run({u"--help"}, &out), kExitOk);
  EXPECT_NE(out.find("Exit codes:"), std::string::npos);
  for (const char16_t* command : {u"build", u"list", u"info", u"verify"}) {
    EXPECT_EQ(run({command, u"--help"}, &out), kExitOk);
    EXPECT_NE(out.find("usage: norvale-pack " + platform::Utf16ToUtf8(command)), std::string::npos) << out;
  }
  // Each argument list must give kExitUsage, in order: no command, an unknown command, list with
  // no package and with two, build without --stub and without --out, --level outside 0..9, an
  // unparsable --date, --jobs 0, an unknown language, and an option verify does not take.
  const std::vector<std::vector<std::u16string>> wrong = {
      {},
      {u"frobnicate"},
      {u"list"},
      {u"list", u"a", u"b"},
      {u"build", u"--out", u"x", u"folder"},
      {u"build", u"--stub", u"s", u"folder"},
      {u"build", u"--stub", u"s", u"--out", u"x", u"--level", u"12", u"folder"},
      {u"build", u"--stub", u"s", u"--out", u"x", u"--date", u"yesterday", u"folder"},
      {u"build", u"--stub", u"s", u"--out", u"x", u"--jobs", u"0", u"folder"},
      {u"info", u"--lang", u"english", u"p"},
      {u"verify", u"--level", u"3", u"p"},
  };
  for (const auto& args : wrong) EXPECT_EQ(run(args, nullptr, &err), kExitUsage) << err;
  // The "--option=value" form is accepted. A stub that cannot be read is a file error, not a usage
  // error.
  EXPECT_EQ(run({u"build", u"--stub=missing-stub", u"--out=x", u"folder"}, nullptr, &err), kExitFileError);
  EXPECT_NE(err.find("missing-stub: cannot read the setup program"), std::string::npos) << err;
}

}  // namespace
}  // namespace nv::pack
