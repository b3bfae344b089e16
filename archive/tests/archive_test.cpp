// Tests of the package archive: the directory, reading entries, and extraction to disk.
// Fixtures are built in each test with the ZIP writer, bent where a case needs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/entry_stream.h"
#include "archive/package_archive.h"
#include "tools/pack/zip_writer.h"

namespace nv::archive {
namespace {

namespace fs = std::filesystem;
using pack::EndRecordBend;
using pack::FinishOptions;
using pack::ZipEntryOptions;

// One entry to write: the writer's options (name, method, bends) and the bytes it stores.
struct Item {
  ZipEntryOptions options;
  std::string data;
};

// Deflate is the default method; stored entries pass pack::kStored.
Item File(std::string name, std::string data, std::uint16_t method = pack::kDeflated) {
  Item item;
  item.options.name = std::move(name);
  item.options.method = method;
  item.data = std::move(data);
  return item;
}

std::vector<std::uint8_t> BuildZip(const std::vector<Item>& items, const FinishOptions& finish = {},
                                   const std::string& prefix = {}, std::vector<pack::WrittenEntry>* written = nullptr) {
  pack::MemorySink sink;
  // The prefix is written before the writer starts, so every offset the writer records counts from
  // the start of the whole file, as with a program image.
  EXPECT_TRUE(sink.Write(prefix.data(), prefix.size()));
  pack::ZipWriter writer(sink);
  for (const Item& item : items) {
    pack::WrittenEntry w;
    // The WrittenEntry gives the true data offset and compressed size, which the tests compare
    // with what the archive reads or use to damage bytes.
    EXPECT_TRUE(writer.Add(item.options, item.data, &w)) << writer.error();
    if (written) written->push_back(w);
  }
  // Finish writes the central directory and the end record, bent as FinishOptions asks.
  EXPECT_TRUE(writer.Finish(finish)) << writer.error();
  return sink.bytes;
}

// Text that compresses, long enough to need several 16 KiB input blocks.
std::string Payload(std::size_t size, unsigned seed = 1) {
  std::mt19937 random(seed);
  // Six short words repeated at random make text that deflate shrinks well.
  static const char* const words[] = {"archive ", "entry ", "folder\n", "setup ", "package ", "{ x = 1; }\n"};
  std::string out;
  while (out.size() < size) out += words[random() % 6];
  // The last word may run past size; resize trims it so the length is exact.
  out.resize(size);
  return out;
}

std::string Random(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// Checks the read inside the helper, so callers compare the contents directly.
std::string ReadAll(const fs::path& path) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(pack::ReadWholeFile(path, &bytes)) << path;
  return std::string(bytes.begin(), bytes.end());
}

// A fresh folder per test, removed afterwards (read-only files included).
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    // Two draws from std::random_device name the folder, so tests that run at the same time or one
    // after another each get a folder of their own below the temporary directory.
    root_ = fs::temp_directory_path() / ("nv_archive_" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ec;
    // Owner permissions are added to every file and folder first, because extraction can leave
    // read-only files (attribute 0x21 or mode 0444) that remove_all could not delete; errors are
    // ignored so cleanup never fails a test.
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  // Each archive gets a file of its own: Windows does not let an open archive be replaced.
  fs::path Write(const std::vector<std::uint8_t>& bytes, std::string name = {}) {
    // With no name given, files are numbered package1.exe, package2.exe and so on, so every
    // OpenBytes call writes a new file.
    if (name.empty()) name = "package" + std::to_string(++files_) + ".exe";
    const fs::path path = root_ / name;
    EXPECT_TRUE(pack::WriteWholeFile(path, bytes));
    return path;
  }
  // The archive API takes UTF-16 paths.
  static std::u16string U(const fs::path& path) { return path.u16string(); }

  int OpenBytes(PackageArchive& archive, const std::vector<std::uint8_t>& bytes) {
    return archive.Open(U(Write(bytes)));
  }
  std::string Read(const ArchiveEntry& entry, int* status) {
    // The buffer is exactly uncompressedSize bytes, so a read asks for the whole entry and the CRC
    // is checked; for an empty entry the size is 0, which ReadToMemory accepts for an empty entry.
    std::string out(entry.uncompressedSize(), '\0');
    *status = entry.ReadToMemory(out.data(), out.size());
    return out;
  }

  fs::path root_;
  int files_ = 0;
};

// ---- directory ----

TEST_F(ArchiveTest, ArchiveAfterProgramImageOpensWithFileOffsets) {
  // The image is 5,002 bytes ("MZ" plus 5,000 random bytes), so the first local header sits at
  // offset 5,002.
  const std::string image = "MZ" + Random(5000, 7);
  Item a = File("readme.txt", "hello, world");
  // With a 10-character name and a 9-byte local extra, the data starts at 5,002 + 30 + 10 + 9 =
  // 5,051, which the check against written[0].dataOffset confirms.
  a.options.localExtra = std::string(9, 'x');  // data starts after the local extra field
  // The central extra field and comment differ from the local ones; they must not shift the data
  // offset.
  a.options.centralExtra = std::string(5, 'y');
  a.options.comment = "central comment";
  a.options.externalAttributes = 0x21;
  a.options.dosDate = 0x5A3C;
  a.options.dosTime = 0x7B2F;
  const std::vector<Item> items{a, File("bin/setup.exe", Random(3000, 3), pack::kStored)};
  std::vector<pack::WrittenEntry> written;
  const auto bytes = BuildZip(items, FinishOptions{.comment = "archive comment"}, image, &written);

  PackageArchive archive;
  ASSERT_EQ(archive.Open(U(Write(bytes))), ARC_OK);
  ASSERT_EQ(archive.EntryCount(), 2u);
  const ArchiveEntry* first = archive.EntryAt(0);
  EXPECT_EQ(first->name(), "readme.txt");
  EXPECT_EQ(first->method(), 8u);
  EXPECT_EQ(first->dosDate(), 0x5A3Cu);
  EXPECT_EQ(first->dosTime(), 0x7B2Fu);
  EXPECT_EQ(first->externalAttributes(), 0x21u);
  // The first local header follows the image directly, so its file offset equals the image size.
  EXPECT_EQ(first->localHeaderOffset(), image.size());
  EXPECT_EQ(first->dataOffset(), written[0].dataOffset);
  EXPECT_EQ(first->uncompressedSize(), 12u);
  EXPECT_EQ(first->compressedSize(), written[0].compressedSize);
  EXPECT_EQ(archive.EntryAt(1)->name(), "bin/setup.exe");
  int status = 0;
  EXPECT_EQ(Read(*archive.EntryAt(1), &status), items[1].data);
  EXPECT_EQ(status, ARC_OK);

  // The same archive with offsets counted from its own start does not open.
  PackageArchive relative;
  // Offsets counted from the archive's own start point into the image, where no valid header is
  // found, so Open fails with ARC_BAD_FORMAT and must leave no entries behind.
  EXPECT_EQ(OpenBytes(relative, BuildZip(items, FinishOptions{.archiveRelativeOffsets = true}, image)), ARC_BAD_FORMAT);
  EXPECT_FALSE(relative.IsOpen());
  EXPECT_EQ(relative.EntryCount(), 0u);

  // A plain ZIP file (no image in front) opens the same way.
  PackageArchive plain;
  ASSERT_EQ(OpenBytes(plain, BuildZip(items)), ARC_OK);
  EXPECT_EQ(plain.EntryCount(), 2u);
  // With no prefix, file offsets and archive offsets coincide.
  EXPECT_EQ(plain.EntryAt(0)->localHeaderOffset(), 0u);
}

// One end-record case: the file bytes, the expected Open result and the entry count expected
// afterwards.
struct ScanCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  int status;
  std::uint32_t count;
};

TEST_F(ArchiveTest, EndRecordScanAndEndRecordFields) {
  const std::string image(300, 'I');
  const std::vector<Item> two{File("a.txt", "first"), File("b.txt", "second", pack::kStored)};
  auto with = [&](FinishOptions finish) { return BuildZip(two, finish, image); };
  auto bent = [&](EndRecordBend bend) { return with(FinishOptions{.endRecords = {bend}}); };
  // A file of prefix filler bytes followed only by an end record, with no entries and no
  // directory.
  auto endOnly = [](std::size_t prefix) {
    pack::MemorySink sink;
    sink.bytes.assign(prefix, 'p');
    pack::ZipWriter writer(sink);
    EXPECT_TRUE(writer.Finish());
    return sink.bytes;
  };
  const std::vector<std::uint8_t> signature{0x50, 0x4B, 0x05, 0x06};
  std::vector<std::uint8_t> noRecord(70000);
  std::mt19937 random(5);
  // Every byte is below 0x50, the letter 'P', so no signature can appear anywhere in the 70,000
  // bytes.
  for (auto& b : noRecord) b = static_cast<std::uint8_t>(random() % 0x50);  // never "PK"
  std::vector<std::uint8_t> farRecord = with({});
  // The 22-byte end record followed by 65,514 bytes puts its signature 65,536 bytes from the end,
  // one byte further than in the longest-comment case, where a 65,513-byte comment puts it 65,535
  // from the end.
  farRecord.insert(farRecord.end(), 65535 - 21, 'z');  // the record starts 65,536 from the end

  // Cut cases: truncating by 22 removes the whole record, so none is found (ARC_ERROR); truncating
  // by 10 or 18 keeps the signature but loses fields, giving ARC_BAD_FORMAT. With two end records
  // the later one, nearer the file end, decides. A directory offset of 0 yields an open archive
  // with no entries even though the records count two.
  const std::vector<ScanCase> cases{
      {"empty file", {}, ARC_ERROR, 0},
      {"four bytes", signature, ARC_ERROR, 0},
      {"no record in the tail", noRecord, ARC_ERROR, 0},
      {"record only at position 0", endOnly(0), ARC_ERROR, 0},
      {"record too far from the end", farRecord, ARC_ERROR, 0},
      {"longest comment", with({.comment = std::string(65513, 'c')}), ARC_OK, 2},
      {"signature across a block boundary", with({.comment = std::string(1008, 'c')}), ARC_OK, 2},
      {"empty archive after an image", endOnly(100), ARC_OK, 0},
      {"zero records, offset 0", bent({.recordsOnDisk = 0, .totalRecords = 0, .directoryOffset = 0}), ARC_OK, 0},
      {"nearer of two end records wins (empty)", with({.endRecords = {{}, {.recordsOnDisk = 0, .totalRecords = 0}}}),
       ARC_OK, 0},
      {"nearer of two end records wins (valid)", with({.endRecords = {{.thisDisk = 1}, {}}}), ARC_OK, 2},
      {"this disk 1", bent({.thisDisk = 1}), ARC_BAD_FORMAT, 0},
      {"directory on disk 1", bent({.directoryDisk = 1}), ARC_BAD_FORMAT, 0},
      {"fewer records on this disk", bent({.recordsOnDisk = 1}), ARC_BAD_FORMAT, 0},
      {"more records than written", bent({.recordsOnDisk = 3, .totalRecords = 3}), ARC_BAD_FORMAT, 0},
      {"directory offset 0 means no entries", bent({.directoryOffset = 0}), ARC_OK, 0},
      {"end record cut off", with({.truncateBy = 22}), ARC_ERROR, 0},
      {"end record cut inside its fields", with({.truncateBy = 10}), ARC_BAD_FORMAT, 0},
      {"end record cut after its signature", with({.truncateBy = 18}), ARC_BAD_FORMAT, 0},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.what);
    PackageArchive archive;
    EXPECT_EQ(OpenBytes(archive, c.bytes), c.status);
    EXPECT_EQ(archive.EntryCount(), c.count);
    // An archive counts as open only after a successful Open; each failing case must leave it
    // closed and empty.
    EXPECT_EQ(archive.IsOpen(), c.status == ARC_OK);
  }
}

