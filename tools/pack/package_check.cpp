// list, info and verify: the package read by the setup program's own archive and package
// definition code, so that what they report is what the program will find.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>
#include <thread>

#include "archive/entry_stream.h"
#include "archive/package_archive.h"
#include "package/package_definition.h"
#include "platform/text.h"
#include "tools/pack/packer.h"

namespace nv::pack {

namespace {

using archive::ArchiveEntry;
using archive::PackageArchive;
using package::PackageDefinition;
using xml::XmlDocument;
using xml::XmlNode;

std::string ArchiveError(int code) {
  switch (code) {
    case archive::ARC_ERROR: return "no ZIP end record: not a package";
    case archive::ARC_STREAM_END: return "data ends early";
    case archive::ARC_SEEK_FAILED: return "a seek failed: the file is truncated or unreadable";
    case archive::ARC_CREATE_FAILED: return "output not written";
    case archive::ARC_NO_MEMORY: return "out of memory";
    case archive::ARC_BAD_CRC: return "CRC-32 mismatch";
    case archive::ARC_BAD_FORMAT: return "damaged or unsupported ZIP data";
    case archive::ARC_BAD_ARGUMENT: return "bad argument";
    case archive::ARC_OPEN_FAILED: return "cannot open the file";
    default: return "error " + std::to_string(code);
  }
}

// Turns every backslash into a forward slash so that entry names compare the same whichever
// separator they use; for example "bin\tool.exe" becomes "bin/tool.exe".
std::u16string Slashes(std::u16string_view name) {
  std::u16string out(name);
  std::replace(out.begin(), out.end(), u'\\', u'/');
  return out;
}

// Reads the whole entry through the program's own extraction stream, CRC included.
int ReadBack(const ArchiveEntry& entry) {
  archive::EntryStream stream(entry);
  int status = stream.OpenStream();
  if (status != archive::ARC_OK) return status;
  // The 64 KiB buffer lives on the heap, so no worker thread's stack has to hold it; its contents
  // are thrown away, because only the stream status matters.
  auto buffer = std::make_unique<unsigned char[]>(1 << 16);
  for (;;) {
    std::size_t delivered = 0;
    status = stream.ReadStream(buffer.get(), 1 << 16, &delivered);
    // The loop stops at the first status other than ARC_OK, or when a read delivers zero bytes,
    // which marks the end of the entry's data.
    if (status != archive::ARC_OK || delivered == 0) break;
  }
  // The stream is closed even after a failed read. A status from closing is returned only when
  // every read succeeded, so a read error is never hidden by the close result.
  const int closed = stream.CloseStream();
  return status != archive::ARC_OK ? status : closed;
}

// Reads every entry back, on up to jobs threads (0: one per core). Each thread opens the
// file itself: the entries of one archive share its file position. Results in entry order.
std::vector<int> ReadBackAll(const std::u16string& path, std::size_t count, unsigned jobs) {
  std::vector<int> results(count, archive::ARC_OK);
  // hardware_concurrency may return 0 when the core count is unknown, so at least one job is kept.
  if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
  // No more threads than entries, and never fewer than one. For example, 8 jobs and 3 entries give
  // 3 threads, and 0 entries give 1 thread, which finds nothing to do.
  jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, std::max<std::size_t>(count, 1)));
  // Each worker takes the next unclaimed index with an atomic post-increment, so each entry is
  // read exactly once. Every result goes to its own slot, so no lock guards results.
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    PackageArchive own;
    const int opened = own.Open(path);
    // A worker whose own open failed records that open error for every index it claims. A worker
    // whose archive lists fewer entries than count records ARC_ERROR for the missing ones.
    for (std::size_t i = next++; i < count; i = next++)
      results[i] = opened != archive::ARC_OK    ? opened
                   : i >= own.Entries().size() ? archive::ARC_ERROR
                                               : ReadBack(own.Entries()[i]);
  };
  std::vector<std::thread> threads;
  // Only jobs - 1 threads are started, because the calling thread runs the same work as the last
  // worker.
  for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(work);
  work();
  // All threads are joined before results is returned, so every slot has been written by then.
  for (std::thread& t : threads) t.join();
  return results;
}

