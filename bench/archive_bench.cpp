// Extraction benchmark: builds a deterministic corpus (source-like text, random data and
// 2,000 small files), packs it with the ZIP writer, then extracts it with ExtractAll, with
// bsdtar and with unzip, several rounds each, every run in its own process so that its wall
// time and peak resident memory can be measured. Prints medians; the last line is the
// summary.
//
//   extract [--size-mb N] [--rounds R] [--dir D] [--keep]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/package_archive.h"
#include "bench/corpus.h"
#include "tools/pack/zip_writer.h"

namespace fs = std::filesystem;

namespace {

struct Corpus {
  std::uint64_t bytes = 0;
  std::uint32_t files = 0;
};

// Adds every corpus entry through the ZIP writer into the file sink and returns false on the first
// failure. Only file entries are added to corpus, so its totals can be compared with what Tree
// later counts in an extracted folder.
bool Pack(const fs::path& zip, std::uint64_t targetBytes, Corpus* corpus) {
  nv::pack::FileSink sink;
  if (!sink.Open(zip)) return false;
  nv::pack::ZipWriter writer(sink);
  // Prints the writer's error and returns false; MakeCorpus passes that false back and stops
  // producing entries.
  auto add = [&](const std::string& name, std::string_view data, std::uint16_t method) {
    nv::pack::ZipEntryOptions options;
    options.name = name;
    options.method = method;
    if (!writer.Add(options, data)) {
      std::fprintf(stderr, "pack: %s\n", writer.error().c_str());
      return false;
    }
    return true;
  };
  // Text is deflated; random data is stored, as a packer stores what does not compress.
  const bool made = nv::bench::MakeCorpus(
      targetBytes, [&](const std::string& folder) { return add(folder, {}, nv::pack::kStored); },
      [&](const nv::bench::CorpusFile& file) {
        // Folder entries are added as empty stored entries named with a trailing "/" and are not
        // counted here, just as Tree counts only regular files.
        corpus->bytes += file.data.size();
        ++corpus->files;
        return add(file.name, file.data, file.compressible ? nv::pack::kDeflated : nv::pack::kStored);
      });
  if (!made) return false;
  // Finish has to follow the last Add. Closing the sink is the last step, and its result is
  // returned so a failed final write also fails the pack.
  if (!writer.Finish()) {
    std::fprintf(stderr, "pack: %s\n", writer.error().c_str());
    return false;
  }
  return sink.Close();
}

// Walks the tree recursively and sums the sizes and count of regular files only, so directories
// never add to either figure.
Corpus Tree(const fs::path& root) {
  Corpus c;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) {
      c.bytes += e.file_size();
      ++c.files;
    }
  return c;
}

