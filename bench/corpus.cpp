// The benchmark corpus and run measurement.
#include "bench/corpus.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>

namespace nv::bench {

namespace {

// Text that looks like source code: identifiers, keywords, punctuation, indentation.
void SourceText(std::mt19937_64& random, std::size_t size, std::string* out) {
  // Keywords a token can pick, indexed by bits 8 and up of the random draw modulo the table's
  // length.
  static const char* const words[] = {"int",    "return", "if",     "else",  "for",    "while",  "const",
                                      "auto",   "std::",  "vector", "string", "size_t", "nullptr", "class",
                                      "struct", "void",   "static", "bool",  "true",   "false",  "template"};
  // Whole lines are appended until the size is reached. The final resize then cuts the text to
  // exactly size, possibly in the middle of a token.
  out->clear();
  out->reserve(size + 64);
  while (out->size() < size) {
    // Zero to three levels of two-space indentation.
    const unsigned indent = random() % 4;
    out->append(indent * 2, ' ');
    // Each line holds 3 to 11 tokens.
    const unsigned tokens = 3 + random() % 9;
    for (unsigned t = 0; t < tokens; ++t) {
      const auto r = random();
      // One token in three is a keyword. The others are 2 to 11 random lowercase letters.
      // Different bit ranges of the same draw pick the kind, the keyword, the length and the
      // punctuation.
      if (r % 3 == 0) {
        out->append(words[(r >> 8) % (sizeof words / sizeof *words)]);
      } else {
        const unsigned length = 2 + (r >> 16) % 10;
        for (unsigned i = 0; i < length; ++i) out->push_back(static_cast<char>('a' + (random() % 26)));
      }
      static const char punctuation[] = " ();,.=+-*<>{}[]";
      // sizeof minus one leaves out the terminating NUL, so only the visible characters and the
      // space can be chosen.
      out->push_back(punctuation[(r >> 32) % (sizeof punctuation - 1)]);
    }
    out->push_back('\n');
  }
  out->resize(size);
}

// Each draw fills eight bytes, and the last chunk copies only what remains: size 13 takes 8 bytes,
// then 5.
void RandomBytes(std::mt19937_64& random, std::size_t size, std::string* out) {
  out->resize(size);
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t v = random();
    std::memcpy(out->data() + i, &v, std::min<std::size_t>(8, size - i));
  }
}

}  // namespace

bool MakeCorpus(std::uint64_t targetBytes, const std::function<bool(const std::string& folder)>& folder,
                const std::function<bool(const CorpusFile& file)>& file) {
  // A fixed seed yields the same byte sequence on every run, so both benchmarks get identical
  // corpora. Changing the number or order of random() calls changes the corpus.
  std::mt19937_64 random(20240601);
  std::string data, name;
  // All 40 folders are reported before any file.
  for (int f = 0; f < 40; ++f)
    if (!folder("small/f" + std::to_string(f) + "/")) return false;
  std::uint64_t smallBytes = 0;
  for (int i = 0; i < 2000; ++i) {
    // Small files are 1,024 to 16,383 bytes. File i goes to folder i % 40, which puts 50 files in
    // each folder.
    SourceText(random, 1024 + random() % 15360, &data);
    smallBytes += data.size();
    name = "small/f" + std::to_string(i % 40) + "/file" + std::to_string(i) + ".cpp";
    if (!file({name, data, true})) return false;
  }
  // When the small files already reach the target, rest is 0 and no large files follow.
  const std::uint64_t rest = targetBytes > smallBytes ? targetBytes - smallBytes : 0;
  std::uint64_t text = 0, noise = 0;
  // Each text file is capped at what remains of the half, so text ends exactly at rest / 2. For
  // example, rest of 200 MiB gives 100 MiB of text.
  for (int i = 0; text < rest / 2; ++i) {
    SourceText(random, std::min<std::uint64_t>(rest / 2 - text, (2 + random() % 7) << 20), &data);
    text += data.size();
    name = "src/module" + std::to_string(i) + ".cpp";
    if (!file({name, data, true})) return false;
  }
  // Random data gets rest - rest / 2, so an odd rest gives its extra byte to this half.
  for (int i = 0; noise < rest - rest / 2; ++i) {
    RandomBytes(random, std::min<std::uint64_t>(rest - rest / 2 - noise, (4 + random() % 13) << 20), &data);
    noise += data.size();
    name = "data/blob" + std::to_string(i) + ".bin";
    if (!file({name, data, false})) return false;
  }
  return true;
}

// The pointers in args point into the strings of argv and stay valid for the call. The timing
// starts before fork, so it includes process creation and exec.
Run Measure(const std::vector<std::string>& argv, const std::filesystem::path& workingFolder) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // A failed chdir exits with 126 and a failed exec with 127. Both are non-zero, so the parent
    // reports ok as false.
    if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(126);
    // The figures are what matters; the programs' own reports would only get in the way.
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDOUT_FILENO);
    execvp(args[0], args.data());
    _exit(127);
  }
  Run run;
  // A failed fork returns the default Run, with ok false and all figures 0.
  if (pid < 0) return run;
  int status = 0;
  rusage usage{};
  // wait4 returns the resource usage of this child only.
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Works on a copy, returns 0 for an empty vector and averages the middle two values for an even
// count: {3,1,4,2} gives 2.5.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Asks the shell's "command -v", which exits with 0 only when the name is found.
bool HaveTool(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace nv::bench