TEST_F(ArchiveTest, LocalHeaderWinsOverCentralRecord) {
  Item renamed = File("local-name.txt", "payload");
  renamed.options.bend.centralName = "central-name.txt";
  Item descriptor = File("streamed.bin", "written by a streaming writer");
  descriptor.options.bend.dataDescriptor = true;
  // The string constructor with a length keeps all 8 bytes, so the stored name holds a zero byte
  // in the middle.
  Item zero = File(std::string("cut\0here", 8), "z", pack::kStored);
  PackageArchive archive;
  ASSERT_EQ(OpenBytes(archive, BuildZip({renamed, descriptor, zero})), ARC_OK);

  EXPECT_EQ(archive.EntryAt(0)->name(), "local-name.txt");
  // The central record's name is never used, so a lookup by it finds nothing.
  EXPECT_EQ(archive.FindEntry(u"central-name.txt"), nullptr);

  // Sizes and CRC come from the local header, which a streaming writer leaves at 0.
  const ArchiveEntry* streamed = archive.EntryAt(1);
  EXPECT_EQ(streamed->uncompressedSize(), 0u);
  EXPECT_EQ(streamed->compressedSize(), 0u);
  // Both sizes read as 0, so the entry counts as empty and a null buffer with size 0 is accepted.
  EXPECT_EQ(streamed->ReadToMemory(nullptr, 0), ARC_OK);

  // A zero byte ends the name; the data offset still counts the full stored length.
  EXPECT_EQ(archive.EntryAt(2)->name(), "cut");
  int status = 0;
  // Reading "z" correctly proves the data offset counted all 8 name bytes, not the 3 kept in
  // name().
  EXPECT_EQ(Read(*archive.EntryAt(2), &status), "z");
  EXPECT_EQ(status, ARC_OK);
}

