// The command line of norvale-pack: commands, options, help texts.
#include <cstdlib>
#include <ostream>

#include "tools/pack/packer.h"

namespace nv::pack {

namespace {

// Printed for "help", "--help" or "-h" when no command follows. Each command's own text is chosen
// by CommandHelp.
constexpr char kToolHelp[] =
    "usage: norvale-pack COMMAND [OPTION]... ARGUMENT\n"
    "\n"
    "Builds and inspects Norvale packages: the setup program followed by a ZIP archive.\n"
    "\n"
    "Commands:\n"
    "  build   --stub PROGRAM --out PACKAGE [--level N] [--date TIME] [--jobs N] [--quiet] FOLDER\n"
    "          pack FOLDER into a package the setup program can run\n"
    "  list    PACKAGE            the entries: date, time, size, compressed size, method, CRC\n"
    "  info    [--lang CODE] PACKAGE\n"
    "          what the setup program reads from the package\n"
    "  verify  PACKAGE            every check the setup program will make\n"
    "  help [COMMAND]             this text, or a command's (also: COMMAND --help)\n"
    "\n"
    "Errors and warnings go to standard error, each naming its file.\n"
    "\n"
    "Exit codes:\n"
    "  0  done; verify found no problem\n"
    "  1  verify found problems, or build refused the folder or the package it made\n"
    "  2  the command line is wrong\n"
    "  3  a file could not be read or written, or is not a package\n";

constexpr char kBuildHelp[] =
    "usage: norvale-pack build --stub PROGRAM --out PACKAGE [OPTION]... FOLDER\n"
    "\n"
    "Writes PROGRAM's bytes, then every file of FOLDER as a ZIP entry (names relative to\n"
    "FOLDER, \"/\" between folders, in name order), with offsets counted from the start of\n"
    "PACKAGE. Entries are deflated, or stored where deflate does not shrink them (a file\n"
    "whose first 128 KiB do not shrink, such as compressed or random data, is stored without\n"
    "trying the rest). The output depends only on the files: two builds of the same folder\n"
    "are identical, whatever the number of threads.\n"
    "\n"
    "The configuration file that nv_data.xml marks encrypt=\"1\" is taken plain from FOLDER\n"
    "and stored encrypted with the key of the definition's <filename>.\n"
    "\n"
    "Refused: names that are unsafe, that Windows cannot hold or that are over the limits\n"
    "(260 characters, 65,535 entries, 4 GiB); a package without a definition or whose\n"
    "installation command names no file; any problem verify would report. Nothing is left\n"
    "behind then. A warning says when the definition is not named after PACKAGE (for\n"
    "PACKAGE hello.exe: hello.xml) and is found only by its version.\n"
    "\n"
    "Options:\n"
    "  --stub PROGRAM  the setup program (norvale-setup.exe, or norvale-setup for Linux)\n"
    "  --out PACKAGE   the package to write (replaced when it exists)\n"
    "  --level N       0 stores everything, 1 (fast) to 9 (small); default 6\n"
    "  --date TIME     time of every entry: YYYY-MM-DD[THH:MM[:SS]] or @SECONDS (UTC);\n"
    "                  default SOURCE_DATE_EPOCH when set, else each file's own time\n"
    "  --jobs N        compressing threads; default one per core\n"
    "  --quiet         no progress lines on standard error\n";

constexpr char kListHelp[] =
    "usage: norvale-pack list PACKAGE\n"
    "\n"
    "Lists the entries as the setup program reads them: date, time, size, compressed size,\n"
    "method and CRC-32, in archive order; then the totals and where the archive starts.\n";

constexpr char kInfoHelp[] =
    "usage: norvale-pack info [--lang CODE] PACKAGE\n"
    "\n"
    "Shows what the setup program reads, query by query: the definition it loads, name,\n"
    "version, description, installation command and parameters, settings, argument and\n"
    "return-code maps, configuration files and whether the configuration is encrypted, the\n"
    "license for the language, and the total size checked against free disk space.\n"
    "\n"
    "  --lang CODE  the language of the texts: en (default), fr, es, de, it, ja\n";

constexpr char kVerifyHelp[] =
    "usage: norvale-pack verify PACKAGE\n"
    "\n"
    "Makes every check the setup program will make: the archive opens, every entry reads\n"
    "back with its CRC, no name is unsafe, the definition is found (by the package's name or\n"
    "by its version), the installation command names an entry, the license, configuration\n"
    "UI and configuration files exist for every language named, and the encrypted\n"
    "configuration decrypts. Each problem is listed on standard error; exit code 1 when there\n"
    "is any.\n";

// This is the single list of commands. RunPacker uses a null result both to refuse an unknown
// command and to reject "help X" for an unknown X. A new command therefore needs an entry here and
// a branch at the end of RunPacker.
const char* CommandHelp(std::string_view command) {
  if (command == "build") return kBuildHelp;
  if (command == "list") return kListHelp;
  if (command == "info") return kInfoHelp;
  if (command == "verify") return kVerifyHelp;
  return nullptr;
}

// Writes the message, then a hint naming the command's own --help when a command is given. It
// returns kExitUsage, so callers can return its result directly.
int Usage(std::ostream& err, const std::string& text, std::string_view command = {}) {
  err << "norvale-pack: " << text << "\n";
  err << "Try 'norvale-pack " << (command.empty() ? "" : std::string(command) + " ") << "--help'.\n";
  return kExitUsage;
}

}  // namespace

int RunPacker(const std::vector<std::u16string>& arguments, std::ostream& out, std::ostream& err) {
  // Arguments become UTF-8 for matching and messages. Paths and operands are taken from the
  // original UTF-16 arguments, so non-ASCII names reach the file system as given.
  std::vector<std::string> args;
  for (const std::u16string& a : arguments) args.push_back(Utf8(a));
  if (args.empty()) return Usage(err, "no command");
  const std::string command = args[0];
  // Help requested as the first argument ends the run with kExitOk before any option is read.
  if (command == "--help" || command == "-h" || command == "help") {
    if (args.size() > 1) {
      const char* text = CommandHelp(args[1]);
      if (text == nullptr) return Usage(err, "unknown command '" + args[1] + "'");
      out << text;
    } else {
      out << kToolHelp;
    }
    return kExitOk;
  }
  // Since "help" was handled above, only the four commands CommandHelp knows reach the option
  // loop.
  if (CommandHelp(command) == nullptr) return Usage(err, "unknown command '" + command + "'");

  // Options ("--name value" or "--name=value") and operands, in any order.
  BuildOptions build;
  std::u16string language = u"en";
  bool haveStub = false, haveOut = false;
  std::vector<std::u16string> operands;
  const auto path = [&arguments](std::size_t i) { return std::filesystem::path(arguments[i]); };
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    std::size_t valueIndex = 0;
    // "--help" anywhere after the command wins over the arguments after it. An earlier option that
    // fails still returns its usage error first, so "build --level x --help" reports the level.
    if (name == "--help" || name == "-h") {
      out << CommandHelp(command);
      return kExitOk;
    }
    // After "--", every argument is an operand, even one that starts with "--".
    if (name == "--") {
      for (++i; i < args.size(); ++i) operands.push_back(arguments[i]);
      break;
    }
    // Anything not starting with "--" is an operand, so "-x" is one too; only "-h" is caught
    // above.
    if (!name.starts_with("--")) {
      operands.push_back(arguments[i]);
      continue;
    }
    // Only --quiet takes no value. Every other option takes the text after '=', or else the next
    // argument whatever it looks like, so "--out --quiet" writes to a file named "--quiet".
    const bool flag = name == "--quiet";
    const std::size_t eq = name.find('=');
    std::u16string wideValue;
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      wideValue = arguments[i].substr(eq + 1);
      name = name.substr(0, eq);
    } else if (!flag) {
      if (i + 1 >= args.size()) return Usage(err, "option " + name + " needs a value", command);
      valueIndex = ++i;
      value = args[valueIndex];
      wideValue = arguments[valueIndex];
    }
    // --lang is accepted only for info, the other options only for build, so "list --level 3" is
    // an unknown option. A repeated option keeps its last value.
    const bool isBuild = command == "build";
    if (isBuild && name == "--stub") {
      build.stub = std::filesystem::path(wideValue);
      haveStub = true;
    } else if (isBuild && name == "--out") {
      build.out = std::filesystem::path(wideValue);
      haveOut = true;
    } else if (isBuild && name == "--level") {
      // The level must be exactly one digit: "7" gives level 7, while "10" or "06" are refused.
      if (value.size() != 1 || value[0] < '0' || value[0] > '9')
        return Usage(err, "--level must be a number from 0 to 9", command);
      build.level = value[0] - '0';
    } else if (isBuild && name == "--date") {
      // An explicit --date stays in force; SOURCE_DATE_EPOCH below is read only when no --date was
      // given.
      build.date = ParseDate(value);
      if (!build.date) return Usage(err, "--date '" + value + "' is not a date from 1980 to 2107", command);
    } else if (isBuild && name == "--jobs") {
      char* end = nullptr;
      // strtol must consume the whole value: "4x" stops at 'x' and is refused. The accepted range
      // is 1 to 256.
      const long jobs = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || jobs < 1 || jobs > 256)
        return Usage(err, "--jobs must be a number from 1 to 256", command);
      build.jobs = static_cast<unsigned>(jobs);
    } else if (isBuild && name == "--quiet") {
      build.progress = false;
    } else if (command == "info" && name == "--lang") {
      // Only the length is checked here: one or two UTF-16 characters.
      if (wideValue.empty() || wideValue.size() > 2) return Usage(err, "--lang needs a two-letter code", command);
      language = wideValue;
    } else {
      return Usage(err, "unknown option " + name + " for " + command, command);
    }
  }
  (void)path;
  // Every command takes exactly one operand: the folder for build, the package for the others.
  if (operands.size() != 1)
    return Usage(err, operands.empty() ? "missing " + std::string(command == "build" ? "FOLDER" : "PACKAGE")
                                       : "too many arguments",
                 command);
  const std::filesystem::path operand(operands[0]);

  if (command == "build") {
    // These checks come after the loop so that the options may appear in any order.
    if (!haveStub) return Usage(err, "build needs --stub PROGRAM", command);
    if (!haveOut) return Usage(err, "build needs --out PACKAGE", command);
    if (!build.date) {
      // An unset or empty variable leaves the date unset, so each file keeps its own time.
      // Otherwise the value gets an '@' prefix and goes through ParseDate's seconds form; "abc"
      // becomes "@abc" and is refused.
      if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
        build.date = ParseDate(std::string("@") + epoch);
        if (!build.date)
          return Usage(err, std::string("SOURCE_DATE_EPOCH '") + epoch + "' is not a time from 1980 to 2107", command);
      }
    }
    build.folder = operand;
    return BuildPackage(build, out, err);
  }
  if (command == "list") return ListPackage(operand, out, err);
  if (command == "info") return ShowPackageInfo(operand, language, out, err);
  // Only verify is left here, because CommandHelp admitted four commands and the other three
  // returned above.
  return VerifyPackage(operand, out, err);
}

}  // namespace nv::pack
