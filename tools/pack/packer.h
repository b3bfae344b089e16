// norvale-pack: builds packages (the setup program followed by a ZIP archive of a folder)
// and inspects them with the setup program's own reading code.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nv::pack {

// Exit codes of norvale-pack.
enum ExitCode : int {
  kExitOk = 0,         // done; verify found no problem
  kExitProblems = 1,   // verify found problems; build refused the folder or the package
  kExitUsage = 2,      // the command line is wrong
  kExitFileError = 3,  // a file could not be read or written, or is no package at all
};

// The longest entry name, in characters: the setup program keeps names and paths in 260.
inline constexpr std::size_t kMaxEntryName = 260;
// Names longer than this may not fit below the temporary folder the setup program
// extracts into ("C:\Users\<name>\AppData\Local\Temp\{GUID}\" takes about 70 characters).
inline constexpr std::size_t kLongEntryName = 190;
inline constexpr std::size_t kMaxEntries = 65535;

// An MS-DOS date and time, as ZIP stores them.
struct DosDateTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  friend bool operator==(const DosDateTime&, const DosDateTime&) = default;
};

// "YYYY-MM-DD", "YYYY-MM-DDTHH:MM[:SS]" or "YYYY-MM-DD HH:MM[:SS]" (taken as they stand),
// or "@SECONDS" since 1970 (UTC). Nothing for other text or dates outside 1980..2107.
[[nodiscard]] std::optional<DosDateTime> ParseDate(std::string_view text);
// Seconds since 1970 in UTC; nothing outside 1980..2107.
[[nodiscard]] std::optional<DosDateTime> DosFromEpoch(std::int64_t seconds);

// Why an entry name (UTF-16, "/" between folders) cannot go into a package, or empty when
// it can: a name the extraction would refuse or write outside its folder, a name Windows
// cannot hold (reserved characters, device names, components ending in a dot or blank),
// and names over kMaxEntryName characters.
[[nodiscard]] std::string EntryNameProblem(std::u16string_view name);

// The entry the installation command starts, found as the setup program finds the program
// in its working folder: the whole command, else its first word (quoted or not), else that
// word with ".exe" when it has no extension. exists tells whether a name is in the package.
// Empty when none is.
[[nodiscard]] std::u16string ResolveCommandEntry(std::u16string_view command,
                                                 const std::function<bool(std::u16string_view)>& exists);

// What the setup program would make of a package, check by check.
struct PackageCheck {
  bool opened = false;                  // the archive opened
  std::vector<std::string> problems;    // each a reason the package would fail somewhere
  std::vector<std::string> warnings;    // worth knowing, not fatal
  std::u16string definitionEntry;       // the definition the setup program loads
  bool definitionByName = false;        // named after the program (else found by version)
};

// Opens package as the setup program does when it is named programName (its base name
// decides which definition entry is looked for) and makes every check the program makes.
// Entries are read back on up to jobs threads (0: one per core).
[[nodiscard]] PackageCheck CheckPackage(const std::filesystem::path& package, std::u16string_view programBaseName,
                                        unsigned jobs = 0);

struct BuildOptions {
  std::filesystem::path stub;    // the setup program
  std::filesystem::path out;     // the package to write
  std::filesystem::path folder;  // what goes into the archive
  int level = 6;                 // 0 stores everything; 1..9 deflate levels
  std::optional<DosDateTime> date;  // one time for every entry instead of the files' times
  unsigned jobs = 0;             // compressing threads; 0: one per core
  bool progress = true;          // progress lines on err for builds that take a while
  std::chrono::milliseconds progressInterval{1000};  // time between two progress lines
};

// The commands. Results go to out, errors and warnings (each naming the file) to err.
[[nodiscard]] int BuildPackage(const BuildOptions& options, std::ostream& out, std::ostream& err);
[[nodiscard]] int ListPackage(const std::filesystem::path& package, std::ostream& out, std::ostream& err);
[[nodiscard]] int ShowPackageInfo(const std::filesystem::path& package, std::u16string_view language,
                                  std::ostream& out, std::ostream& err);
[[nodiscard]] int VerifyPackage(const std::filesystem::path& package, std::ostream& out, std::ostream& err);

// The whole tool: arguments without the program name; returns the exit code.
[[nodiscard]] int RunPacker(const std::vector<std::u16string>& arguments, std::ostream& out, std::ostream& err);

// Display forms shared by the commands.
[[nodiscard]] std::string DisplayPath(const std::filesystem::path& path);
[[nodiscard]] std::string Utf8(std::u16string_view text);

}  // namespace nv::pack
