// build: the setup program's bytes, then every file of a folder as a ZIP entry, compressed
// in pieces on every core and written in name order, so the output depends on the files
// alone. The package is written beside the output and checked with the setup program's own
// loading code before it takes the output's name.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <deque>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>

#include "package/des_crypt.h"
#include "package/package_definition.h"
#include "platform/text.h"
#include "tools/pack/chunk_deflate.h"
#include "tools/pack/packer.h"
#include "tools/pack/zip_writer.h"

namespace nv::pack {

namespace {

namespace fs = std::filesystem;

struct SourceFile {
  std::u16string name;  // "/" between folders; a folder entry ends in "/"
  std::string stored;   // the name as stored: 8-bit text in the ANSI code page
  fs::path path;
  std::uint64_t size = 0;
  DosDateTime time;
  bool folder = false;
  bool readOnly = false;
  bool executable = false;
  std::shared_ptr<const std::vector<std::uint8_t>> replacement;  // stored instead of the file
};

// A file's modification time as local MS-DOS time, kept within what DOS can hold.
DosDateTime FileTime(const fs::path& path) {
  std::error_code ec;
  const auto stamp = fs::last_write_time(path, ec);
  if (ec) return DosDateTime{0x21, 0};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::file_clock::to_sys(stamp).time_since_epoch())
                           .count();
  const std::time_t t = static_cast<std::time_t>(seconds);
  const std::tm* local = std::localtime(&t);
  if (local == nullptr || local->tm_year < 80) return DosDateTime{0x21, 0};  // 1980-01-01
  if (local->tm_year > 207) return DosDateTime{0xFF9F, 0xBF7D};              // 2107-12-31 23:59:58
  return DosDateTime{static_cast<std::uint16_t>(((local->tm_year - 80) << 9) | ((local->tm_mon + 1) << 5) |
                                                local->tm_mday),
                     static_cast<std::uint16_t>((local->tm_hour << 11) | (local->tm_min << 5) |
                                                (std::min(local->tm_sec, 59) / 2))};
}

class Reporter {
 public:
  Reporter(std::ostream& err, std::string file) : err_(err), file_(std::move(file)) {}
  void Problem(const std::string& text) {
    err_ << "norvale-pack: " << file_ << ": " << text << "\n";
    ++problems_;
  }
  void Warning(const std::string& text) { err_ << "norvale-pack: " << file_ << ": warning: " << text << "\n"; }
  [[nodiscard]] int problems() const { return problems_; }

 private:
  std::ostream& err_;
  std::string file_;
  int problems_ = 0;
};

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

// Every file of folder, sorted by stored name; problems with names are reported.
std::vector<SourceFile> CollectFiles(const fs::path& folder, const std::vector<fs::path>& skip, Reporter& folderReport) {
  std::vector<SourceFile> files;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
  if (ec) {
    folderReport.Problem("cannot read the folder: " + ec.message());
    return files;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) {
      folderReport.Problem("cannot read the folder: " + ec.message());
      break;
    }
    const fs::directory_entry& entry = *it;
    const fs::path relative = entry.path().lexically_relative(folder);
    SourceFile file;
    file.name = relative.generic_u16string();
    file.path = entry.path();
    const std::string shown = Utf8(file.name);
    std::error_code sec;
    const fs::file_status status = entry.status(sec);
    if (entry.is_symlink(sec) && fs::is_directory(status)) {
      folderReport.Problem("\"" + shown + "\" is a link to a folder, which is not followed");
      continue;
    }
    if (std::any_of(skip.begin(), skip.end(), [&](const fs::path& p) { return SameFile(entry.path(), p); })) {
      folderReport.Warning("\"" + shown + "\" is the package being written: left out");
      continue;
    }
    if (fs::is_directory(status)) {
      if (!fs::is_empty(entry.path(), sec)) continue;  // its files stand for it
      file.folder = true;
      file.name += u'/';
    } else if (fs::is_regular_file(status)) {
      file.size = entry.file_size(sec);
      if (sec) {
        folderReport.Problem("\"" + shown + "\": " + sec.message());
        continue;
      }
    } else {
      folderReport.Problem("\"" + shown + "\" is not a regular file or folder");
      continue;
    }
    const fs::perms perms = status.permissions();
    file.readOnly = (perms & fs::perms::owner_write) == fs::perms::none;
    file.executable = !file.folder && (perms & fs::perms::owner_exec) != fs::perms::none;
    file.time = FileTime(entry.path());
    file.stored = platform::ToAnsi(file.name);
    files.push_back(std::move(file));
  }
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.stored < b.stored; });
  return files;
}

