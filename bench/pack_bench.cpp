// Packing benchmark: writes the extraction benchmark's corpus as files, then packs it with
// norvale-pack build (on every core, and with one thread for comparison), with zip -6 and
// with bsdtar's ZIP writer, several rounds each, every run in its own process. Prints
// medians; the last line is the summary against zip -6.
//
//   pack [--size-mb N] [--rounds R] [--dir D] [--packer PATH] [--keep]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/corpus.h"

namespace fs = std::filesystem;

namespace {

// Package definition written as bench.xml next to the corpus. It names the output file and gives
// setup.sh as the install command.
constexpr char kDefinition[] =
    "<?xml version=\"1.0\"?>\n<nvl_package version=\"2.0.0.0\"><filename>bench.exe</filename>"
    "<name><name_xlate lang=\"en\">Benchmark corpus</name_xlate></name><version value=\"1.0\"/>"
    "<installation><install><command>setup.sh</command></install></installation></nvl_package>\n";

// Truncates any existing file. A stream that failed to open, write or flush makes this return
// false.
bool WriteFile(const fs::path& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out.flush());
}

// The corpus as files below folder, with a package definition and an installation program
// so that norvale-pack accepts it. Returns the number of bytes written, 0 on failure.
std::uint64_t WriteCorpus(const fs::path& folder, std::uint64_t targetBytes) {
  // Removing the folder first keeps files from an earlier run out of the corpus. Errors here are
  // ignored.
  std::uint64_t bytes = 0;
  std::error_code ec;
  fs::remove_all(folder, ec);
  const bool made = nv::bench::MakeCorpus(
      targetBytes, [&](const std::string& name) { return fs::create_directories(folder / name, ec) && !ec; },
      [&](const nv::bench::CorpusFile& file) {
        // Creates parent folders for the src/ and data/ files. The small folders already exist
        // from the folder callback.
        const fs::path path = folder / file.name;
        fs::create_directories(path.parent_path(), ec);
        bytes += file.data.size();
        return WriteFile(path, file.data);
      });
  if (!made || !WriteFile(folder / "bench.xml", kDefinition) ||
      !WriteFile(folder / "setup.sh", "#!/bin/sh\necho installed\n"))
    return 0;
  // Makes setup.sh executable; a failure is ignored.
  fs::permissions(folder / "setup.sh", fs::perms::owner_exec, fs::perm_options::add, ec);
  return bytes;
}