TEST_F(ArchiveTest, LookupsWalksAndReopening) {
  PackageArchive archive;
  EXPECT_EQ(archive.EntryAt(0), nullptr);
  EXPECT_EQ(archive.FindEntry(u"x"), nullptr);
  EXPECT_EQ(archive.Close(), ARC_OK);
  // Both a missing file and a folder path fail at the open step.
  EXPECT_EQ(archive.Open(U(root_ / "missing.exe")), ARC_OPEN_FAILED);
  EXPECT_EQ(archive.Open(U(root_)), ARC_OPEN_FAILED);

  // Two names that differ only in letter case, plus a folder entry with no data.
  const auto bytes = BuildZip({File("Setup.XML", "first"), File("data/", ""), File("setup.xml", "second")});
  const fs::path path = Write(bytes);
  ASSERT_EQ(archive.Open(U(path)), ARC_OK);
  ASSERT_EQ(archive.EntryCount(), 3u);
  // Index 3 is one past the last entry.
  EXPECT_EQ(archive.EntryAt(3), nullptr);
  EXPECT_TRUE(archive.EntryAt(1)->IsFolder());

  // Case-insensitive; the first of two equal names wins; an empty query never matches.
  EXPECT_EQ(archive.FindEntry(u"sEtUp.xml"), archive.EntryAt(0));
  // "setup.xml" matches entry 2 exactly, yet the case-blind search returns entry 0 because it is
  // found first.
  EXPECT_EQ(archive.FindEntry(u"setup.xml"), archive.EntryAt(0));
  EXPECT_EQ(archive.FindEntry(u"DATA/"), archive.EntryAt(1));
  // Only whole names match; a prefix does not.
  EXPECT_EQ(archive.FindEntry(u"setup"), nullptr);
  EXPECT_EQ(archive.FindEntry(u""), nullptr);

  std::vector<std::string> walked;
  // The position starts before the first entry, so the first NextEntry already returns entry 0.
  EntryPosition position = archive.StartIteration();
  while (const ArchiveEntry* entry = archive.NextEntry(position)) walked.push_back(entry->name());
  archive.EndIteration(position);
  EXPECT_EQ(walked, (std::vector<std::string>{"Setup.XML", "data/", "setup.xml"}));

  // A second instance on the same file while the first is open.
  PackageArchive second;
  // Each instance has its own file handle, so the first stays usable.
  ASSERT_EQ(second.Open(U(path)), ARC_OK);
  EXPECT_EQ(second.EntryCount(), 3u);

  // Opening again shows only the new file's entries; a failed open leaves it closed.
  ASSERT_EQ(archive.Open(U(Write(BuildZip({File("other.txt", "x")}), "other.zip"))), ARC_OK);
  ASSERT_EQ(archive.EntryCount(), 1u);
  EXPECT_EQ(archive.EntryAt(0)->name(), "other.txt");
  // Six bytes hold no end record, so the open fails with ARC_ERROR, and the entries of the earlier
  // open are gone as well.
  EXPECT_EQ(archive.Open(U(Write({1, 2, 3, 4, 5, 6}, "junk.bin"))), ARC_ERROR);
  EXPECT_FALSE(archive.IsOpen());
  EXPECT_EQ(archive.EntryCount(), 0u);
  // A failed open also resets the stored directory offset.
  EXPECT_EQ(archive.centralDirectoryOffset(), 0u);
}