// Runs in a child process started through "--run-ours". It exits with 2 when the package cannot be
// opened, 3 when extraction fails and 0 on success; Measure treats any non-zero exit as a failed
// run.
int ExtractOurs(const char* zip, const char* dest) {
  nv::archive::PackageArchive archive;
  const int opened = archive.Open(fs::path(zip).u16string());
  if (opened != nv::archive::ARC_OK) return 2;
  return archive.ExtractAll(fs::path(dest).u16string(), nullptr, nullptr) == nv::archive::ARC_OK ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  // The benchmark starts itself again with exactly these four arguments so our extractor gets its
  // own process and is timed and measured like the external tools. This is checked before option
  // parsing, which would reject the flag.
  if (argc == 4 && std::strcmp(argv[1], "--run-ours") == 0) return ExtractOurs(argv[2], argv[3]);

  std::uint64_t sizeMiB = 250;
  int rounds = 5;
  fs::path dir = fs::temp_directory_path() / "nv_bench_extract";
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A value strtoull cannot read becomes 0. With size 0 only the small files are produced.
    // Rounds are kept at 1 or more so every present tool has figures for Median and max_element.
    if (a == "--size-mb" && i + 1 < argc) sizeMiB = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (a == "--keep") keep = true;
    else {
      std::fprintf(stderr, "usage: extract [--size-mb N] [--rounds R] [--dir D] [--keep]\n");
      return 2;
    }
  }
  dir = fs::absolute(dir);
  fs::create_directories(dir);
  const fs::path zip = dir / "package.zip";
  const fs::path out = dir / "out";
  // Resolves this program's own executable on Linux. It becomes argv[0] of the "ours" run, and
  // because it contains a slash execvp runs it without a PATH search.
  const std::string self = fs::canonical("/proc/self/exe").string();

  Corpus corpus;
  const auto packStart = std::chrono::steady_clock::now();
  // Converts MiB to bytes, for example 250 << 20 = 262,144,000.
  if (!Pack(zip, sizeMiB << 20, &corpus)) {
    std::fprintf(stderr, "packing failed\n");
    return 1;
  }
  std::printf("corpus: %u files, %.1f MiB; package %.1f MiB, packed in %.1f s\n", corpus.files,
              static_cast<double>(corpus.bytes) / (1 << 20), static_cast<double>(fs::file_size(zip)) / (1 << 20),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - packStart).count());

  // One program under test: the command Measure runs, whether it was found, and its figures from
  // each round.
  struct Tool {
    const char* name;
    std::vector<std::string> argv;
    bool present;
    std::vector<double> seconds, cpu, peaks;
  };
  // All three tools extract into the same out folder, which is emptied before every run.
  std::vector<Tool> tools{
      {"ours", {self, "--run-ours", zip.string(), out.string()}, true, {}, {}, {}},
      {"bsdtar", {"bsdtar", "-xf", zip.string(), "-C", out.string()}, nv::bench::HaveTool("bsdtar"), {}, {}, {}},
      {"unzip", {"unzip", "-q", zip.string(), "-d", out.string()}, nv::bench::HaveTool("unzip"), {}, {}, {}},
  };
  // Each round runs every present tool once, in the order listed.
  for (int round = 1; round <= rounds; ++round) {
    for (Tool& tool : tools) {
      if (!tool.present) continue;
      fs::remove_all(out);
      fs::create_directories(out);
      const nv::bench::Run run = nv::bench::Measure(tool.argv);
      if (!run.ok) {
        std::fprintf(stderr, "%s failed in round %d\n", tool.name, round);
        return 1;
      }
      // An extraction counts only if it reproduces exactly the corpus file count and byte total
      // recorded while packing.
      const Corpus got = Tree(out);
      if (got.bytes != corpus.bytes || got.files != corpus.files) {
        std::fprintf(stderr, "%s extracted %u files, %llu bytes; expected %u, %llu\n", tool.name, got.files,
                     static_cast<unsigned long long>(got.bytes), corpus.files,
                     static_cast<unsigned long long>(corpus.bytes));
        return 1;
      }
      tool.seconds.push_back(run.seconds);
      tool.cpu.push_back(run.cpuSeconds);
      tool.peaks.push_back(run.peakMiB);
      std::printf("round %d %-6s %.3f s  (cpu %.3f s)  peak %.1f MiB\n", round, tool.name, run.seconds,
                  run.cpuSeconds, run.peakMiB);
    }
  }
  fs::remove_all(out);
  if (!keep) fs::remove(zip);

  // The "ours" entry is always present and has at least one round, so its median is defined.
  // Absent tools report 0.
  const double ours = nv::bench::Median(tools[0].seconds);
  const double bsdtar = tools[1].present ? nv::bench::Median(tools[1].seconds) : 0;
  const double unzip = tools[2].present ? nv::bench::Median(tools[2].seconds) : 0;
  // The reported peak is the highest of all rounds, not a median.
  const double peak = *std::max_element(tools[0].peaks.begin(), tools[0].peaks.end());
  for (const Tool& tool : tools)
    if (tool.present)
      std::printf("median %-6s %.3f s wall, %.3f s cpu\n", tool.name, nv::bench::Median(tool.seconds), nv::bench::Median(tool.cpu));
  if (!tools[1].present) std::printf("bsdtar not found: ratio not available\n");
  // The ratio is 0 when bsdtar is absent. For example, ours 1.2 s against bsdtar 1.5 s prints
  // 0.80.
  std::printf("extract ratio vs bsdtar: %.2f (ours %.3f s, bsdtar %.3f s, unzip %.3f s, peak %.1f MiB)\n",
              bsdtar > 0 ? ours / bsdtar : 0.0, ours, bsdtar, unzip, peak);
  return 0;
}
