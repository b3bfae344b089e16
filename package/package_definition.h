// The package definition: the package's XML definition file, its package data file
// "nv_data.xml" and its configuration file, loaded from the archive, and the queries that
// the rest of the program makes of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/package_archive.h"
#include "platform/byte_array.h"
#include "xml/xml_document.h"

namespace nv::package {

// The longest file name (configuration files, archive paths, found definition names) and
// the longest language code that are accepted. Longer texts count as absent: they are never
// cut to fit.
inline constexpr std::size_t kMaxFileName = 260;
inline constexpr std::size_t kMaxLanguage = 2;

// The entry that holds the package data file, and the format version FindPackageDefinition
// accepts.
inline constexpr char16_t kPackageDataEntry[] = u"nv_data.xml";
inline constexpr char16_t kFormatVersion[] = u"2.0.0.0";

// What the package data file says about the configuration file.
struct ConfigFileInfo {
  std::u16string uiFileName;  // configuration UI file chosen for the language ("configui")
  std::u16string fileName;    // archive entry name of the configuration file ("config_file")
  std::uint8_t required = 0;  // "required" equal to "1"; stored, acted on by nobody
  std::uint8_t encrypted = 0; // "encrypt" equal to "1": the entry holds DES hex text

  friend bool operator==(const ConfigFileInfo&, const ConfigFileInfo&) = default;
};

// The program's one view of the package it carries. Text results point into the two
// document trees (or into the object) and stay valid until the next Reset or Load or the
// destruction of the object; a null result means "nothing".
class PackageDefinition {
 public:
  PackageDefinition();
  PackageDefinition(const PackageDefinition&) = delete;
  PackageDefinition& operator=(const PackageDefinition&) = delete;
  virtual ~PackageDefinition();

  // Forgets everything: no documents, language "en", no archive path, no configuration.
  // Always true.
  bool Reset();

  // Loads the definition named after the program file: the file name of modulePath without
  // its last extension, plus ".xml" (setup.pkg.exe looks for setup.pkg.xml), from the
  // archive at modulePath.
  [[nodiscard]] bool LoadForModule(std::u16string_view modulePath, const char16_t* language);

  // Loads the definition entry entryName, then "nv_data.xml" and the configuration file it
  // names (decrypted when marked so), from the archive at archivePath. language, when given
  // and at most two letters, becomes the language of every language-dependent lookup.
  // True when the definition was read and parsed and, when a configuration entry exists,
  // that entry was read (and decrypted). A missing or malformed "nv_data.xml" and a
  // configuration file that is named but absent are no failure.
  [[nodiscard]] bool Load(std::u16string_view archivePath, std::u16string_view entryName,
                          const char16_t* language);

  // --- Queries of the package data file ("nv_pkg_data") ---
  // The "value" of the settings/value element whose "name" equals name (any case).
  [[nodiscard]] const char16_t* GetSetting(std::u16string_view name) const;
  // True when the setting's value is exactly "1".
  [[nodiscard]] bool IsSettingOn(std::u16string_view name) const;
  // The "dest" of the commandline_arg_map/map whose "source" equals argument (any case);
  // otherwise argument itself (the same pointer).
  [[nodiscard]] const char16_t* MapArgument(const char16_t* argument) const;
  // The "dest" (as a decimal integer, 0 when it has no digits) of the returncode_map/map whose
  // "source" is code written in decimal ("%d"); otherwise code.
  [[nodiscard]] std::int32_t MapReturnCode(std::int32_t code) const;
  // Fills record from the "configuration" element; true when a file name was stored. Fields
  // whose elements are missing are left as they are. Untouched when the package data file
  // is not parsed.
  [[nodiscard]] bool ReadConfiguration(ConfigFileInfo* record) const;
  // License text for the language (or "en"), in two calls: with *size below the needed size
  // (entry size + 5) the needed size is stored and the result is true; with a buffer of at
  // least that size the license is read into it, followed by at least five zero bytes.
  // False when there is no license, no size pointer, no buffer on the second call, or the
  // read fails.
  [[nodiscard]] bool ReadLicense(std::uint8_t* buffer, std::uint32_t* size) const;

  // --- Queries of the package definition ("nvl_package") ---
  [[nodiscard]] const char16_t* GetPackageFileName() const;
  [[nodiscard]] const char16_t* GetName() const;
  [[nodiscard]] const char16_t* GetVersion() const;
  [[nodiscard]] const char16_t* GetDescription() const;
  [[nodiscard]] const char16_t* GetInstallCommand() const;
  [[nodiscard]] const char16_t* GetInstallParameters() const;

  // Sum of the uncompressed sizes of every entry of the loaded archive; 0 before a
  // successful Load or when the archive cannot be opened.
  [[nodiscard]] std::uint64_t TotalUncompressedSize() const;

  // --- What Load stored ---
  // True when the package data file names a configuration UI file for the language or "en".
  [[nodiscard]] bool HasConfigFile() const { return !configInfo_.uiFileName.empty(); }
  // The configuration file's entry name; empty when none is named.
  [[nodiscard]] const std::u16string& ConfigFileName() const { return configInfo_.fileName; }
  // The plain configuration bytes (decrypted when the file was stored encrypted), or null
  // when no configuration file was loaded. On Windows the array is a VARIANT holding a
  // SAFEARRAY of bytes. Owned by this object: callers read it and never clear it.
  [[nodiscard]] const platform::ByteArray* ConfigData() const {
    return configData_.HoldsBytes() ? &configData_ : nullptr;
  }

  [[nodiscard]] const std::u16string& language() const { return language_; }
  [[nodiscard]] const std::u16string& archivePath() const { return archivePath_; }
  [[nodiscard]] const ConfigFileInfo& configInfo() const { return configInfo_; }
  [[nodiscard]] const xml::XmlDocument& definition() const { return definition_; }
  [[nodiscard]] const xml::XmlDocument& packageData() const { return packageData_; }

 private:
  // The child of parent named childName whose "lang" is the language, else "en"; only the
  // "en" search, over the top level, when parent is missing.
  const xml::XmlNode* SelectByLanguage(const xml::XmlDocument& document, const xml::XmlNode* parent,
                                       std::u16string_view childName) const;
  bool LoadConfiguration(const archive::PackageArchive& archive);

  xml::XmlDocument definition_;
  xml::XmlDocument packageData_;
  std::u16string language_;
  std::u16string archivePath_;
  platform::ByteArray configData_;
  ConfigFileInfo configInfo_;
};

// Finds the package definition among the archive's entries when it does not bear the
// program's name: the first entry (in archive order) whose name ends in ".xml" (any case)
// and whose root element is nvl_package with "version" equal to "2.0.0.0" (any case).
// Entries that cannot be read, do not parse, or whose name is over kMaxFileName characters
// are passed over. On success the entry's name is stored in *name when name is given.
[[nodiscard]] bool FindPackageDefinition(const archive::PackageArchive& archive, std::u16string* name);

// The file name of path without its last extension ("C:\a\setup.pkg.exe" gives
// "setup.pkg"); "\" and "/" separate folders.
[[nodiscard]] std::u16string BaseName(std::u16string_view path);

}  // namespace nv::package