// Returns 0 for a missing or unreadable file.
std::uint64_t FileSize(const fs::path& path) {
  std::error_code ec;
  const std::uint64_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

double MiB(std::uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t sizeMiB = 250;
  int rounds = 5;
  fs::path dir = fs::temp_directory_path() / "nv_bench_pack";
  // Build-time default, replaced by --packer.
  fs::path packer = NV_PACK_TOOL;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size-mb" && i + 1 < argc) sizeMiB = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (a == "--packer" && i + 1 < argc) packer = argv[++i];
    else if (a == "--keep") keep = true;
    else {
      std::fprintf(stderr, "usage: pack [--size-mb N] [--rounds R] [--dir D] [--packer PATH] [--keep]\n");
      return 2;
    }
  }
  dir = fs::absolute(dir);
  const fs::path corpus = dir / "corpus", out = dir / "out", stub = dir / "stub";
  fs::create_directories(out);
  // Even with size 0 the small files are written, so 0 here means a write failed.
  const std::uint64_t corpusBytes = WriteCorpus(corpus, sizeMiB << 20);
  if (corpusBytes == 0) {
    std::fprintf(stderr, "pack: cannot write the corpus below %s\n", corpus.c_str());
    return 1;
  }
  // A stand-in for the setup program: what matters is that the archive follows some bytes.
  std::string stubBytes(64 * 1024, '\0');
  // Fills 64 KiB with a fixed pattern. The length of this prefix is later subtracted from the
  // package sizes.
  for (std::size_t i = 0; i < stubBytes.size(); ++i) stubBytes[i] = static_cast<char>(i * 131 % 251);
  if (!WriteFile(stub, stubBytes)) return 1;
  std::printf("corpus: %.1f MiB in %s\n", MiB(corpusBytes), corpus.c_str());

  // The one-thread run writes to its own subfolder so both packages survive the round and can be
  // compared byte for byte.
  const fs::path ours = out / "bench.exe", oursOne = out / "one" / "bench.exe", zip = out / "zip.zip",
                 bsdtar = out / "bsdtar.zip";
  fs::create_directories(oursOne.parent_path());
  struct Tool {
    const char* name;
    std::vector<std::string> argv;
    fs::path output;
    // Subtracted from the output's file size to get the size of the archive alone.
    std::uint64_t subtract;  // bytes in front of the archive
    bool present;
    std::vector<double> seconds, cpu, peaks;
  };
  // Arguments shared by both runs of ours, so the two commands differ only in --jobs and --out.
  const std::vector<std::string> build{packer.string(), "build", "--quiet", "--date", "2024-06-01",
                                       "--stub", stub.string()};
  // Returns a copy of v with more appended.
  auto with = [](std::vector<std::string> v, std::initializer_list<std::string> more) {
    v.insert(v.end(), more);
    return v;
  };
  // zip archives "." and bsdtar reads "." after -C; Measure runs every tool inside the corpus
  // folder.
  std::vector<Tool> tools{
      {"ours", with(build, {"--out", ours.string(), corpus.string()}), ours, stubBytes.size(), true, {}, {}, {}},
      {"ours-1", with(build, {"--jobs", "1", "--out", oursOne.string(), corpus.string()}), oursOne, stubBytes.size(),
       true, {}, {}, {}},
      {"zip", {"zip", "-6", "-r", "-q", zip.string(), "."}, zip, 0, nv::bench::HaveTool("zip"), {}, {}, {}},
      {"bsdtar", {"bsdtar", "--format", "zip", "-cf", bsdtar.string(), "-C", corpus.string(), "."}, bsdtar, 0,
       nv::bench::HaveTool("bsdtar"), {}, {}, {}},
  };
  // Checked before any round runs, so a missing packer fails at once.
  if (!fs::exists(packer)) {
    std::fprintf(stderr, "pack: no packer at %s (--packer PATH)\n", packer.c_str());
    return 1;
  }
  for (int round = 1; round <= rounds; ++round) {
    for (Tool& tool : tools) {
      if (!tool.present) continue;
      std::error_code ec;
      fs::remove(tool.output, ec);  // zip would add to an existing archive
      // Runs in the corpus folder so relative paths in the commands resolve against the corpus.
      const nv::bench::Run run = nv::bench::Measure(tool.argv, corpus);
      if (!run.ok) {
        std::fprintf(stderr, "%s failed in round %d\n", tool.name, round);
        return 1;
      }
      tool.seconds.push_back(run.seconds);
      tool.cpu.push_back(run.cpuSeconds);
      tool.peaks.push_back(run.peakMiB);
      std::printf("round %d %-6s %.3f s  (cpu %.3f s)  peak %.1f MiB  size %.2f MiB\n", round, tool.name,
                  run.seconds, run.cpuSeconds, run.peakMiB, MiB(FileSize(tool.output) - tool.subtract));
      // Flushing makes each round's line show at once, even when output is piped.
      std::fflush(stdout);
    }
  }

  // The package must be one the setup program accepts, and the same whatever the threads.
  const nv::bench::Run verify = nv::bench::Measure({packer.string(), "verify", ours.string()});
  // Checks the parallel package from the last round.
  if (!verify.ok) {
    std::fprintf(stderr, "pack: norvale-pack verify refused %s\n", ours.c_str());
    return 1;
  }
  // Compares the last round's two packages as byte streams. std::equal over two full ranges also
  // fails when their lengths differ.
  std::ifstream a(ours, std::ios::binary), b(oursOne, std::ios::binary);
  if (!std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {})) {
    std::fprintf(stderr, "pack: the one-thread package differs from the parallel one\n");
    return 1;
  }

  // sizes follows the order of tools, with 0 for a tool that was not found.
  std::vector<std::uint64_t> sizes;
  for (const Tool& tool : tools) {
    sizes.push_back(tool.present ? FileSize(tool.output) - tool.subtract : 0);
    if (tool.present)
      std::printf("median %-6s %.3f s wall, %.3f s cpu, peak %.1f MiB, archive %.2f MiB\n", tool.name,
                  nv::bench::Median(tool.seconds), nv::bench::Median(tool.cpu),
                  *std::max_element(tool.peaks.begin(), tool.peaks.end()), MiB(sizes.back()));
  }
  // Deletes the whole benchmark folder, corpus included, after every size has been read.
  if (!keep) fs::remove_all(dir);

  const double oursSeconds = nv::bench::Median(tools[0].seconds);
  const double zipSeconds = tools[2].present ? nv::bench::Median(tools[2].seconds) : 0;
  // Size difference relative to zip: for ours at 90 MiB and zip at 100 MiB it prints -10.00 %.
  if (!tools[2].present) std::printf("zip not found: ratio not available\n");
  else
    std::printf("size difference: %+.2f %% (ours vs zip -6)\n",
                100.0 * (static_cast<double>(sizes[0]) - static_cast<double>(sizes[2])) / static_cast<double>(sizes[2]));
  // The ratio is 0 when zip is absent. This is the summary line.
  std::printf("pack ratio vs zip -6: %.2f (ours %.3f s, zip %.3f s; size ours %.2f MiB, zip %.2f MiB)\n",
              zipSeconds > 0 ? oursSeconds / zipSeconds : 0.0, oursSeconds, zipSeconds, MiB(sizes[0]), MiB(sizes[2]));
  return 0;
}