void CheckNames(const std::vector<SourceFile>& files, Reporter& report) {
  if (files.size() > kMaxEntries)
    report.Problem(std::to_string(files.size()) + " files: a package holds at most " + std::to_string(kMaxEntries));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const SourceFile& f = files[i];
    const std::string shown = Utf8(f.name);
    if (const std::string why = EntryNameProblem(f.name); !why.empty()) report.Problem("\"" + shown + "\": " + why);
    else if (f.name.size() > kLongEntryName)
      report.Warning("\"" + shown + "\": a name of " + std::to_string(f.name.size()) +
                     " characters may not fit below the temporary folder on Windows");
    if (platform::FromAnsi(f.stored) != f.name)
      report.Problem("\"" + shown + "\": the name cannot be written in the system's code page");
    else if (std::any_of(f.stored.begin(), f.stored.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      report.Warning("\"" + shown + "\": a name beyond ASCII is read in the ANSI code page of the machine that runs "
                     "the package");
    if (f.size > 0xFFFFFFFFu) report.Problem("\"" + shown + "\": larger than 4 GiB, which a package cannot hold");
  }
  std::vector<std::pair<std::u16string, std::size_t>> sorted;
  for (std::size_t i = 0; i < files.size(); ++i) sorted.emplace_back(files[i].name, i);
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    const int c = platform::CompareNoCase(a.first, b.first);
    return c != 0 ? c < 0 : a.first < b.first;
  });
  for (std::size_t i = 1; i < sorted.size(); ++i)
    if (platform::EqualsNoCase(sorted[i - 1].first, sorted[i].first))
      report.Problem("\"" + Utf8(sorted[i - 1].first) + "\" and \"" + Utf8(sorted[i].first) +
                     "\" differ only in letter case: Windows holds one of them");
}

bool ReadFile(const fs::path& path, std::vector<std::uint8_t>* bytes) { return ReadWholeFile(path, bytes); }

// One piece of one entry on its way through the workers.
struct Piece {
  std::size_t file = 0;
  bool first = false;
  bool last = false;
  std::vector<std::uint8_t> input;
  std::vector<std::uint8_t> dictionary;
  std::vector<std::uint8_t> output;
  std::uint32_t crc = 0;
  bool ok = true;
  std::future<void> done;
};

// An entry whose first piece does not shrink under deflate (compressed or random data) is
// stored whole. The first piece's worker raises this flag so that the workers of the later
// pieces skip deflating them; a later piece that was deflated before the flag went up is
// simply not used. The decision depends on the data alone, never on the timing.
struct StoreFlags {
  explicit StoreFlags(std::size_t count) : flags(new std::atomic<bool>[count]()) {}
  std::unique_ptr<std::atomic<bool>[]> flags;
};

bool DoesNotShrink(const Piece& piece) { return piece.output.size() >= piece.input.size(); }

class Writer {
 public:
  Writer(ZipWriter& zip, const std::vector<SourceFile>& files, const BuildOptions& options, bool windowsStub,
         Reporter& report)
      : zip_(zip), files_(files), options_(options), windowsStub_(windowsStub), report_(report) {}

  // Compresses and writes every file; false after the first failure (reported).
  bool Run(std::ostream& err, const std::string& outName);

 private:
  bool Submit(std::unique_ptr<Piece> piece);
  bool Drain(Piece& piece);
  bool StoreInstead(const SourceFile& file);
  ZipEntryOptions EntryOptions(const SourceFile& file) const;

  ZipWriter& zip_;
  const std::vector<SourceFile>& files_;
  const BuildOptions& options_;
  bool windowsStub_;
  Reporter& report_;
  std::unique_ptr<WorkerPool> pool_;
  StoreFlags storeFlags_{files_.size()};
  std::deque<std::unique_ptr<Piece>> pending_;
  bool storing_ = false;  // the open entry's data is written as it is
  std::uint32_t crc_ = 0;
  std::uint64_t size_ = 0, compressed_ = 0;
  std::uint64_t bytesDone_ = 0;
  std::size_t filesDone_ = 0;
};

ZipEntryOptions Writer::EntryOptions(const SourceFile& file) const {
  ZipEntryOptions o;
  o.name = file.stored;
  const DosDateTime time = options_.date.value_or(file.time);
  o.dosDate = time.date;
  o.dosTime = time.time;
  // Windows attributes in the low byte; a package for another system also carries the
  // POSIX mode in the high word, which its setup program applies.
  o.externalAttributes = (file.folder ? 0x10u : 0x20u) | (file.readOnly ? 0x01u : 0u);
  o.versionMadeBy = 20;
  if (!windowsStub_) {
    const std::uint32_t mode = file.folder ? 040755u : (file.executable ? 0100755u : 0100644u);
    o.externalAttributes |= mode << 16;
    o.versionMadeBy = (3 << 8) | 20;
  }
  return o;
}

