// Loading the package definition, the package data file and the configuration file from the
// archive, the queries of the two documents, and the search for a definition by its root.
#include "package/package_definition.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <new>
#include <string>

#include "archive/entry_stream.h"
#include "package/des_crypt.h"
#include "platform/text.h"

namespace nv::package {

namespace {

using archive::ArchiveEntry;
using archive::PackageArchive;
using xml::XmlDocument;
using xml::XmlNode;

// Reads a whole entry into bytes; false when it cannot be read in full or its CRC differs.
// The buffer grows with the data actually delivered rather than being sized by the entry's
// declared size up front: a few bytes of archive that declare gigabytes must not make the
// program ask for them.
bool ReadWholeEntry(const ArchiveEntry& entry, std::vector<std::uint8_t>* bytes) {
  constexpr std::size_t kChunk = 64 * 1024;
  bytes->clear();
  archive::EntryStream stream(entry);
  if (stream.OpenStream() != archive::ARC_OK) return false;
  try {
    while (stream.uncompressedRemaining() > 0) {
      const std::size_t at = bytes->size();
      const std::size_t want = std::min<std::size_t>(kChunk, stream.uncompressedRemaining());
      bytes->resize(at + want);
      std::size_t delivered = 0;
      const int status = stream.ReadStream(bytes->data() + at, want, &delivered);
      bytes->resize(at + delivered);
      if (status != archive::ARC_OK || delivered == 0) {
        (void)stream.CloseStream();
        return false;
      }
    }
  } catch (const std::bad_alloc&) {
    (void)stream.CloseStream();
    return false;
  }
  return stream.CloseStream() == archive::ARC_OK;
}

// The text of an element: the text of its first child in list order (its last child in the
// document) when that is character data. Never trimmed.
const char16_t* ElementText(const XmlNode* element) {
  if (element == nullptr) return nullptr;
  const XmlNode* child = element->FirstChild();
  if (child == nullptr || child->Type() != XmlNode::kCharacterData) return nullptr;
  return child->GetText();
}

// A file name text, absent when it is longer than the program accepts.
const char16_t* FileNameText(const XmlNode* element) {
  const char16_t* text = ElementText(element);
  if (text == nullptr || std::u16string_view(text).size() > kMaxFileName) return nullptr;
  return text;
}

bool IsOne(const char16_t* value) { return value != nullptr && std::u16string_view(value) == u"1"; }

// The run-time library's wide text to integer conversion: optional leading white space, an
// optional sign, decimal digits up to the first other character; 0 without digits. Values
// beyond the 32-bit range saturate.
std::int32_t TextToInt(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > std::int64_t{INT_MAX} + 1) break;
  }
  if (negative) value = -value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

bool EndsWithXmlExtension(std::u16string_view name) {
  const std::size_t slash = name.find_last_of(u"\\/");
  const std::u16string_view file = slash == std::u16string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = file.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  return xml::CompareNoCase(file.substr(dot), u".xml") == 0;
}

}  // namespace

std::u16string BaseName(std::u16string_view path) {
  std::size_t start = (path.size() >= 2 && path[1] == u':') ? 2 : 0;  // a drive "C:"
  const std::size_t slash = path.find_last_of(u"\\/");
  if (slash != std::u16string_view::npos && slash + 1 > start) start = slash + 1;
  std::u16string_view file = path.substr(start);
  const std::size_t dot = file.rfind(u'.');
  if (dot != std::u16string_view::npos) file = file.substr(0, dot);
  return std::u16string(file);
}

PackageDefinition::PackageDefinition() { Reset(); }

PackageDefinition::~PackageDefinition() { Reset(); }

bool PackageDefinition::Reset() {
  configData_.Clear();
  language_ = u"en";
  configInfo_ = ConfigFileInfo{};
  archivePath_.clear();
  packageData_.Clear();
  definition_.Clear();
  return true;
}

bool PackageDefinition::LoadForModule(std::u16string_view modulePath, const char16_t* language) {
  if (modulePath.empty()) return false;
  return Load(modulePath, BaseName(modulePath) + u".xml", language);
}

bool PackageDefinition::Load(std::u16string_view archivePath, std::u16string_view entryName,
                             const char16_t* language) {
  // An empty argument stands for a missing one; a path the program could not keep is refused
  // rather than cut.
  if (archivePath.empty() || entryName.empty() || archivePath.size() > kMaxFileName) return false;
  if (!archivePath_.empty()) Reset();
  if (language != nullptr) {
    const std::u16string_view code(language);
    if (code.size() <= kMaxLanguage) language_ = code;  // a longer code counts as none
  }

  PackageArchive archive;
  if (archive.Open(archivePath) != archive::ARC_OK) return false;

  std::vector<std::uint8_t> bytes;
  const ArchiveEntry* entry = archive.FindEntry(entryName);
  if (entry == nullptr || !ReadWholeEntry(*entry, &bytes) ||
      definition_.Parse(bytes.data(), bytes.size()) != xml::kParseOk) {
    definition_.Clear();
    return false;
  }

  // The definition is in. Whatever an earlier failed attempt left of the package data and
  // the configuration belongs to another package: start them afresh.
  packageData_.Clear();
  configInfo_ = ConfigFileInfo{};
  configData_.Clear();

  // A package data file that does not parse counts as absent. One that is there but cannot
  // be read (a failing disk, damaged data) fails the load: going on without it would install
  // without the package's configuration and return-code map.
  const ArchiveEntry* data = archive.FindEntry(kPackageDataEntry);
  if (data != nullptr && !ReadWholeEntry(*data, &bytes)) return false;
  if (data != nullptr && packageData_.Parse(bytes.data(), bytes.size()) == xml::kParseOk &&
      ReadConfiguration(&configInfo_)) {
    if (!LoadConfiguration(archive)) return false;
  }

  archivePath_ = archivePath;
  return true;
}

