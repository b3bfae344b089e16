// The benchmark corpus and the measurement of one program run, shared by the extraction and
// packing benchmarks so that both work on the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace nv::bench {

// One file of the corpus: its name ("/" between folders), its bytes, and whether it is
// text that compresses (false for random data).
struct CorpusFile {
  const std::string& name;
  const std::string& data;
  bool compressible;
};

// Produces the deterministic corpus of about targetBytes: 2,000 small source-like files in
// 40 folders (about 16 MB), then half of the rest as source-like text in files of 2 to
// 8 MiB and half as random data in files of 4 to 16 MiB. folder is called once for each
// of the 40 folders ("small/fN/") before their files. Stops early when a callback returns
// false; returns whether every call returned true.
bool MakeCorpus(std::uint64_t targetBytes, const std::function<bool(const std::string& folder)>& folder,
                const std::function<bool(const CorpusFile& file)>& file);

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;  // user + system
  double peakMiB = 0;     // peak resident memory
  bool ok = false;        // exited with 0
};

// Runs argv (argv[0] looked up in PATH) in its own process, in workingFolder when given.
Run Measure(const std::vector<std::string>& argv, const std::filesystem::path& workingFolder = {});

double Median(std::vector<double> values);
bool HaveTool(const char* name);

}  // namespace nv::bench
