// Packages for the dialog tests, the end-to-end run and the screenshots: an optional program
// image followed by a ZIP archive with a package definition ("pkg.xml" unless named
// otherwise), an optional package data file and any files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/pack/zip_writer.h"

namespace nv::ui::testing {

struct UiFile {
  std::string name;
  std::string data;
  std::uint16_t dosDate = 0x58C1;  // 2024-06-01
  std::uint16_t dosTime = 0x6000;  // 12:00:00
  std::optional<std::uint32_t> declaredSize;  // a size to claim in the headers instead
};

// One translation of the package's texts; a missing text leaves its element out.
struct UiTexts {
  std::string lang = "en";
  std::optional<std::string> name = "Test Package";
  std::optional<std::string> description = "A package for tests.";
};

struct UiPackage {
  std::string definitionEntry = "pkg.xml";
  std::vector<UiTexts> texts{UiTexts{}};
  std::optional<std::string> version = "1.2.3.4";
  std::string command = "setup.exe";  // empty: none
  std::string packageData;            // nv_data.xml; empty: none
  std::filesystem::path installer;    // stored under the command's name
  std::vector<UiFile> files;
};

inline std::string DefinitionXml(const UiPackage& p) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nvl_package version=\"2.0.0.0\">"
                    "<filename>pkg.exe</filename><name>";
  for (const auto& t : p.texts)
    if (t.name) xml += "<name_xlate lang=\"" + t.lang + "\">" + *t.name + "</name_xlate>";
  xml += "</name>";
  if (p.version) xml += "<version value=\"" + *p.version + "\"/>";
  xml += "<description>";
  for (const auto& t : p.texts)
    if (t.description) xml += "<description_xlate lang=\"" + t.lang + "\">" + *t.description + "</description_xlate>";
  xml += "</description><installation><install>";
  if (!p.command.empty()) xml += "<command>" + p.command + "</command>";
  xml += "</install></installation></nvl_package>";
  return xml;
}

// Package data with the given settings (name, value), an optional license file per
// language and an optional configuration file named with a configuration UI file.
inline std::string PackageDataXml(const std::vector<std::pair<std::string, std::string>>& settings,
                                  const std::vector<std::pair<std::string, std::string>>& licenses = {},
                                  const std::string& configFile = {}, const std::string& returnCodes = {}) {
  std::string xml = "<nv_pkg_data><settings>";
  for (const auto& [name, value] : settings) xml += "<value name=\"" + name + "\" value=\"" + value + "\"/>";
  xml += "</settings>";
  if (!licenses.empty()) {
    xml += "<license>";
    for (const auto& [lang, file] : licenses) xml += "<filename lang=\"" + lang + "\">" + file + "</filename>";
    xml += "</license>";
  }
  if (!configFile.empty())
    xml += "<configuration><configui><filename lang=\"en\">config_ui.xml</filename></configui>"
           "<config_file><filename>" + configFile + "</filename></config_file></configuration>";
  if (!returnCodes.empty()) xml += "<installation><install><returncode_map>" + returnCodes + "</returncode_map></install></installation>";
  return xml + "</nv_pkg_data>";
}

// Writes program's bytes (none when program is empty) followed by the package.
inline bool WriteUiPackage(const std::filesystem::path& program, const std::filesystem::path& out,
                           const UiPackage& p) {
  std::vector<std::uint8_t> image;
  if (!program.empty() && !pack::ReadWholeFile(program, &image)) return false;
  pack::FileSink sink;
  if (!sink.Open(out) || !sink.Write(image.data(), image.size())) return false;
  pack::ZipWriter zip(sink);
  const auto add = [&zip](const UiFile& file) {
    pack::ZipEntryOptions options;
    options.name = file.name;
    options.dosDate = file.dosDate;
    options.dosTime = file.dosTime;
    if (file.declaredSize) {
      options.method = pack::kStored;
      options.bend.uncompressedSize = *file.declaredSize;
      options.bend.compressedSize = static_cast<std::uint32_t>(file.data.size());
    }
    return zip.Add(options, std::string_view(file.data));
  };
  if (!p.definitionEntry.empty() && !add({p.definitionEntry, DefinitionXml(p)})) return false;
  if (!p.packageData.empty() && !add({"nv_data.xml", p.packageData})) return false;
  if (!p.installer.empty()) {
    std::vector<std::uint8_t> bytes;
    if (!pack::ReadWholeFile(p.installer, &bytes)) return false;
    if (!add({p.command, std::string(bytes.begin(), bytes.end())})) return false;
  }
  for (const auto& file : p.files)
    if (!add(file)) return false;
  return zip.Finish() && sink.Close();
}

}  // namespace nv::ui::testing