TEST_F(ArchiveTest, WriterStreamsFilesIntoAnArchiveAfterAnImage) {
  // The packer's path: a program image, then entries streamed from files, headers completed
  // afterwards in the output file.
  const std::string big = Payload(200000, 6), noise = Random(70000, 2);
  ASSERT_TRUE(pack::WriteWholeFile(root_ / "big.txt", std::vector<std::uint8_t>(big.begin(), big.end())));
  ASSERT_TRUE(pack::WriteWholeFile(root_ / "noise.bin", std::vector<std::uint8_t>(noise.begin(), noise.end())));
  const fs::path exe = root_ / "setup.exe";
  {
    // The sink writes to a real file, so the writer's header completion runs against the output
    // file.
    pack::FileSink sink;
    ASSERT_TRUE(sink.Open(exe));
    ASSERT_TRUE(sink.Write("MZ", 2));
    pack::ZipWriter writer(sink);
    ZipEntryOptions text, stored;
    text.name = "big.txt";
    stored.name = "noise.bin";
    stored.method = pack::kStored;
    // The deflated 200,000-byte text needs many input blocks; the 70,000 random bytes are stored.
    ASSERT_TRUE(writer.AddFile(text, root_ / "big.txt")) << writer.error();
    ASSERT_TRUE(writer.AddFile(stored, root_ / "noise.bin")) << writer.error();
    ASSERT_TRUE(writer.Finish(FinishOptions{.comment = "made by the packer"})) << writer.error();
    ASSERT_TRUE(sink.Close());
  }
  pack::MemorySink memory;
  pack::ZipWriter failing(memory);
  // AddFile on a file that does not exist fails and records an error message.
  EXPECT_FALSE(failing.AddFile(ZipEntryOptions{.name = "x"}, root_ / "missing.txt"));
  EXPECT_FALSE(failing.error().empty());
  EXPECT_FALSE(failing.Finish());  // a writer that failed writes no directory
  PackageArchive archive;
  ASSERT_EQ(archive.Open(U(exe)), ARC_OK);
  ASSERT_EQ(archive.EntryCount(), 2u);
  // The local header follows the two-byte "MZ" image.
  EXPECT_EQ(archive.EntryAt(0)->localHeaderOffset(), 2u);
  // Checks that deflate really ran: the repeated words shrink to under half their size.
  EXPECT_LT(archive.EntryAt(0)->compressedSize(), big.size() / 2);
  int status = 0;
  EXPECT_EQ(Read(*archive.EntryAt(0), &status), big);
  EXPECT_EQ(status, ARC_OK);
  EXPECT_EQ(Read(*archive.EntryAt(1), &status), noise);
  EXPECT_EQ(status, ARC_OK);
}

// ---- reading ----

TEST_F(ArchiveTest, StoredAndDeflatedGiveIdenticalBytes) {
  const std::string text = Payload(100000);
  const std::string noise = Random(40000, 9);
  PackageArchive archive;
  ASSERT_EQ(OpenBytes(archive, BuildZip({File("t.s", text, pack::kStored), File("t.d", text),
                                          File("n.s", noise, pack::kStored), File("n.d", noise),
                                          File("e.s", "", pack::kStored), File("e.d", "")})),
            ARC_OK);
  const fs::path out = root_ / "out";
  for (std::uint32_t i = 0; i < archive.EntryCount(); ++i) {
    const ArchiveEntry& entry = *archive.EntryAt(i);
    SCOPED_TRACE(entry.name());
    // Entries 0 and 1 hold the text, 2 and 3 the noise, 4 and 5 are empty, each once stored and
    // once deflated.
    const std::string& expected = i < 2 ? text : i < 4 ? noise : std::string();
    int status = -100;
    EXPECT_EQ(Read(entry, &status), expected);
    EXPECT_EQ(status, ARC_OK);
    // Reading again starts afresh; a shorter read gives the first bytes.
    std::string head(1000, '\0');
    if (!expected.empty()) {
      // A 1,000-byte read is shorter than the entry, so it yields the first bytes and skips the
      // CRC check.
      EXPECT_EQ(entry.ReadToMemory(head.data(), head.size()), ARC_OK);
      EXPECT_EQ(head, expected.substr(0, 1000));
    }
    // The folder "out" does not exist yet; root_ is absolute, so ExtractToFile creates it.
    const fs::path file = out / entry.name();
    EXPECT_EQ(entry.ExtractToFile(U(file)), ARC_OK);
    EXPECT_EQ(ReadAll(file), expected);
  }
  // Arguments: a non-empty entry needs a buffer and a size.
  char byte = 0;
  // A non-empty entry refuses both a null buffer and a zero size with ARC_BAD_ARGUMENT.
  EXPECT_EQ(archive.EntryAt(0)->ReadToMemory(nullptr, 10), ARC_BAD_ARGUMENT);
  EXPECT_EQ(archive.EntryAt(0)->ReadToMemory(&byte, 0), ARC_BAD_ARGUMENT);
}