// The element text of an element, as the package definition reads it.
const char16_t* ElementText(const XmlNode* node) {
  if (node == nullptr) return nullptr;
  const XmlNode* child = node->FirstChild();
  // Only the first child is looked at: an element whose first child is not character data (another
  // element, for instance) gives null even if text follows.
  return child && child->Type() == XmlNode::kCharacterData ? child->GetText() : nullptr;
}

// Walks the named element steps from the document's top level; a null node passed to FindChild
// means "search the top level", as the root lookup in CheckPackage also uses.
const XmlNode* Path(const XmlDocument& doc, std::initializer_list<std::u16string_view> steps) {
  const XmlNode* node = nullptr;
  bool first = true;
  for (std::u16string_view step : steps) {
    // Once a step finds nothing, the walk stops here; otherwise the null node would make the next
    // FindChild search from the top level again and could match an unrelated element.
    if (!first && node == nullptr) return nullptr;
    node = doc.FindChild(node, step);
    first = false;
  }
  return node;
}

// The element children named name, in document order (the tree keeps them reversed).
std::vector<const XmlNode*> Children(const XmlNode* parent, std::u16string_view name) {
  std::vector<const XmlNode*> out;
  // A null parent gives an empty list, so callers can pass the result of Path straight in without
  // checking it.
  if (parent == nullptr) return out;
  for (const XmlNode* c = parent->FirstChild(); c; c = c->NextSibling())
    if (c->Type() == XmlNode::kElement && c->Name() == name) out.push_back(c);
  std::reverse(out.begin(), out.end());
  return out;
}

// Null text prints as "(none)", so missing definition values still give a readable line.
std::string Text(const char16_t* text) { return text ? Utf8(text) : std::string("(none)"); }

// Finds the entry that the installation command runs, by letting ResolveCommandEntry try its
// candidates against the archive. The callback records the first matching entry and returns true,
// which ends the resolution; the returned string itself is not needed.
const ArchiveEntry* CommandEntry(const PackageArchive& archive, std::u16string_view command) {
  const ArchiveEntry* found = nullptr;
  (void)ResolveCommandEntry(command, [&archive, &found](std::u16string_view name) {
    const std::u16string wanted = Slashes(name);
    for (const ArchiveEntry& e : archive.Entries()) {
      // Both sides have their separators normalised and are compared ignoring letter case; an
      // empty candidate never matches.
      if (!wanted.empty() && platform::EqualsNoCase(Slashes(e.wideName()), wanted)) {
        found = &e;
        return true;
      }
    }
    return false;
  });
  return found;
}

// Loads the package as the run modes do: the definition named after the program, else the
// first one that declares the supported version.
bool LoadLikeProgram(const PackageArchive& archive, const std::u16string& path, std::u16string_view baseName,
                     const char16_t* language, PackageDefinition* definition, std::u16string* entry, bool* byName) {
  *entry = std::u16string(baseName) + u".xml";
  *byName = definition->Load(path, *entry, language);
  if (*byName) return true;
  std::u16string found;
  // The definition named after the program has failed to load, so the fallback searches the
  // archive for a definition declaring the supported version; when none is found, entry is cleared
  // so callers have no name to report.
  if (!package::FindPackageDefinition(archive, &found)) {
    entry->clear();
    return false;
  }
  *entry = found;
  // entry keeps the found name even when this load fails, so the caller can still tell which entry
  // was tried.
  return definition->Load(path, found, language);
}

std::string DosText(std::uint32_t date, std::uint32_t time) {
  char text[32];
  // Unpacks the MS-DOS date and time fields: the year counts from 1980 in bits 9 and up, the month
  // is in bits 5–8 and the day in bits 0–4. The seconds are stored halved, so a stored seconds
  // field of 29 prints as 58.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15u, date & 31u,
                time >> 11, (time >> 5) & 63u, (time & 31u) * 2);
  return text;
}

std::string MethodText(std::uint32_t method) {
  if (method == archive::kMethodStored) return "Stored";
  if (method == archive::kMethodDeflated) return "Deflate";
  // Any other method prints with its number, for example 12 as "Method12".
  return "Method" + std::to_string(method);
}

// Opens package for list and info: false (with the message written) when it is no package.
bool OpenOrSay(PackageArchive& archive, const std::filesystem::path& package, std::ostream& err) {
  // Any open failure is reported as one line on err, and the caller turns it into the file-error
  // exit code.
  const int code = archive.Open(package.u16string());
  if (code == archive::ARC_OK) return true;
  err << "norvale-pack: " << DisplayPath(package) << ": " << ArchiveError(code) << "\n";
  return false;
}

}  // namespace