bool Writer::Submit(std::unique_ptr<Piece> piece) {
  Piece* p = piece.get();
  const int level = options_.level;
  std::atomic<bool>* store = &storeFlags_.flags[p->file];
  p->done = pool_->Run([p, level, store] {
    p->crc = static_cast<std::uint32_t>(crc32(0, p->input.data(), static_cast<uInt>(p->input.size())));
    if (level == 0 || (!p->first && store->load(std::memory_order_relaxed))) return;
    p->ok = DeflateChunk(p->dictionary, p->input, level, p->last, &p->output);
    if (p->ok && p->first && DoesNotShrink(*p)) store->store(true, std::memory_order_relaxed);
  });
  pending_.push_back(std::move(piece));
  // Pieces in flight are bounded: a few per thread keep every core busy.
  while (pending_.size() > 2 * static_cast<std::size_t>(pool_->threads())) {
    std::unique_ptr<Piece> front = std::move(pending_.front());
    pending_.pop_front();
    if (!Drain(*front)) return false;
  }
  return true;
}

bool Writer::Drain(Piece& piece) {
  piece.done.get();
  const SourceFile& file = files_[piece.file];
  if (!piece.ok) {
    report_.Problem("\"" + Utf8(file.name) + "\": compression failed");
    return false;
  }
  if (piece.first) {
    if (!zip_.BeginEntry(EntryOptions(file))) return false;
    crc_ = 0;
    size_ = compressed_ = 0;
    storing_ = options_.level == 0 || DoesNotShrink(piece);
  }
  crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, piece.crc, static_cast<z_off_t>(piece.input.size())));
  size_ += piece.input.size();
  const std::vector<std::uint8_t>& data = storing_ ? piece.input : piece.output;
  compressed_ += data.size();
  if (!zip_.WriteEntryData(data.data(), data.size())) return false;
  if (!piece.last) return true;
  ++filesDone_;
  if (storing_) return zip_.EndEntry(kStored, crc_, size_);
  // Deflate shrank the first piece but not the whole entry: stored after all.
  if (compressed_ >= size_) {
    if (!zip_.RestartEntryData() || !StoreInstead(file)) return false;
    return zip_.EndEntry(kStored, crc_, size_);
  }
  return zip_.EndEntry(kDeflated, crc_, size_);
}

// Writes the entry's data as it is, read again from its source, which must not have changed.
bool Writer::StoreInstead(const SourceFile& file) {
  if (file.folder) return true;
  std::vector<std::uint8_t> bytes;
  if (file.replacement) {
    bytes = *file.replacement;
  } else if (!ReadFile(file.path, &bytes)) {
    report_.Problem("\"" + Utf8(file.name) + "\": cannot be read");
    return false;
  }
  if (bytes.size() != size_ || crc32(0, bytes.data(), static_cast<uInt>(bytes.size())) != crc_) {
    report_.Problem("\"" + Utf8(file.name) + "\": changed while it was packed");
    return false;
  }
  return zip_.WriteEntryData(bytes.data(), bytes.size());
}