TEST_F(ArchiveTest, EntriesShareTheFileAndInterleave) {
  const std::string a = Payload(70000, 2), b = Random(50000, 4);
  PackageArchive archive;
  ASSERT_EQ(OpenBytes(archive, BuildZip({File("a", a), File("b", b, pack::kStored)})), ARC_OK);
  // Both streams read through the archive's one shared file; interleaved reads must still give
  // each stream its own bytes.
  EntryStream sa(*archive.EntryAt(0)), sb(*archive.EntryAt(1));
  ASSERT_EQ(sa.OpenStream(), ARC_OK);
  ASSERT_EQ(sb.OpenStream(), ARC_OK);
  std::string outA, outB;
  char chunk[7000];
  for (bool more = true; more;) {
    std::size_t na = 0, nb = 0;
    // A count of 0 marks the end of that stream's data; later calls keep returning ARC_OK with 0.
    ASSERT_EQ(sa.ReadStream(chunk, sizeof chunk, &na), ARC_OK);
    outA.append(chunk, na);
    ASSERT_EQ(sb.ReadStream(chunk, sizeof chunk, &nb), ARC_OK);
    outB.append(chunk, nb);
    // The loop ends in the first round where neither stream delivered bytes.
    more = na > 0 || nb > 0;
  }
  EXPECT_EQ(sa.CloseStream(), ARC_OK);
  EXPECT_EQ(sb.CloseStream(), ARC_OK);
  EXPECT_EQ(outA, a);
  EXPECT_EQ(outB, b);
}

struct DamageCase {
  const char* what;
  Item item;
  // The same code is expected from ReadToMemory and from ExtractToFile.
  int status;          // ReadToMemory and ExtractToFile
  bool fullDataKept;   // the whole data was delivered despite the failure
};

TEST_F(ArchiveTest, ReadsThatEndEarlyOrDoNotMatchFail) {
  const std::string text = Payload(50000, 3);
  auto bend = [&](const char* what, std::uint16_t method, auto change, int status, bool kept) {
    // Each case is the same 50,000-byte entry with one header field bent in the local header.
    DamageCase c{what, File("entry.bin", text, method), status, kept};
    change(c.item.options.bend);
    return c;
  };
  const std::vector<DamageCase> cases{
      bend("stored, wrong CRC", pack::kStored, [](auto& b) { b.crc = 1234; }, ARC_BAD_CRC, true),
      bend("deflated, wrong CRC", pack::kDeflated, [](auto& b) { b.crc = 1234; }, ARC_BAD_CRC, true),
      bend("method 12", pack::kDeflated, [](auto& b) { b.method = 12; }, ARC_BAD_FORMAT, false),
      bend("stored data shorter than declared", pack::kStored,
           [&](auto& b) { b.uncompressedSize = static_cast<std::uint32_t>(text.size() + 10); }, ARC_STREAM_END, false),
      bend("deflate stream ends before the declared size", pack::kDeflated,
           [&](auto& b) { b.uncompressedSize = static_cast<std::uint32_t>(text.size() + 10); }, ARC_STREAM_END, false),
      bend("deflated input cut short", pack::kDeflated, [&](auto& b) { b.compressedSize = 100; }, ARC_STREAM_END,
           false),
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    PackageArchive archive;
    ASSERT_EQ(OpenBytes(archive, BuildZip({c.item})), ARC_OK);
    const ArchiveEntry& entry = *archive.EntryAt(0);
    int status = 0;
    // The buffer has the declared size, which is text.size() + 10 in the two size cases.
    const std::string got = Read(entry, &status);
    EXPECT_EQ(status, c.status);
    if (c.fullDataKept) {
      EXPECT_EQ(got, text);
    }
    const fs::path file = root_ / "out.bin";
    EXPECT_EQ(entry.ExtractToFile(U(file)), c.status);
    // The output file is created before any data is read, so it exists even when extraction fails.
    EXPECT_TRUE(fs::exists(file));
    if (c.fullDataKept) {
      EXPECT_EQ(ReadAll(file), text);
    }
    // Only the method-12 case sets bend.method; its file is created and left empty, since no data
    // is written.
    if (c.item.options.bend.method) {
      EXPECT_EQ(fs::file_size(file), 0u);  // unknown method: empty file
    }
  }

  // A short read of an entry with a wrong CRC gives its first bytes without a CRC check.
  Item wrong = File("w", text);
  wrong.options.bend.crc = 99;
  PackageArchive archive;
  ASSERT_EQ(OpenBytes(archive, BuildZip({wrong})), ARC_OK);
  std::string head(500, '\0');
  // A 500-byte read is not the whole entry, so the bad CRC goes unnoticed.
  EXPECT_EQ(archive.EntryAt(0)->ReadToMemory(head.data(), head.size()), ARC_OK);
  EXPECT_EQ(head, text.substr(0, 500));
}