// Tries three candidates in turn: the whole command, then its first word, then that word with
// ".exe" added. The first one that exists is returned, and an empty string means none did.
std::u16string ResolveCommandEntry(std::u16string_view command,
                                   const std::function<bool(std::u16string_view)>& exists) {
  if (exists(command)) return std::u16string(command);
  const std::size_t start = command.find_first_not_of(u" \t");
  // A command that is empty or holds only spaces and tabs resolves to nothing.
  if (start == std::u16string_view::npos) return {};
  std::u16string word;
  if (command[start] == u'"') {
    const std::size_t end = command.find(u'"', start + 1);
    // A quoted first word runs to the closing quote, or to the end if the quote is never closed.
    // For example, in "setup tool.exe" /s the closing quote is at index 15, so substr(1, 14) gives
    // setup tool.exe.
    word = command.substr(start + 1, (end == std::u16string_view::npos ? command.size() : end) - start - 1);
  } else {
    const std::size_t end = command.find_first_of(u" \t", start);
    // An unquoted word ends at the first space or tab. For example, "setup /quiet" gives "setup".
    word = command.substr(start, (end == std::u16string_view::npos ? command.size() : end) - start);
  }
  // An empty pair of quotes gives an empty word, and that resolves to nothing.
  if (word.empty()) return {};
  if (exists(word)) return word;
  const std::size_t dot = word.find_last_of(u'.');
  // A dot counts as an extension only if no slash or backslash follows it. So "v1.2\setup" has no
  // extension and is tried as "v1.2\setup.exe", while "setup.cmd" is never given ".exe".
  const bool hasExtension = dot != std::u16string::npos && word.find_first_of(u"\\/", dot) == std::u16string::npos;
  if (!hasExtension && exists(word + u".exe")) return word + u".exe";
  return {};
}