bool Writer::Run(std::ostream& err, const std::string& outName) {
  const unsigned jobs = options_.jobs ? options_.jobs : std::max(1u, std::thread::hardware_concurrency());
  pool_ = std::make_unique<WorkerPool>(jobs);
  std::uint64_t totalBytes = 0;
  for (const SourceFile& f : files_) totalBytes += f.size;
  // A line on err every progressInterval, between pieces, so that one big file reports too.
  auto nextReport = std::chrono::steady_clock::now() + options_.progressInterval;
  const auto progress = [&](std::size_t index) {
    if (!options_.progress || std::chrono::steady_clock::now() < nextReport) return;
    nextReport = std::chrono::steady_clock::now() + options_.progressInterval;
    err << "norvale-pack: " << outName << ": " << (totalBytes ? bytesDone_ * 100 / totalBytes : 100) << "% ("
        << index + 1 << " of " << files_.size() << " files, " << bytesDone_ / (1 << 20) << " of "
        << totalBytes / (1 << 20) << " MiB)" << std::endl;
  };
  bool ok = true;

  for (std::size_t index = 0; index < files_.size() && ok; ++index) {
    const SourceFile& file = files_[index];
    std::ifstream in;
    if (!file.folder && !file.replacement) {
      in.open(file.path, std::ios::binary);
      if (!in) {
        report_.Problem("\"" + Utf8(file.name) + "\": cannot be opened");
        ok = false;
        break;
      }
    }
    const std::uint64_t size = file.replacement ? file.replacement->size() : file.size;
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> previous;
    do {
      auto piece = std::make_unique<Piece>();
      piece->file = index;
      piece->first = offset == 0;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kDeflateChunk, size - offset));
      if (file.replacement) {
        piece->input.assign(file.replacement->begin() + static_cast<std::ptrdiff_t>(offset),
                            file.replacement->begin() + static_cast<std::ptrdiff_t>(offset + n));
      } else if (n > 0) {
        piece->input.resize(n);
        in.read(reinterpret_cast<char*>(piece->input.data()), static_cast<std::streamsize>(n));
        if (static_cast<std::size_t>(in.gcount()) != n) {
          report_.Problem("\"" + Utf8(file.name) + "\": changed while it was packed (shorter than before)");
          ok = false;
          break;
        }
      }
      offset += n;
      piece->last = offset >= size;
      if (piece->last && in.is_open() && in.peek() != std::ifstream::traits_type::eof()) {
        report_.Problem("\"" + Utf8(file.name) + "\": changed while it was packed (longer than before)");
        ok = false;
        break;
      }
      if (!piece->first) piece->dictionary = std::move(previous);
      const std::size_t keep = std::min(piece->input.size(), kDeflateWindow);
      previous.assign(piece->input.end() - static_cast<std::ptrdiff_t>(keep), piece->input.end());
      bytesDone_ += n;
      ok = Submit(std::move(piece));
      progress(index);
    } while (ok && offset < size);
  }
  while (!pending_.empty()) {
    std::unique_ptr<Piece> front = std::move(pending_.front());
    pending_.pop_front();
    if (ok) ok = Drain(*front);
    else front->done.wait();  // the workers still hold it
  }
  if (ok && !zip_.error().empty()) ok = false;
  if (!zip_.error().empty()) report_.Problem(zip_.error());
  return ok;
}

// Removes the partial output unless it was kept.
struct RemoveUnlessKept {
  fs::path path;
  bool keep = false;
  ~RemoveUnlessKept() {
    std::error_code ec;
    if (!keep) fs::remove(path, ec);
  }
};

}  // namespace

