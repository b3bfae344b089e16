// Extraction benchmark: builds a deterministic corpus (source-like text, random data and
// 2,000 small files), packs it with the ZIP writer, then extracts it with ExtractAll, with
// bsdtar and with unzip, several rounds each, every run in its own process so that its wall
// time and peak resident memory can be measured. Prints medians; the last line is the
// summary.
//
//   extract [--size-mb N] [--rounds R] [--dir D] [--keep]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/package_archive.h"
#include "tools/pack/zip_writer.h"

namespace fs = std::filesystem;

namespace {

struct Corpus {
  std::uint64_t bytes = 0;
  std::uint32_t files = 0;
};

// Text that looks like source code: identifiers, keywords, punctuation, indentation.
void SourceText(std::mt19937_64& random, std::size_t size, std::string* out) {
  static const char* const words[] = {"int",    "return", "if",     "else",  "for",    "while",  "const",
                                      "auto",   "std::",  "vector", "string", "size_t", "nullptr", "class",
                                      "struct", "void",   "static", "bool",  "true",   "false",  "template"};
  out->clear();
  out->reserve(size + 64);
  while (out->size() < size) {
    const unsigned indent = random() % 4;
    out->append(indent * 2, ' ');
    const unsigned tokens = 3 + random() % 9;
    for (unsigned t = 0; t < tokens; ++t) {
      const auto r = random();
      if (r % 3 == 0) {
        out->append(words[(r >> 8) % (sizeof words / sizeof *words)]);
      } else {
        const unsigned length = 2 + (r >> 16) % 10;
        for (unsigned i = 0; i < length; ++i) out->push_back(static_cast<char>('a' + (random() % 26)));
      }
      static const char punctuation[] = " ();,.=+-*<>{}[]";
      out->push_back(punctuation[(r >> 32) % (sizeof punctuation - 1)]);
    }
    out->push_back('\n');
  }
  out->resize(size);
}

void RandomBytes(std::mt19937_64& random, std::size_t size, std::string* out) {
  out->resize(size);
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t v = random();
    std::memcpy(out->data() + i, &v, std::min<std::size_t>(8, size - i));
  }
}

bool Pack(const fs::path& zip, std::uint64_t targetBytes, Corpus* corpus) {
  nv::pack::FileSink sink;
  if (!sink.Open(zip)) return false;
  nv::pack::ZipWriter writer(sink);
  std::mt19937_64 random(20240601);
  std::string data;
  auto add = [&](const std::string& name, std::uint16_t method) {
    nv::pack::ZipEntryOptions options;
    options.name = name;
    options.method = method;
    if (!writer.Add(options, data)) {
      std::fprintf(stderr, "pack: %s\n", writer.error().c_str());
      return false;
    }
    if (!name.empty() && name.back() != '/') {
      corpus->bytes += data.size();
      ++corpus->files;
    }
    return true;
  };

  // 2,000 small files in 40 folders (about 16 MB).
  data.clear();
  for (int folder = 0; folder < 40; ++folder)
    if (!add("small/f" + std::to_string(folder) + "/", nv::pack::kStored)) return false;
  std::uint64_t smallBytes = 0;
  for (int i = 0; i < 2000; ++i) {
    SourceText(random, 1024 + random() % 15360, &data);
    smallBytes += data.size();
    if (!add("small/f" + std::to_string(i % 40) + "/file" + std::to_string(i) + ".cpp", nv::pack::kDeflated))
      return false;
  }
  // The rest: half source-like text (deflated), half random data (stored, as a packer
  // stores what does not compress).
  const std::uint64_t rest = targetBytes > smallBytes ? targetBytes - smallBytes : 0;
  std::uint64_t text = 0, noise = 0;
  for (int i = 0; text < rest / 2; ++i) {
    SourceText(random, std::min<std::uint64_t>(rest / 2 - text, (2 + random() % 7) << 20), &data);
    text += data.size();
    if (!add("src/module" + std::to_string(i) + ".cpp", nv::pack::kDeflated)) return false;
  }
  for (int i = 0; noise < rest - rest / 2; ++i) {
    RandomBytes(random, std::min<std::uint64_t>(rest - rest / 2 - noise, (4 + random() % 13) << 20), &data);
    noise += data.size();
    if (!add("data/blob" + std::to_string(i) + ".bin", nv::pack::kStored)) return false;
  }
  if (!writer.Finish()) {
    std::fprintf(stderr, "pack: %s\n", writer.error().c_str());
    return false;
  }
  return sink.Close();
}

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;  // user + system
  double peakMiB = 0;
  bool ok = false;
};