PackageCheck CheckPackage(const std::filesystem::path& package, std::u16string_view programBaseName, unsigned jobs) {
  PackageCheck check;
  const std::u16string path = package.u16string();
  PackageArchive archive;
  const int code = archive.Open(path);
  // If the archive does not open, opened stays false and this is the only problem reported, since
  // nothing else can be checked.
  if (code != archive::ARC_OK) {
    check.problems.push_back("the archive does not open: " + ArchiveError(code));
    return check;
  }
  check.opened = true;
  // An empty archive is reported, but checking goes on so that the definition problems are listed
  // too.
  if (archive.EntryCount() == 0) check.problems.push_back("the archive has no entries");

  // Every entry: its name, and its data read back with its CRC.
  const std::vector<int> readBack = ReadBackAll(path, archive.Entries().size(), jobs);
  std::vector<std::pair<std::u16string, std::size_t>> names;  // ("/" separators, index)
  for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
    const ArchiveEntry& entry = archive.Entries()[i];
    const std::u16string name = Slashes(entry.wideName());
    const std::string shown = Utf8(entry.wideName());
    // The long-name warning is given only for names that have no naming problem, so one entry
    // never gets both a problem and a warning for its name.
    if (const std::string why = EntryNameProblem(name); !why.empty())
      check.problems.push_back("entry \"" + shown + "\": " + why);
    else if (name.size() > kLongEntryName)
      check.warnings.push_back("entry \"" + shown + "\": a name of " + std::to_string(name.size()) +
                               " characters may not fit below the temporary folder on Windows");
    if (readBack[i] != archive::ARC_OK)
      check.problems.push_back("entry \"" + shown + "\" does not read back: " + ArchiveError(readBack[i]));
    // Each name keeps its entry index, so after sorting the message can still show the entry's
    // original spelling and say which entry comes first.
    names.emplace_back(name, i);
  }
  // Names equal but for letter case, found by sorting (packages can hold thousands).
  std::stable_sort(names.begin(), names.end(),
                   [](const auto& a, const auto& b) { return platform::CompareNoCase(a.first, b.first) < 0; });
  const auto shown = [&archive](std::size_t index) { return Utf8(archive.Entries()[index].wideName()); };
  for (std::size_t i = 1; i < names.size(); ++i)
    if (platform::EqualsNoCase(names[i - 1].first, names[i].first))
      check.problems.push_back("entries \"" + shown(names[i - 1].second) + "\" and \"" + shown(names[i].second) +
                               "\" have the same name but for letter case: only the first is found");

  // The definition, as the program finds it.
  PackageDefinition definition;
  const std::u16string named = std::u16string(programBaseName) + u".xml";
  bool byName = false;
  // The check always loads the English definition, whatever language the package is later run in.
  if (!LoadLikeProgram(archive, path, programBaseName, u"en", &definition, &check.definitionEntry, &byName)) {
    // The definition XML parsed, yet loading failed; this is reported as its configuration file
    // being unreadable or not decryptable.
    if (definition.definition().IsParsed()) {
      check.problems.push_back("the configuration file \"" + Utf8(definition.ConfigFileName()) +
                               "\" cannot be read or decrypted with the key of the definition's <filename>");
    } else {
      std::string why = "no package definition: no entry \"" + Utf8(named) + "\" (named after the package)";
      // If the entry named after the package exists but did not parse, the message is changed to
      // say that it is badly formed rather than missing.
      if (archive.FindEntry(named)) why = "the definition \"" + Utf8(named) + "\" is not well-formed XML";
      check.problems.push_back(why + ", and no .xml entry whose root is <nvl_package version=\"2.0.0.0\">");
    }
    // The remaining checks all need a loaded definition, so nothing more is checked here.
    return check;
  }
  check.definitionByName = byName;
  if (!byName)
    check.warnings.push_back("the definition is \"" + Utf8(check.definitionEntry) + "\", not \"" + Utf8(named) +
                             "\": it is found by its version only");

  const XmlDocument& def = definition.definition();
  // Matches the root element only when its version attribute equals the supported format version.
  const XmlNode* root = def.FindChild(nullptr, u"nvl_package", u"version", package::kFormatVersion);
  // This warning is given only for a definition found by name: one found by the fallback was
  // already selected by its version.
  if (byName && root == nullptr)
    check.warnings.push_back("the definition's root is not <nvl_package version=\"2.0.0.0\">: renamed, the package "
                             "would not find it");

  // The installation command.
  const bool installDisabled = definition.IsSettingOn(u"DISABLE_INSTALL_BUTTON");
  // Three cases are handled. A command that names no entry is a problem. A missing command is only
  // a warning when the install button is disabled by a setting. Otherwise, a missing command is a
  // problem.
  if (const char16_t* command = definition.GetInstallCommand()) {
    if (CommandEntry(archive, command) == nullptr)
      check.problems.push_back("the installation command \"" + Utf8(command) + "\" names no entry of the package");
  } else if (installDisabled) {
    check.warnings.push_back("no installation command: the package can only be extracted");
  } else {
    check.problems.push_back("the definition has no installation command (installation/install/command)");
  }

  // The package data file: licenses and configuration files for every language named.
  const XmlDocument& data = definition.packageData();
  // The package data entry is present but did not parse; when the entry is absent, there is
  // nothing to report.
  if (const ArchiveEntry* entry = archive.FindEntry(package::kPackageDataEntry); entry && !data.IsParsed())
    check.problems.push_back("nv_data.xml is not well-formed XML: the setup program ignores it");
  // Checks every filename child of parent: one without text is a problem, and so is one that names
  // no entry. A name longer than kMaxFileName is reported as missing without being looked up.
  const auto checkFiles = [&](const XmlNode* parent, const std::string& what) {
    for (const XmlNode* file : Children(parent, u"filename")) {
      const char16_t* lang = file->GetAttribute(u"lang");
      const std::string label = what + (lang ? " for \"" + Utf8(lang) + "\"" : std::string());
      const char16_t* name = ElementText(file);
      if (name == nullptr)
        check.problems.push_back(label + " has no file name");
      else if (std::u16string_view(name).size() > package::kMaxFileName || archive.FindEntry(name) == nullptr)
        check.problems.push_back(label + ": \"" + Utf8(name) + "\" is not in the package");
    }
  };
  // If a path step is missing, Path gives null and Children gives an empty list, so an absent
  // section is not reported here.
  checkFiles(Path(data, {u"nv_pkg_data", u"license"}), "the license");
  checkFiles(Path(data, {u"nv_pkg_data", u"configuration", u"configui"}), "the configuration UI file");
  const package::ConfigFileInfo& config = definition.configInfo();
  // A configuration file named but absent from the archive is a problem. One that is present but
  // never written for the installer is only a warning.
  if (!config.fileName.empty()) {
    if (archive.FindEntry(config.fileName) == nullptr)
      check.problems.push_back("the configuration file \"" + Utf8(config.fileName) + "\" is not in the package");
    else if (!definition.HasConfigFile())
      check.warnings.push_back("the configuration file \"" + Utf8(config.fileName) +
                               "\" is never written for the installer: nv_data.xml names no configui file");
  }
  return check;
}