TEST_F(ArchiveTest, DamagedDeflateDataFails) {
  const std::string text = Payload(60000, 8);
  std::vector<pack::WrittenEntry> written;
  auto bytes = BuildZip({File("bad.txt", text)}, {}, {}, &written);
  // The first byte of the deflate data is overwritten before the archive is read.
  bytes[written[0].dataOffset] = 0xFF;  // a final block of the reserved type 3
  PackageArchive archive;
  ASSERT_EQ(OpenBytes(archive, bytes), ARC_OK);
  int status = 0;
  (void)Read(*archive.EntryAt(0), &status);
  EXPECT_EQ(status, ARC_BAD_FORMAT);
  EXPECT_EQ(archive.EntryAt(0)->ExtractToFile(U(root_ / "bad.txt")), ARC_BAD_FORMAT);

  // Damage in the middle: whatever inflate makes of it, the read never reports success.
  for (std::size_t at : {std::size_t{50}, written[0].compressedSize / std::size_t{2}}) {
    // A fresh build of the same item has the same layout, so written[0] offsets still point into
    // its data.
    auto copy = BuildZip({File("bad.txt", text)});
    // XOR with 0x5A flips bits in 64 bytes starting at offset 50 and again at mid-stream.
    for (std::size_t i = 0; i < 64; ++i) copy[written[0].dataOffset + at + i] ^= 0x5A;
    PackageArchive damaged;
    ASSERT_EQ(damaged.Open(U(Write(copy))), ARC_OK);
    (void)Read(*damaged.EntryAt(0), &status);
    // Either inflate rejects the data or the CRC differs; both count as failure.
    EXPECT_NE(status, ARC_OK) << at;
  }
}

// ---- extraction ----

TEST_F(ArchiveTest, ExtractToFileReplacesAndSetsTheTime) {
  Item item = File("f.txt", "new");
  // The DOS date counts years from 1980, so 44 is 2024, then month 6 and day 15.
  item.options.dosDate = (44 << 9) | (6 << 5) | 15;    // 2024-06-15
  // DOS time stores seconds halved, so 15 means 30 seconds.
  item.options.dosTime = (13 << 11) | (45 << 5) | 15;  // 13:45:30
  PackageArchive archive;
  ASSERT_EQ(OpenBytes(archive, BuildZip({item})), ARC_OK);

  const fs::path file = root_ / "f.txt";
  // A longer existing file is replaced in full, not overwritten in part, so only "new" remains.
  ASSERT_TRUE(pack::WriteWholeFile(file, std::vector<std::uint8_t>(10000, 'o')));
  ASSERT_EQ(archive.EntryAt(0)->ExtractToFile(U(file)), ARC_OK);
  EXPECT_EQ(ReadAll(file), "new");

  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 5 are 2024 and June.
  local.tm_year = 124;
  local.tm_mon = 5;
  local.tm_mday = 15;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 30;
  // -1 lets mktime decide daylight saving, matching a local-time conversion of the DOS stamp.
  local.tm_isdst = -1;
  const auto expected = std::chrono::system_clock::from_time_t(std::mktime(&local));
  const auto actual = std::chrono::file_clock::to_sys(fs::last_write_time(file));
  // DOS time has two-second steps, and 30 seconds is exact, so the difference must be zero.
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(actual - expected).count(), 0);
}

TEST_F(ArchiveTest, AttributesComeFromTheLowByteAndOnPosixFromTheModeBits) {
  struct Case {
    const char* what;
    std::uint32_t attributes;
    bool readOnly;
    int posixMode;  // the permissions expected on POSIX; -1: the default of a new file
  } cases[] = {
      {"archive bit only", 0x20, false, -1},
      {"read-only bit", 0x21, true, -1},
      {"script from a Unix zip", 0100755u << 16 | 0x20, false, 0755},
      {"set-uid, set-gid and sticky are dropped", 0107755u << 16, false, 0755},
      {"read-only bit over a writable mode", 0100664u << 16 | 0x01, true, 0444},
      {"private file", 0100600u << 16, false, 0600},
  };
  PackageArchive archive;
  std::vector<Item> items;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    items.push_back(File("f" + std::to_string(i), "data", pack::kStored));
    items.back().options.externalAttributes = cases[i].attributes;
    // Version made by 0x0314 has host byte 3 (Unix), which makes the high 16 attribute bits a Unix
    // mode; the others use 20, with no mode.
    items.back().options.versionMadeBy = cases[i].attributes >> 16 ? 0x0314 : 20;
  }
  ASSERT_EQ(OpenBytes(archive, BuildZip(items)), ARC_OK);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const fs::path file = root_ / ("out" + std::to_string(i));
    ASSERT_EQ(archive.EntryAt(static_cast<std::uint32_t>(i))->ExtractToFile(U(file)), ARC_OK);
    const fs::perms perms = fs::status(file).permissions();
    // On every platform read-only shows as a missing owner-write permission.
    EXPECT_EQ((perms & fs::perms::owner_write) == fs::perms::none, c.readOnly);
#ifndef _WIN32
    if (c.posixMode >= 0) {
      // 0664 with the read-only bit gives 0444: the bit removes every write permission from the
      // mode.
      EXPECT_EQ(perms, static_cast<fs::perms>(c.posixMode));
    }
    // Set-uid, set-gid and sticky never survive, as in the 0107755 case.
    EXPECT_EQ(perms & (fs::perms::set_uid | fs::perms::set_gid | fs::perms::sticky_bit), fs::perms::none);
#endif
  }
}