Run Measure(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(args[0], args.data());
    _exit(127);
  }
  Run run;
  if (pid < 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

Corpus Tree(const fs::path& root) {
  Corpus c;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) {
      c.bytes += e.file_size();
      ++c.files;
    }
  return c;
}

bool HaveTool(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

int ExtractOurs(const char* zip, const char* dest) {
  nv::archive::PackageArchive archive;
  const int opened = archive.Open(fs::path(zip).u16string());
  if (opened != nv::archive::ARC_OK) return 2;
  return archive.ExtractAll(fs::path(dest).u16string(), nullptr, nullptr) == nv::archive::ARC_OK ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--run-ours") == 0) return ExtractOurs(argv[2], argv[3]);

  std::uint64_t sizeMiB = 250;
  int rounds = 5;
  fs::path dir = fs::temp_directory_path() / "nv_bench_extract";
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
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
  const std::string self = fs::canonical("/proc/self/exe").string();

  Corpus corpus;
  const auto packStart = std::chrono::steady_clock::now();
  if (!Pack(zip, sizeMiB << 20, &corpus)) {
    std::fprintf(stderr, "packing failed\n");
    return 1;
  }
  std::printf("corpus: %u files, %.1f MiB; package %.1f MiB, packed in %.1f s\n", corpus.files,
              static_cast<double>(corpus.bytes) / (1 << 20), static_cast<double>(fs::file_size(zip)) / (1 << 20),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - packStart).count());

  struct Tool {
    const char* name;
    std::vector<std::string> argv;
    bool present;
    std::vector<double> seconds, cpu, peaks;
  };
  std::vector<Tool> tools{
      {"ours", {self, "--run-ours", zip.string(), out.string()}, true, {}, {}, {}},
      {"bsdtar", {"bsdtar", "-xf", zip.string(), "-C", out.string()}, HaveTool("bsdtar"), {}, {}, {}},
      {"unzip", {"unzip", "-q", zip.string(), "-d", out.string()}, HaveTool("unzip"), {}, {}, {}},
  };
  for (int round = 1; round <= rounds; ++round) {
    for (Tool& tool : tools) {
      if (!tool.present) continue;
      fs::remove_all(out);
      fs::create_directories(out);
      const Run run = Measure(tool.argv);
      if (!run.ok) {
        std::fprintf(stderr, "%s failed in round %d\n", tool.name, round);
        return 1;
      }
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

  const double ours = Median(tools[0].seconds);
  const double bsdtar = tools[1].present ? Median(tools[1].seconds) : 0;
  const double unzip = tools[2].present ? Median(tools[2].seconds) : 0;
  const double peak = *std::max_element(tools[0].peaks.begin(), tools[0].peaks.end());
  for (const Tool& tool : tools)
    if (tool.present)
      std::printf("median %-6s %.3f s wall, %.3f s cpu\n", tool.name, Median(tool.seconds), Median(tool.cpu));
  if (!tools[1].present) std::printf("bsdtar not found: ratio not available\n");
  std::printf("extract ratio vs bsdtar: %.2f (ours %.3f s, bsdtar %.3f s, unzip %.3f s, peak %.1f MiB)\n",
              bsdtar > 0 ? ours / bsdtar : 0.0, ours, bsdtar, unzip, peak);
  return 0;
}