int ListPackage(const std::filesystem::path& package, std::ostream& out, std::ostream& err) {
  PackageArchive archive;
  if (!OpenOrSay(archive, package, err)) return kExitFileError;
  // start begins at UINT64_MAX as a "no entry seen" mark; it keeps the smallest local header
  // offset found.
  std::uint64_t size = 0, compressed = 0, start = UINT64_MAX;
  out << "Date       Time           Size   Compressed  Method   CRC-32    Name\n";
  for (const ArchiveEntry& e : archive.Entries()) {
    // Alignment, base and fill are put back to right, decimal and space after the method and CRC
    // columns. Otherwise, the next entry's sizes would print left-aligned in hexadecimal with zero
    // padding.
    out << DosText(e.dosDate(), e.dosTime()) << " " << std::setw(10) << e.uncompressedSize() << " " << std::setw(12)
        << e.compressedSize() << "  " << std::left << std::setw(8) << MethodText(e.method()) << std::right << " "
        << std::hex << std::setw(8) << std::setfill('0') << e.crc() << std::dec << std::setfill(' ') << "  "
        << Utf8(e.wideName()) << "\n";
    size += e.uncompressedSize();
    compressed += e.compressedSize();
    start = std::min<std::uint64_t>(start, e.localHeaderOffset());
  }
  out << archive.EntryCount() << " entries, " << size << " bytes, " << compressed << " compressed";
  // The start offset is printed only when at least one entry was listed.
  if (start != UINT64_MAX) out << "; the archive starts at byte " << start;
  out << "\n";
  return kExitOk;
}