int BuildPackage(const BuildOptions& options, std::ostream& out, std::ostream& err) {
  const std::string outName = DisplayPath(options.out);
  Reporter report(err, outName);
  Reporter folderReport(err, DisplayPath(options.folder));

  std::vector<std::uint8_t> stub;
  if (!ReadWholeFile(options.stub, &stub)) {
    err << "norvale-pack: " << DisplayPath(options.stub) << ": cannot read the setup program\n";
    return kExitFileError;
  }
  if (stub.empty()) {
    err << "norvale-pack: " << DisplayPath(options.stub) << ": the setup program is empty\n";
    return kExitFileError;
  }
  std::error_code ec;
  if (!fs::is_directory(options.folder, ec)) {
    err << "norvale-pack: " << DisplayPath(options.folder) << ": no such folder\n";
    return kExitFileError;
  }
  const bool windowsStub = stub.size() >= 2 && stub[0] == 'M' && stub[1] == 'Z';

  fs::path partial = options.out;
  partial += ".partial";
  std::vector<SourceFile> files = CollectFiles(options.folder, {options.out, partial}, folderReport);
  CheckNames(files, folderReport);
  if (folderReport.problems() > 0) return kExitProblems;

  // What the setup program will read from the package: its definition, its package data
  // file and the configuration file they name. A small archive of the XML files, written
  // where the package goes, is loaded by the program's own code.
  RemoveUnlessKept cleanup{partial};
  const std::u16string baseName = package::BaseName(options.out.u16string());
  package::PackageDefinition definition;
  {
    FileSink sink;
    ZipWriter probe(sink);
    bool written = sink.Open(partial);
    for (const SourceFile& f : files) {
      const bool xmlFile = f.name.size() > 4 && platform::EqualsNoCase(f.name.substr(f.name.size() - 4), u".xml");
      if (!written || f.folder || !xmlFile) continue;
      ZipEntryOptions o;
      o.name = f.stored;
      o.method = kStored;
      written = probe.AddFile(o, f.path);
    }
    written = written && probe.Finish() && sink.Close();
    if (!written) {
      err << "norvale-pack: " << DisplayPath(partial) << ": cannot be written\n";
      return kExitFileError;
    }
    archive::PackageArchive probeArchive;
    // A configuration file among the XML files is here as it stands in the folder, not
    // yet encrypted: a definition that parsed counts as loaded.
    const auto load = [&](std::u16string_view name) {
      return definition.Load(partial.u16string(), name, u"en") || definition.definition().IsParsed();
    };
    bool loaded = probeArchive.Open(partial.u16string()) == archive::ARC_OK && load(baseName + u".xml");
    std::u16string found;
    if (!loaded && package::FindPackageDefinition(probeArchive, &found)) loaded = load(found);
    if (!loaded) {
      report.Problem("no package definition in " + DisplayPath(options.folder) + ": neither \"" +
                     Utf8(baseName) + ".xml\" (named after the package) nor an .xml file whose root is "
                     "<nvl_package version=\"2.0.0.0\"> loads");
      return kExitProblems;
    }
  }

  // The installation program must be executable wherever the package is unpacked.
  if (const char16_t* command = definition.GetInstallCommand()) {
    const std::u16string entry = ResolveCommandEntry(command, [&files](std::u16string_view name) {
      std::u16string wanted(name);
      std::replace(wanted.begin(), wanted.end(), u'\\', u'/');
      return std::any_of(files.begin(), files.end(),
                         [&](const SourceFile& f) { return platform::EqualsNoCase(f.name, wanted); });
    });
    for (SourceFile& f : files)
      if (!entry.empty() && platform::EqualsNoCase(f.name, entry)) f.executable = true;
  }

  // The configuration file marked encrypt="1" is taken plain and stored encrypted, with the
  // key the program derives from the definition's <filename>.
  const package::ConfigFileInfo& config = definition.configInfo();
  if (config.encrypted && !config.fileName.empty()) {
    auto target = std::find_if(files.begin(), files.end(), [&](const SourceFile& f) {
      return !f.folder && platform::EqualsNoCase(f.name, config.fileName);
    });
    if (target != files.end()) {
      const char16_t* key = definition.GetPackageFileName();
      if (key == nullptr) {
        report.Problem("nv_data.xml marks \"" + Utf8(config.fileName) +
                       "\" encrypted, but the definition has no <filename> to make the key from");
        return kExitProblems;
      }
      std::vector<std::uint8_t> plain;
      if (!ReadFile(target->path, &plain)) {
        folderReport.Problem("\"" + Utf8(target->name) + "\": cannot be read");
        return kExitFileError;
      }
      package::DesCrypt des;
      des.SetKey(package::PrepareDesKey(platform::ToAnsi(key)));
      const std::string hex = des.EncryptHex(plain);
      // Decryption keeps the padding, so the installation program sees it.
      if (const std::size_t pad = (package::kDesBlockSize - plain.size() % package::kDesBlockSize) %
                                  package::kDesBlockSize;
          pad > 0)
        folderReport.Warning("\"" + Utf8(target->name) + "\": encrypted in blocks of 8 bytes, it reaches the "
                             "installation program with " + std::to_string(pad) + " blank" + (pad > 1 ? "s" : "") +
                             " added at its end");
      target->replacement = std::make_shared<std::vector<std::uint8_t>>(hex.begin(), hex.end());
      target->size = hex.size();
    }
  }

  // The package itself.
  {
    FileSink sink;
    if (!sink.Open(partial) || !sink.Write(stub.data(), stub.size())) {
      err << "norvale-pack: " << DisplayPath(partial) << ": cannot be written\n";
      return kExitFileError;
    }
    ZipWriter zip(sink);
    Writer writer(zip, files, options, windowsStub, report);
    if (!writer.Run(err, outName)) return kExitFileError;
    if (!zip.Finish()) {
      report.Problem(zip.error());
      return kExitFileError;
    }
    if (!sink.Close()) {
      err << "norvale-pack: " << DisplayPath(partial) << ": cannot be written\n";
      return kExitFileError;
    }
  }

  // Every check the setup program will make, on the bytes written.
  const PackageCheck check = CheckPackage(partial, baseName, options.jobs);
  for (const std::string& warning : check.warnings) report.Warning(warning);
  for (const std::string& problem : check.problems) report.Problem(problem);
  if (!check.problems.empty()) return kExitProblems;

  fs::remove(options.out, ec);
  fs::rename(partial, options.out, ec);
  if (ec) {
    err << "norvale-pack: " << outName << ": cannot be written: " << ec.message() << "\n";
    return kExitFileError;
  }
  cleanup.keep = true;
  // The package runs like the setup program it was made from.
  const fs::perms perms = fs::status(options.stub, ec).permissions();
  if (!ec) fs::permissions(options.out, perms | fs::perms::owner_write, ec);
  out << outName << ": " << files.size() << " entries, " << fs::file_size(options.out, ec) << " bytes\n";
  return kExitOk;
}

}  // namespace nv::pack
