// The platform layer's own contract: text conversions and the file calls the core relies on.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/text.h"

namespace nv::platform {
namespace {

TEST(Text, Utf8RoundTripAndRepair) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // Each case is checked in both directions, covering 1-, 2-, 3- and 4-byte sequences; the last
  // needs a surrogate pair in UTF-16.
  const Case cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
      {"\xE3\x81\x82", u"\u3042"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
  // Broken input never reads past the end and never yields a surrogate half.
  EXPECT_EQ(Utf8ToUtf16("a\xE3\x81"), u"a\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAFx"), u"\uFFFDx");  // overlong "/" never becomes a separator
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80x"), u"\uFFFDx");  // encoded surrogate
  // An unpaired high surrogate becomes U+FFFD, whose UTF-8 form is these three bytes.
  EXPECT_EQ(Utf16ToUtf8(u"\xD800z"), "\xEF\xBF\xBDz");
}

TEST(Text, CompareNoCase) {
  EXPECT_EQ(CompareNoCase(u"Japanese", u"JAPANESE"), 0);
  // A text that is a prefix of another does not equal it.
  EXPECT_NE(CompareNoCase(u"japanese", u"japanes"), 0);
  // After lowering, 'c' sorts before 'd'.
  EXPECT_LT(CompareNoCase(u"abc", u"ABD"), 0);
  EXPECT_TRUE(EqualsNoCase(u"/Silent", u"/sILENT"));
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test so tests do not share files, and anything left
    // from an earlier run is removed first.
    dir_ = std::filesystem::temp_directory_path() /
           ("nv-platform-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // Gives owner write back to f.bin, which DosTimesAndReadOnly takes away, before removing the
    // folder; the error code absorbs the case where the file is missing.
    std::filesystem::permissions(dir_ / "f.bin", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  std::u16string Path(const char* leaf) const { return (dir_ / leaf).u16string(); }
  std::filesystem::path dir_;
};

TEST_F(Files, WriteSeekReadAndSize) {
  {
    File f = File::CreateForWrite(Path("f.bin"));
    ASSERT_TRUE(f.IsOpen());
    ASSERT_TRUE(f.Write("0123456789", 10));
  }
  File f = File::OpenForRead(Path("f.bin"));
  ASSERT_TRUE(f.IsOpen());
  std::uint64_t size = 0;
  ASSERT_TRUE(f.Size(&size));
  EXPECT_EQ(size, 10u);
  std::uint64_t pos = 0;
  // Four bytes before the end of a 10-byte file is offset 6.
  ASSERT_TRUE(f.Seek(-4, SeekOrigin::End, &pos));
  EXPECT_EQ(pos, 6u);
  char buf[8] = {};
  std::size_t got = 0;
  // Asking for 8 bytes returns only the 4 that remain.
  ASSERT_TRUE(f.Read(buf, sizeof buf, &got));
  EXPECT_EQ(std::string(buf, got), "6789");
  ASSERT_TRUE(f.Read(buf, sizeof buf, &got));
  EXPECT_EQ(got, 0u);  // end of file is a successful read of nothing
  // A second reader coexists with the first.
  EXPECT_TRUE(File::OpenForRead(Path("f.bin")).IsOpen());
}

TEST_F(Files, OpenMissingAndCreateFolder) {
  EXPECT_FALSE(File::OpenForRead(Path("missing")).IsOpen());
  EXPECT_EQ(CreateFolder(Path("sub")), CreateFolderResult::Created);
  EXPECT_EQ(CreateFolder(Path("sub")), CreateFolderResult::AlreadyExists);
  // The parent folders do not exist, so creation fails rather than reporting an existing folder.
  EXPECT_EQ(CreateFolder(Path("no\\such\\parent")), CreateFolderResult::Failed);
  EXPECT_TRUE(FolderExists(Path("sub")));
  // A folder does not count as a file.
  EXPECT_FALSE(FileExists(Path("sub")));
}

TEST_F(Files, DosTimesAndReadOnly) {
  File f = File::CreateForWrite(Path("f.bin"));
  ASSERT_TRUE(f.IsOpen());
  // 2021-06-15 23:59:58 local time.
  const std::uint16_t date = static_cast<std::uint16_t>(((2021 - 1980) << 9) | (6 << 5) | 15);
  // DOS times store seconds halved, so 29 stands for the 58 seconds checked below.
  const std::uint16_t time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
  ASSERT_TRUE(f.SetTimesFromDos(date, time));
  // A month field of 13 must be refused.
  EXPECT_FALSE(f.SetTimesFromDos(static_cast<std::uint16_t>((41 << 9) | (13 << 5) | 1), 0));  // month 13
  f.Close();
  const auto written = std::filesystem::last_write_time(dir_ / "f.bin");
  const auto sys = std::chrono::file_clock::to_sys(written);
  const std::time_t t = std::chrono::system_clock::to_time_t(sys);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  // The date field counts 41 years from 1980, and tm_year counts from 1900, which gives 121.
  EXPECT_EQ(local.tm_year, 121);
  EXPECT_EQ(local.tm_hour, 23);
  EXPECT_EQ(local.tm_sec, 58);

  // The test expects attribute value 0x01 to remove owner write permission.
  ASSERT_TRUE(ApplyZipAttributes(Path("f.bin"), 0x01));
  EXPECT_EQ(std::filesystem::status(dir_ / "f.bin").permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::none);
}

}  // namespace
}  // namespace nv::platform