int ShowPackageInfo(const std::filesystem::path& package, std::u16string_view language, std::ostream& out,
                    std::ostream& err) {
  PackageArchive archive;
  if (!OpenOrSay(archive, package, err)) return kExitFileError;
  const std::u16string path = package.u16string();
  const std::u16string lang(language);
  PackageDefinition def;
  std::u16string entry;
  bool byName = false;
  // Loads as the program would for this package's own base name and the requested language. The
  // reasons for a failure are left to verify, so that they are not repeated here.
  if (!LoadLikeProgram(archive, path, package::BaseName(path), lang.c_str(), &def, &entry, &byName)) {
    err << "norvale-pack: " << DisplayPath(package) << ": the setup program cannot load this package "
        << "(run norvale-pack verify for the reasons)\n";
    return kExitProblems;
  }
  const auto line = [&out](const char* label, const std::string& value) {
    out << std::left << std::setw(22) << label << std::right << value << "\n";
  };
  line("definition:", Utf8(entry) + (byName ? " (named after the package)" : " (found by its version)"));
  line("language:", Utf8(def.language()));
  line("file name:", Text(def.GetPackageFileName()));
  line("name:", Text(def.GetName()));
  line("version:", Text(def.GetVersion()));
  line("description:", Text(def.GetDescription()));
  line("install command:", Text(def.GetInstallCommand()));
  line("install parameters:", Text(def.GetInstallParameters()));

  const XmlDocument& data = def.packageData();
  line("package data:", data.IsParsed() ? "nv_data.xml" : "(none)");
  for (const XmlNode* value : Children(Path(data, {u"nv_pkg_data", u"settings"}), u"value")) {
    const char16_t* name = value->GetAttribute(u"name");
    if (name == nullptr) continue;
    // The value the program's lookup returns for this name (the last of duplicates wins).
    const char16_t* effective = def.GetSetting(name);
    // "(in force)" is added when the program's own setting test treats the value as on.
    line("setting:", Utf8(name) + " = " + Text(effective) + (def.IsSettingOn(name) ? " (in force)" : ""));
  }
  const XmlNode* install = Path(data, {u"nv_pkg_data", u"installation", u"install"});
  // Argument maps are read only under nv_pkg_data/installation/install. When that element is
  // missing, null is passed and no maps are listed.
  for (const XmlNode* map : Children(install ? data.FindChild(install, u"commandline_arg_map") : nullptr, u"map")) {
    const char16_t* source = map->GetAttribute(u"source");
    if (source == nullptr) continue;
    line("argument map:", Utf8(source) + " -> " + Utf8(def.MapArgument(source)));
  }
  for (const XmlNode* map : Children(install ? data.FindChild(install, u"returncode_map") : nullptr, u"map")) {
    const char16_t* source = map->GetAttribute(u"source");
    if (source == nullptr) continue;
    const std::string text = Utf8(source);
    char* end = nullptr;
    const long code = std::strtol(text.c_str(), &end, 10);
    // Only a plain decimal int32 is accepted: converting it back must give the same text. So
    // "007", "+5", "0x10", " 5" and values beyond the int32 range are all shown as never matching.
    if (text.empty() || *end != '\0' || std::to_string(code) != text || code < INT32_MIN || code > INT32_MAX)
      line("return-code map:", text + " -> never matches (not a code written in decimal)");
    else
      line("return-code map:", text + " -> " + std::to_string(def.MapReturnCode(static_cast<std::int32_t>(code))));
  }
  const package::ConfigFileInfo& config = def.configInfo();
  line("configuration UI:", config.uiFileName.empty() ? "(none)" : Utf8(config.uiFileName));
  if (config.fileName.empty()) {
    line("configuration file:", "(none)");
  } else {
    std::string text = Utf8(config.fileName) + (config.encrypted ? " (encrypted" : " (plain");
    // ConfigData is null when the configuration file could not be taken from the package; for an
    // encrypted file, the decrypted byte count is shown.
    if (const auto* bytes = def.ConfigData())
      text += config.encrypted ? ", decrypts to " + std::to_string(bytes->size()) + " bytes)" : ")";
    else
      text += ", not in the package)";
    if (!def.HasConfigFile()) text += "; not written for the installer (no configui file)";
    line("configuration file:", text);
  }
  // The license the program shows for this language.
  const XmlNode* license = Path(data, {u"nv_pkg_data", u"license"});
  // The license for the definition's language is looked up first, then the English one, following
  // the lookup order the program uses for its license.
  const XmlNode* chosen = license ? data.FindChild(license, u"filename", u"lang", def.language().c_str()) : nullptr;
  if (chosen == nullptr) chosen = data.FindChild(license, u"filename", u"lang", u"en");
  std::uint32_t licenseSize = 0;
  // Called with a null buffer, so only the license size is asked for.
  if (def.ReadLicense(nullptr, &licenseSize))
    line("license:", Text(ElementText(chosen)) + " (" + std::to_string(licenseSize - 5) + " bytes)");
  else
    line("license:", "(none)");
  line("total size:", std::to_string(def.TotalUncompressedSize()) + " bytes (checked against free disk space)");
  return kExitOk;
}

int VerifyPackage(const std::filesystem::path& package, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  // The error_code overload never throws, so a path that is missing, unreadable or a directory
  // simply gets the same "no such file" message.
  if (!std::filesystem::is_regular_file(package, ec)) {
    err << "norvale-pack: " << DisplayPath(package) << ": no such file\n";
    return kExitFileError;
  }
  const PackageCheck check = CheckPackage(package, package::BaseName(package.u16string()));
  // Warnings are printed before problems, and only problems change the exit code: a package that
  // has warnings but no problems is still ok.
  for (const std::string& warning : check.warnings)
    err << "norvale-pack: " << DisplayPath(package) << ": warning: " << warning << "\n";
  for (const std::string& problem : check.problems)
    err << "norvale-pack: " << DisplayPath(package) << ": " << problem << "\n";
  // The count line sums up the problems already printed, using the singular form for exactly one.
  if (!check.problems.empty()) {
    err << "norvale-pack: " << DisplayPath(package) << ": " << check.problems.size()
        << (check.problems.size() == 1 ? " problem\n" : " problems\n");
    return kExitProblems;
  }
  out << DisplayPath(package) << ": ok (definition " << Utf8(check.definitionEntry) << ")\n";
  return kExitOk;
}

}  // namespace nv::pack