TEST_F(ArchiveTest, ExtractAllCreatesNestedFoldersAndReportsEachEntry) {
  const std::vector<Item> items{File("sub/dir/file.txt", "deep"), File("empty/", ""), File("top.txt", "top"),
                                File("win\\style.txt", "back", pack::kStored), File("zero.txt", "")};
  PackageArchive archive;
  ASSERT_EQ(OpenBytes(archive, BuildZip(items)), ARC_OK);
  // Two missing levels above the destination; ExtractAll must create them.
  const fs::path dest = root_ / "missing" / "dest";

  struct Seen {
    std::uint32_t index, total;
    std::u16string path;
    bool existedBefore;
  };
  struct Log {
    std::vector<Seen> seen;
    std::uint32_t stopAt = 0;
  } log;
  auto callback = [](void* user, const ExtractProgressInfo* info) {
    auto* l = static_cast<Log*>(user);
    fs::path p(info->path);
    l->seen.push_back({info->index, info->total, info->path, fs::exists(p)});
    // Entry numbers start at 1, so stopAt 0 never matches and every entry goes on.
    return info->index != l->stopAt;
  };

  ASSERT_EQ(archive.ExtractAll(U(dest), callback, &log), ARC_OK);
  ASSERT_EQ(log.seen.size(), items.size());
  // The reported path always joins with "\" after the destination, and the entry name follows as
  // stored, whatever separators it has.
  const std::u16string prefix = U(dest) + u"\\";
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(log.seen[i].index, i + 1);
    EXPECT_EQ(log.seen[i].total, items.size());
    const std::string& name = items[i].options.name;
    EXPECT_EQ(log.seen[i].path, prefix + std::u16string(name.begin(), name.end()));
    // The callback runs before each entry is written, so its output never exists yet.
    EXPECT_FALSE(log.seen[i].existedBefore) << i;
  }
  EXPECT_EQ(ReadAll(dest / "sub" / "dir" / "file.txt"), "deep");
  EXPECT_TRUE(fs::is_directory(dest / "empty"));
  EXPECT_TRUE(fs::is_empty(dest / "empty"));
  EXPECT_EQ(ReadAll(dest / "top.txt"), "top");
  // The stored "\" separated folders, so a "win" folder was created.
  EXPECT_EQ(ReadAll(dest / "win" / "style.txt"), "back");
  EXPECT_EQ(fs::file_size(dest / "zero.txt"), 0u);

  // A callback that says stop at the first entry: nothing is written, and that is success.
  const fs::path second = root_ / "second";
  // Stopping at entry 1 writes nothing, yet ExtractAll still returns ARC_OK.
  log = Log{{}, 1};
  EXPECT_EQ(archive.ExtractAll(U(second), callback, &log), ARC_OK);
  EXPECT_EQ(log.seen.size(), 1u);
  EXPECT_FALSE(fs::exists(second / "sub"));
  // Stop at the third: the first two are written, the third is not.
  log = Log{{}, 3};
  // The destination is reused; entries 1 and 2 are written before the callback stops at 3.
  EXPECT_EQ(archive.ExtractAll(U(second), callback, &log), ARC_OK);
  EXPECT_TRUE(fs::exists(second / "sub" / "dir" / "file.txt"));
  EXPECT_TRUE(fs::exists(second / "empty"));
  EXPECT_FALSE(fs::exists(second / "top.txt"));

  // No callback at all.
  EXPECT_EQ(archive.ExtractAll(U(root_ / "third"), nullptr, nullptr), ARC_OK);
  EXPECT_TRUE(fs::exists(root_ / "third" / "zero.txt"));
}

TEST_F(ArchiveTest, DamagedMiddleEntryStopsExtractAll) {
  Item bad = File("b.txt", Payload(5000));
  bad.options.bend.crc = 7;
  PackageArchive archive;
  ASSERT_EQ(OpenBytes(archive, BuildZip({File("a.txt", "first"), bad, File("c.txt", "last")})), ARC_OK);
  const fs::path dest = root_ / "dest";
  // The middle entry fails its CRC check, so extraction stops with ARC_BAD_CRC.
  EXPECT_EQ(archive.ExtractAll(U(dest), nullptr, nullptr), ARC_BAD_CRC);
  EXPECT_EQ(ReadAll(dest / "a.txt"), "first");
  // The entry after the failure is never written.
  EXPECT_FALSE(fs::exists(dest / "c.txt"));
}

TEST_F(ArchiveTest, DestinationMustBeAnAbsoluteLocalFolder) {
  PackageArchive archive;
  ASSERT_EQ(OpenBytes(archive, BuildZip({File("a.txt", "x")})), ARC_OK);
  const fs::path cwd = fs::current_path();
  // With root_ as the working folder, any relative path that was accepted would create folders
  // there, which the count below would catch.
  fs::current_path(root_);
  // Relative, dot-relative, network (both separators), drive-relative and empty paths are all
  // refused.
  const std::u16string refused[] = {u"relative", u"relative\\dir", u".\\here", u"\\\\server\\share\\dest",
                                    u"//server/share/dest", u"C:drive-relative", u""};
  for (const std::u16string& folder : refused) {
    SCOPED_TRACE(fs::path(folder).string());
    EXPECT_EQ(archive.ExtractAll(folder, nullptr, nullptr), ARC_ERROR);
    EXPECT_FALSE(CreateFolderPath(folder));
  }
  fs::current_path(cwd);
  std::size_t created = 0;
  // root_ holds only the archive file written above, so any folder found would have come from a
  // refused path.
  for (const auto& e : fs::directory_iterator(root_)) created += e.is_directory();
  EXPECT_EQ(created, 0u);

  // A file where a folder should be is not a folder.
  ASSERT_TRUE(pack::WriteWholeFile(root_ / "plain", std::vector<std::uint8_t>{1}));
  EXPECT_FALSE(CreateFolderPath(U(root_ / "plain")));
  EXPECT_FALSE(CreateFolderPath(U(root_ / "plain" / "below")));
  EXPECT_EQ(archive.ExtractAll(U(root_ / "plain"), nullptr, nullptr), ARC_ERROR);
  // A trailing separator is accepted, and both levels are created.
  EXPECT_TRUE(CreateFolderPath(U(root_ / "x" / "y") + u"\\"));
  EXPECT_TRUE(fs::is_directory(root_ / "x" / "y"));
}

