// Packages for the tests: a program image followed by a ZIP archive whose offsets count
// from the start of the file, with a package definition, a package data file and files.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "package/des_crypt.h"
#include "tools/pack/zip_writer.h"

namespace nv::install::testing {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Sets an environment variable of this process (the temporary folder, test switches).
inline void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

// A whole file as bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The key=value lines the test installation program records (a CR before the LF is dropped).
inline std::map<std::string, std::string> ReadRecord(const std::filesystem::path& p) {
  std::map<std::string, std::string> record;
  std::istringstream in(ReadFile(p));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (eq != std::string::npos) record[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return record;
}

struct FixtureFile {
  std::string name;
  std::string data;
  std::uint32_t attributes = 0x20;  // Windows attributes in the low byte
  std::uint32_t unixMode = 0100644;
};

struct PackageFixture {
  std::string definitionEntry;  // empty: no definition
  std::string version = "2.0.0.0";
  std::string fileName = "pkg.exe";  // <filename>: the key text of an encrypted configuration
  std::string name = "Test Package";
  std::string command = "setup.exe";  // empty: no command element
  std::string parameters;
  std::string packageData;            // nv_data.xml; empty: none
  std::filesystem::path installer;    // stored under the command's name, executable
  std::vector<FixtureFile> files;
};

inline std::string DefinitionXml(const PackageFixture& f) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nvl_package version=\"" + f.version + "\">";
  xml += "<filename>" + f.fileName + "</filename>";
  xml += "<name><name_xlate lang=\"en\">" + f.name + "</name_xlate></name><version value=\"1.2.3.4\"/>";
  xml += "<description><description_xlate lang=\"en\">A package for tests.</description_xlate></description>";
  xml += "<installation><install>";
  if (!f.command.empty()) xml += "<command>" + f.command + "</command>";
  if (!f.parameters.empty()) xml += "<command_params>" + f.parameters + "</command_params>";
  xml += "</install></installation></nvl_package>";
  return xml;
}

// The DES hex form of plain under the key that the package's <filename> gives.
inline std::string EncryptForPackage(const PackageFixture& f, const std::string& plain) {
  package::DesCrypt des;
  des.SetKey(package::PrepareDesKey(f.fileName));
  return des.EncryptHex(std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
}

// Writes program's bytes (none when program is empty) followed by the package.
inline bool WritePackage(const std::filesystem::path& program, const std::filesystem::path& out,
                         const PackageFixture& f) {
  std::vector<std::uint8_t> image;
  if (!program.empty() && !pack::ReadWholeFile(program, &image)) return false;
  pack::FileSink sink;
  if (!sink.Open(out) || !sink.Write(image.data(), image.size())) return false;
  pack::ZipWriter zip(sink);
  const auto add = [&zip](const std::string& name, const std::string& data, std::uint32_t attributes,
                          std::uint32_t mode) {
    pack::ZipEntryOptions options;
    options.name = name;
    options.versionMadeBy = (3 << 8) | 20;
    options.externalAttributes = (mode << 16) | attributes;
    return zip.Add(options, std::string_view(data));
  };
  if (!f.definitionEntry.empty() && !add(f.definitionEntry, DefinitionXml(f), 0x20, 0100644)) return false;
  if (!f.packageData.empty() && !add("nv_data.xml", f.packageData, 0x20, 0100644)) return false;
  if (!f.installer.empty()) {
    std::vector<std::uint8_t> bytes;
    if (!pack::ReadWholeFile(f.installer, &bytes)) return false;
    if (!add(f.command, std::string(bytes.begin(), bytes.end()), 0x20, 0100755)) return false;
  }
  for (const auto& file : f.files)
    if (!add(file.name, file.data, file.attributes, file.unixMode)) return false;
  return zip.Finish() && sink.Close();
}

}  // namespace nv::install::testing