bool PackageDefinition::LoadConfiguration(const PackageArchive& archive) {
  const ArchiveEntry* entry = archive.FindEntry(configInfo_.fileName);
  if (entry == nullptr) return true;  // named but not carried: loaded without configuration

  std::vector<std::uint8_t> bytes;
  if (!ReadWholeEntry(*entry, &bytes)) return false;
  configData_.Clear();
  if (!configInfo_.encrypted) return configData_.Assign(bytes);

  // The key is the definition's file name text in the ANSI code page; a package without
  // one has no key, and its configuration cannot be decrypted.
  const char16_t* keyText = GetPackageFileName();
  if (keyText == nullptr) return false;
  try {
    DesCrypt des;
    des.SetKey(PrepareDesKey(platform::ToAnsi(keyText)));
    std::vector<std::uint8_t> plain;
    // The whole entry is the cipher text: a NUL inside it is a bad character, not its end.
    des.DecryptHex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &plain);
    return configData_.Assign(plain);
  } catch (const DesCryptException&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

const XmlNode* PackageDefinition::SelectByLanguage(const XmlDocument& document, const XmlNode* parent,
                                                   std::u16string_view childName) const {
  if (parent != nullptr) {
    if (const XmlNode* found = document.FindChild(parent, childName, u"lang", language_.c_str())) return found;
  }
  return document.FindChild(parent, childName, u"lang", u"en");
}

const char16_t* PackageDefinition::GetSetting(std::u16string_view name) const {
  const XmlNode* top = packageData_.FindChild(nullptr, u"nv_pkg_data");
  const XmlNode* settings = top ? packageData_.FindChild(top, u"settings") : nullptr;
  if (settings == nullptr) return nullptr;
  const std::u16string wanted(name);
  const XmlNode* value = packageData_.FindChild(settings, u"value", u"name", wanted.c_str());
  return value ? value->GetAttribute(u"value") : nullptr;
}

bool PackageDefinition::IsSettingOn(std::u16string_view name) const { return IsOne(GetSetting(name)); }

const char16_t* PackageDefinition::MapArgument(const char16_t* argument) const {
  // A null argument would turn the lookup into a search by name only.
  if (argument == nullptr) return argument;
  const XmlNode* node = packageData_.FindChild(nullptr, u"nv_pkg_data");
  for (std::u16string_view step : {u"installation", u"install", u"commandline_arg_map"})
    if (node) node = packageData_.FindChild(node, step);
  if (node == nullptr) return argument;
  const XmlNode* map = packageData_.FindChild(node, u"map", u"source", argument);
  const char16_t* dest = map ? map->GetAttribute(u"dest") : nullptr;
  return dest ? dest : argument;
}

std::int32_t PackageDefinition::MapReturnCode(std::int32_t code) const {
  const XmlNode* node = packageData_.FindChild(nullptr, u"nv_pkg_data");
  for (std::u16string_view step : {u"installation", u"install", u"returncode_map"})
    if (node) node = packageData_.FindChild(node, step);
  if (node == nullptr) return code;
  // The whole "%d" text of the code, however long.
  const std::string digits = std::to_string(code);
  const std::u16string key(digits.begin(), digits.end());
  const XmlNode* map = packageData_.FindChild(node, u"map", u"source", key.c_str());
  const char16_t* dest = map ? map->GetAttribute(u"dest") : nullptr;
  return dest ? TextToInt(dest) : code;
}

bool PackageDefinition::ReadConfiguration(ConfigFileInfo* record) const {
  if (record == nullptr || !packageData_.IsParsed()) return false;
  const XmlNode* top = packageData_.FindChild(nullptr, u"nv_pkg_data");
  const XmlNode* configuration = top ? packageData_.FindChild(top, u"configuration") : nullptr;
  const XmlNode* configui = nullptr;
  if (configuration) {
    record->required = IsOne(configuration->GetAttribute(u"required")) ? 1 : 0;
    configui = packageData_.FindChild(configuration, u"configui");
  }

  bool stored = false;
  const XmlNode* fileElement = SelectByLanguage(packageData_, configui, u"filename");
  if (const char16_t* text = FileNameText(fileElement)) {
    record->uiFileName = text;
    stored = true;
  }

  // Without a config_file element the configuration UI file's element stands for the
  // configuration file too: packages made for earlier versions of this program rely on it.
  if (configuration) {
    if (const XmlNode* configFile = packageData_.FindChild(configuration, u"config_file"))
      fileElement = packageData_.FindChild(configFile, u"filename");
  }
  if (fileElement) {
    record->encrypted = IsOne(fileElement->GetAttribute(u"encrypt")) ? 1 : 0;
    if (const char16_t* text = FileNameText(fileElement)) {
      record->fileName = text;
      stored = true;
    }
  }
  return stored;
}

bool PackageDefinition::ReadLicense(std::uint8_t* buffer, std::uint32_t* size) const {
  if (!packageData_.IsParsed() || size == nullptr || archivePath_.empty()) return false;
  PackageArchive archive;
  if (archive.Open(archivePath_) != archive::ARC_OK) return false;

  const XmlNode* top = packageData_.FindChild(nullptr, u"nv_pkg_data");
  const XmlNode* license = top ? packageData_.FindChild(top, u"license") : nullptr;
  const char16_t* name = ElementText(SelectByLanguage(packageData_, license, u"filename"));
  const ArchiveEntry* entry = name ? archive.FindEntry(name) : nullptr;
  if (entry == nullptr) return false;

  // Five zero bytes end the text whether it is read as 8-bit or as 16-bit characters.
  const std::uint64_t needed = std::uint64_t{entry->uncompressedSize()} + 5;
  if (needed > std::numeric_limits<std::uint32_t>::max()) return false;
  if (*size < needed) {
    *size = static_cast<std::uint32_t>(needed);
    return true;
  }
  if (buffer == nullptr) return false;
  std::fill(buffer, buffer + needed, std::uint8_t{0});
  return entry->ReadToMemory(buffer, entry->uncompressedSize()) == archive::ARC_OK;
}

const char16_t* PackageDefinition::GetPackageFileName() const {
  const XmlNode* top = definition_.FindChild(nullptr, u"nvl_package");
  return top ? ElementText(definition_.FindChild(top, u"filename")) : nullptr;
}

const char16_t* PackageDefinition::GetName() const {
  const XmlNode* top = definition_.FindChild(nullptr, u"nvl_package");
  const XmlNode* name = top ? definition_.FindChild(top, u"name") : nullptr;
  return ElementText(SelectByLanguage(definition_, name, u"name_xlate"));
}

const char16_t* PackageDefinition::GetVersion() const {
  const XmlNode* top = definition_.FindChild(nullptr, u"nvl_package");
  const XmlNode* version = top ? definition_.FindChild(top, u"version") : nullptr;
  return version ? version->GetAttribute(u"value") : nullptr;
}

const char16_t* PackageDefinition::GetDescription() const {
  const XmlNode* top = definition_.FindChild(nullptr, u"nvl_package");
  const XmlNode* description = top ? definition_.FindChild(top, u"description") : nullptr;
  const XmlNode* selected = SelectByLanguage(definition_, description, u"description_xlate");
  if (selected == nullptr) return nullptr;
  // A CDATA section keeps the description's layout; only without one does the text count.
  if (const XmlNode* cdata = selected->FindChildByName(u"#CDATA")) return cdata->GetText();
  return ElementText(selected);
}

const char16_t* PackageDefinition::GetInstallCommand() const {
  const XmlNode* node = definition_.FindChild(nullptr, u"nvl_package");
  for (std::u16string_view step : {u"installation", u"install", u"command"})
    if (node) node = definition_.FindChild(node, step);
  return ElementText(node);
}

const char16_t* PackageDefinition::GetInstallParameters() const {
  const XmlNode* node = definition_.FindChild(nullptr, u"nvl_package");
  for (std::u16string_view step : {u"installation", u"install", u"command_params"})
    if (node) node = definition_.FindChild(node, step);
  return ElementText(node);
}

std::uint64_t PackageDefinition::TotalUncompressedSize() const {
  if (archivePath_.empty()) return 0;
  PackageArchive archive;
  if (archive.Open(archivePath_) != archive::ARC_OK) return 0;
  std::uint64_t total = 0;
  for (const ArchiveEntry& entry : archive.Entries()) total += entry.uncompressedSize();
  return total;
}

bool FindPackageDefinition(const PackageArchive& archive, std::u16string* name) {
  XmlDocument document;
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t i = 0; i < archive.EntryCount(); ++i) {
    const ArchiveEntry* entry = archive.EntryAt(i);
    if (entry == nullptr || !EndsWithXmlExtension(entry->wideName())) continue;
    if (entry->wideName().size() > kMaxFileName) continue;  // no caller could hold the name
    if (!ReadWholeEntry(*entry, &bytes)) continue;
    if (document.Parse(bytes.data(), bytes.size()) != xml::kParseOk) continue;
    if (document.FindChild(nullptr, u"nvl_package", u"version", kFormatVersion) == nullptr) continue;
    if (name) *name = entry->wideName();
    return true;
  }
  return false;
}

}  // namespace nv::package