TEST_F(ArchiveTest, EntryNamesThatLeaveTheDestinationAreRefused) {
  const char* const unsafe[] = {"../evil.txt", "a/../../evil.txt", "..\\evil.txt", "a\\..",   "/abs.txt",
                                "\\abs.txt",   "C:\\evil.txt",     "C:evil.txt",   "a:b.txt", ".. /evil.txt",
                                "... \\x.txt", "..",              "NUL",          "a/con",    "aux.txt",
                                "COM1",        "lpt9.log",         "nul .txt",     "CONIN$"};
  for (const char* name : unsafe) {
    SCOPED_TRACE(name);
    PackageArchive archive;
    // The unsafe name is the second entry, after a harmless one.
    ASSERT_EQ(OpenBytes(archive, BuildZip({File("fine.txt", "ok"), File(name, "bad")})), ARC_OK);
    const fs::path dest = root_ / "dest";
    EXPECT_EQ(archive.ExtractAll(U(dest), nullptr, nullptr), ARC_BAD_FORMAT);
    // All names are checked before anything is written, so even the harmless first entry and the
    // destination folder are absent.
    EXPECT_FALSE(fs::exists(dest));  // nothing written, not even the destination
    EXPECT_FALSE(fs::exists(root_ / "evil.txt"));
  }
  // Dots inside a name, "." components, and names that only begin like devices ("console",
  // "COM10", "lpt") are allowed.
  const char* const safe[] = {"..a/b.txt", "a..b.txt", "./c.txt", "d/./e.txt", "f../g.txt", "console.txt", "nul_x",
                              "COM10", "lpt", "auxiliary/con_figure.txt"};
  for (const char* name : safe) EXPECT_TRUE(IsSafeEntryName(fs::path(name).u16string())) << name;

  PackageArchive archive;
  ASSERT_EQ(OpenBytes(archive, BuildZip({File("..a/b.txt", "1"), File("./c.txt", "2")})), ARC_OK);
  EXPECT_EQ(archive.ExtractAll(U(root_ / "ok"), nullptr, nullptr), ARC_OK);
  // "..a" is an ordinary folder name and is created below the destination.
  EXPECT_EQ(ReadAll(root_ / "ok" / "..a" / "b.txt"), "1");
  EXPECT_EQ(ReadAll(root_ / "ok" / "c.txt"), "2");
}

TEST_F(ArchiveTest, OutputPathsOverTheLimitAreRefusedNotCut) {
  const fs::path dest = root_ / "d";
  // The separator takes one character, so a name of room + 1 characters makes a path of
  // kMaxOutputPath + 1; for example, with a destination of 100 characters, room is 160 and the
  // path is 100 + 1 + 161 = 262.
  const std::size_t room = kMaxOutputPath - U(dest).size() - 1;  // characters left for the name
  PackageArchive archive;
  ASSERT_EQ(OpenBytes(archive, BuildZip({File("a.txt", "x"), File(std::string(room + 1, 'n'), "long")})), ARC_OK);
  EXPECT_EQ(archive.ExtractAll(U(dest), nullptr, nullptr), ARC_CREATE_FAILED);
  // The length check precedes any writing, so the destination folder is not created.
  EXPECT_FALSE(fs::exists(dest));
  // The same over-long path is refused by ExtractToFile too, with ARC_CREATE_FAILED, and nothing
  // is created.
  EXPECT_EQ(archive.EntryAt(0)->ExtractToFile(U(dest) + u"\\" + std::u16string(room + 1, u'n')), ARC_CREATE_FAILED);
  EXPECT_FALSE(fs::exists(dest));
}

TEST_F(ArchiveTest, FailedWriteIsAFailure) {
  // A device that refuses every write (Linux); its time stamp is put back afterwards.
  const fs::path full = "/dev/full";
  std::error_code ec;
  const auto before = fs::last_write_time(full, ec);
  // Without /dev/full the test cannot run.
  if (ec) GTEST_SKIP() << "no /dev/full here";
  PackageArchive archive;
  ASSERT_EQ(OpenBytes(archive, BuildZip({File("a.bin", Payload(40000))})), ARC_OK);
  // On /dev/full every write of the 40,000 bytes fails, which must surface as ARC_CREATE_FAILED
  // rather than success.
  EXPECT_EQ(archive.EntryAt(0)->ExtractToFile(full.u16string()), ARC_CREATE_FAILED);
  // Extraction sets times on the target, so the device's saved time stamp is written back.
  fs::last_write_time(full, before, ec);
}

}  // namespace
}  // namespace nv::archive
