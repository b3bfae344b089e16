// Tests of the package definition: loading from small packages written with the ZIP writer,
// the queries of both files as tables, the configuration file (plain and encrypted), the
// license protocol and the search for a definition by its root element.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "archive/package_archive.h"
#include "package/des_crypt.h"
#include "package/package_definition.h"
#include "platform/text.h"
#include "tools/pack/zip_writer.h"

#ifdef _WIN32
#include <windows.h>
#include <oleauto.h>
#endif

namespace nv::package {
namespace {

namespace fs = std::filesystem;

// One archive entry. bend changes recorded entry fields such as the CRC or declared size, so that
// damaged entries can be built.
struct Item {
  std::string name;
  std::string data;
  std::uint16_t method = pack::kDeflated;
  pack::EntryBend bend = {};
};

std::string Definition(const std::string& body, const std::string& version = "2.0.0.0") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nvl_package version=\"" + version + "\">\n" + body +
         "\n</nvl_package>\n";
}

std::string Data(const std::string& body) { return "<?xml version=\"1.0\"?>\n<nv_pkg_data>\n" + body + "\n</nv_pkg_data>\n"; }

// Query results as UTF-8, so that failures print readably; nothing is std::nullopt.
std::optional<std::string> U8(const char16_t* text) {
  // A null query result becomes std::nullopt, so a case expecting nullopt checks that the query
  // returned null.
  if (text == nullptr) return std::nullopt;
  return platform::Utf16ToUtf8(text);
}

// The configuration bytes as every reader sees them: in place, through held access, and on
// Windows as the VARIANT of a one-dimensional SAFEARRAY of bytes with lower bound 0.
void ExpectConfigBytes(const platform::ByteArray& array, const std::string& expected) {
  EXPECT_EQ(std::string(array.begin(), array.end()), expected);
  // The sentinel stays in place if WithBytes never calls the lambda, so the following comparison
  // then fails with readable text.
  std::string accessed = "(not reached)";
  EXPECT_TRUE(array.WithBytes([&](std::span<const std::uint8_t> bytes) {
    accessed.assign(bytes.begin(), bytes.end());
    return true;
  }));
  EXPECT_EQ(accessed, expected);
#ifdef _WIN32
  const auto* variant = static_cast<const VARIANT*>(array.NativeVariant());
  ASSERT_NE(variant, nullptr);
  ASSERT_EQ(V_VT(variant), VT_ARRAY | VT_UI1);
  SAFEARRAY* safeArray = V_ARRAY(variant);
  EXPECT_EQ(::SafeArrayGetDim(safeArray), 1u);
  EXPECT_EQ(::SafeArrayGetElemsize(safeArray), 1u);
  // Impossible bounds: if they were left unwritten, the element count below would come to zero.
  LONG lower = -1, upper = -2;
  ASSERT_HRESULT_SUCCEEDED(::SafeArrayGetLBound(safeArray, 1, &lower));
  ASSERT_HRESULT_SUCCEEDED(::SafeArrayGetUBound(safeArray, 1, &upper));
  EXPECT_EQ(lower, 0);
  // The element count is upper - lower + 1, for example 0..15 gives 16 bytes.
  EXPECT_EQ(static_cast<std::size_t>(upper - lower + 1), expected.size());
#else
  EXPECT_EQ(array.NativeVariant(), nullptr);
#endif
}

// The filename text here, setup.exe, is also what the configuration's DES key depends on; without
// it encrypted configuration cannot load.
const std::string kSimpleDefinition = Definition(
    "<filename>setup.exe</filename>\n"
    "<name><name_xlate lang=\"en\">Tool</name_xlate></name>\n"
    "<installation><install><command>setup.exe</command></install></installation>");

class PackageTest : public ::testing::Test {
 protected:
  // Two random draws make the folder name, so parallel or repeated runs do not share files.
  void SetUp() override {
    std::random_device seed;
    root_ = fs::temp_directory_path() / ("nv_package_" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(root_);
  }
  void TearDown() override {
    // The error_code overload keeps TearDown from throwing if removal fails.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Writes a program file: a stand-in program image followed by the package.
  std::u16string WritePackage(const std::string& fileName, const std::vector<Item>& items) {
    pack::MemorySink sink;
    const std::string image = "MZ stand-in program image";
    EXPECT_TRUE(sink.Write(image.data(), image.size()));
    pack::ZipWriter writer(sink);
    for (const Item& item : items) {
      pack::ZipEntryOptions options;
      options.name = item.name;
      options.method = item.method;
      options.bend = item.bend;
      EXPECT_TRUE(writer.Add(options, item.data)) << writer.error();
    }
    EXPECT_TRUE(writer.Finish()) << writer.error();
    const fs::path path = root_ / fileName;
    EXPECT_TRUE(pack::WriteWholeFile(path, sink.bytes));
    return path.u16string();
  }

  // A package definition loaded from setup.exe holding setup.xml and, when given,
  // nv_data.xml and further entries.
  std::unique_ptr<PackageDefinition> Loaded(const std::string& definition, const std::optional<std::string>& data,
                                            const char16_t* language = u"en", std::vector<Item> more = {}) {
    // setup.xml and nv_data.xml are appended after the extra entries, so the extra entries come
    // first in archive order.
    more.push_back({"setup.xml", definition});
    if (data) more.push_back({"nv_data.xml", *data});
    auto package = std::make_unique<PackageDefinition>();
    const std::u16string path = WritePackage("setup.exe", more);
    // Load always looks for setup.xml. A failed load is reported, yet the object is still returned
    // for its queries.
    EXPECT_TRUE(package->Load(path, u"setup.xml", language));
    return package;
  }

  fs::path root_;
};

// --- Queries of the package definition ------------------------------------------------

using Query = const char16_t* (PackageDefinition::*)() const;

struct DefinitionCase {
  const char* what;
  std::string definition;
  const char16_t* language;
  Query query;
  std::optional<std::string> expected;
};

// Each case writes a fresh setup.exe over the last one and loads it in the case's language; en is
// the fallback when that language has no text.
TEST_F(PackageTest, DefinitionQueries) {
  const std::string enDe =
      "<name><name_xlate lang=\"en\">Tool</name_xlate><name_xlate lang=\"de\">Werkzeug</name_xlate></name>";
  const std::string install = "<installation><install>\n  <command>setup.exe</command>\n"
                              "  <command_params></command_params>\n</install></installation>";
  const DefinitionCase cases[] = {
      {"the language's own text", Definition(enDe), u"de", &PackageDefinition::GetName, "Werkzeug"},
      {"no ja text: falls back to en", Definition(enDe), u"ja", &PackageDefinition::GetName, "Tool"},
      {"neither ja nor en", Definition("<name><name_xlate lang=\"de\">W</name_xlate></name>"), u"ja",
       &PackageDefinition::GetName, std::nullopt},
      {"lang compared without case", Definition("<name><name_xlate lang=\"EN\">Upper</name_xlate></name>"),
       u"en", &PackageDefinition::GetName, "Upper"},
      {"a later element without lang stops both searches",
       Definition("<name><name_xlate lang=\"en\">E</name_xlate><name_xlate>X</name_xlate></name>"), u"de",
       &PackageDefinition::GetName, std::nullopt},
      {"an earlier element without lang does not",
       Definition("<name><name_xlate>X</name_xlate><name_xlate lang=\"en\">E</name_xlate></name>"), u"de",
       &PackageDefinition::GetName, "E"},
      {"the later of two matching elements",
       Definition("<name><name_xlate lang=\"en\">A</name_xlate><name_xlate lang=\"en\">B</name_xlate></name>"),
       u"en", &PackageDefinition::GetName, "B"},
      {"no name element", Definition("<name_xlate lang=\"en\">Top</name_xlate>"), u"en",
       &PackageDefinition::GetName, std::nullopt},
      {"version from its value", Definition("<version value=\"1.2.3.4\"/>"), u"en", &PackageDefinition::GetVersion,
       "1.2.3.4"},
      {"version as text gives nothing", Definition("<version>1.2.3.4</version>"), u"en",
       &PackageDefinition::GetVersion, std::nullopt},
      {"the later version counts", Definition("<version value=\"1\"/><version value=\"2\"/>"), u"en",
       &PackageDefinition::GetVersion, "2"},
      {"description CDATA taken exactly",
       Definition("<description><description_xlate lang=\"en\">\n    <![CDATA[Line one\n  line two ]]>\n"
                  "    </description_xlate></description>"),
       u"en", &PackageDefinition::GetDescription, "Line one\n  line two "},
      {"description plain text", Definition("<description><description_xlate lang=\"en\">abc</description_xlate>"
                                            "</description>"),
       u"en", &PackageDefinition::GetDescription, "abc"},
      {"description text after blanks is lost",
       Definition("<description><description_xlate lang=\"en\">  abc</description_xlate></description>"), u"en",
       &PackageDefinition::GetDescription, std::nullopt},
      {"description CDATA preferred over the last child",
       Definition("<description><description_xlate lang=\"en\"><![CDATA[c]]><b/></description_xlate></description>"),
       u"en", &PackageDefinition::GetDescription, "c"},
      {"empty CDATA", Definition("<description><description_xlate lang=\"en\"><![CDATA[]]></description_xlate>"
                                 "</description>"),
       u"en", &PackageDefinition::GetDescription, std::nullopt},
      {"command", Definition(install), u"en", &PackageDefinition::GetInstallCommand, "setup.exe"},
      {"empty command_params gives nothing", Definition(install), u"en", &PackageDefinition::GetInstallParameters,
       std::nullopt},
      {"trailing blanks stay",
       Definition("<installation><install><command_params>/s /v  </command_params></install></installation>"),
       u"en", &PackageDefinition::GetInstallParameters, "/s /v  "},
      {"text split over lines is joined",
       Definition("<installation><install><command>run\nme.exe</command></install></installation>"), u"en",
       &PackageDefinition::GetInstallCommand, "runme.exe"},
      {"last child an element", Definition("<installation><install><command>a<b/></command></install></installation>"),
       u"en", &PackageDefinition::GetInstallCommand, std::nullopt},
      {"filename", kSimpleDefinition, u"en", &PackageDefinition::GetPackageFileName, "setup.exe"},
      {"another root answers nothing", "<other><filename>x.exe</filename></other>", u"en",
       &PackageDefinition::GetPackageFileName, std::nullopt},
  };
  for (const DefinitionCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto package = Loaded(c.definition, std::nullopt, c.language);
    // ->* is not usable through unique_ptr, so the pointer is dereferenced and .* calls the case's
    // member.
    EXPECT_EQ(U8(((*package).*c.query)()), c.expected);
  }
}

// --- Queries of the package data file -----------------------------------------------------

TEST_F(PackageTest, Settings) {
  // The first setting's name is lower case and is looked up in upper case. The other values show
  // that only a value of exactly "1" turns a setting on.
  const auto package = Loaded(kSimpleDefinition, Data("<settings>\n"
                                                      "  <value name=\"large_window\" value=\"1\"/>\n"
                                                      "  <value name=\"DISABLE_INSTALL_BUTTON\" value=\"yes\"/>\n"
                                                      "  <value name=\"DISABLE_EXTRACT_BUTTON\" value=\" 1\"/>\n"
                                                      "  <value name=\"DISABLE_VIEW_CONTENTS\"/>\n"
                                                      "</settings>"));
  struct Case {
    const char16_t* name;
    std::optional<std::string> value;
    bool on;
  };
  const Case cases[] = {
      {u"LARGE_WINDOW", "1", true},  // names without regard to case
      {u"DISABLE_INSTALL_BUTTON", "yes", false},
      {u"DISABLE_EXTRACT_BUTTON", " 1", false},  // exactly "1" only
      {u"DISABLE_VIEW_CONTENTS", std::nullopt, false},
      {u"NOT_THERE", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.name));
    EXPECT_EQ(U8(package->GetSetting(c.name)), c.value);
    EXPECT_EQ(package->IsSettingOn(c.name), c.on);
  }
}

// Argument sources are matched without regard to case. Return code sources are matched as text,
// while their dest values are read leniently as numbers.
TEST_F(PackageTest, MapArgumentAndReturnCode) {
  const auto package = Loaded(kSimpleDefinition, Data(
      "<installation><install>\n"
      "  <commandline_arg_map><map source=\"/q\" dest=\"/quiet\"/><map source=\"/x\"/></commandline_arg_map>\n"
      "  <returncode_map>\n"
      "    <map source=\"3010\" dest=\"0\"/>\n"
      "    <map source=\"-1\" dest=\"5\"/>\n"
      "    <map source=\"7\" dest=\"abc\"/>\n"
      "    <map source=\"1234567\" dest=\" -12xyz\"/>\n"
      "    <map source=\"-2147483648\" dest=\"99999999999\"/>\n"
      "    <map source=\"01\" dest=\"9\"/>\n"
      "  </returncode_map>\n"
      "</install></installation>"));
  // /q in the map matches /Q from the caller.
  EXPECT_EQ(U8(package->MapArgument(u"/Q")), "/quiet");
  const char16_t* own = u"/other";
  EXPECT_EQ(package->MapArgument(own), own);  // the caller's own pointer
  // A map with no dest behaves as if it were not there and returns the caller's pointer.
  const char16_t* noDest = u"/x";
  EXPECT_EQ(package->MapArgument(noDest), noDest);
  EXPECT_EQ(package->MapArgument(nullptr), nullptr);

  struct Case {
    std::int32_t code, mapped;
  };
  // " -12xyz" shows that the leading blank is skipped and the text after the digits is ignored.
  // 99999999999 is beyond 32 bits and gives INT32_MAX.
  const Case cases[] = {
      {3010, 0},  {-1, 5},          {7, 0},  // a dest without digits is 0
      {1234567, -12},                        // keys longer than five characters work
      {INT32_MIN, INT32_MAX},                // dest saturates
      {1, 1},                                // "01" is not "1"
      {42, 42},
  };
  // The streamed code identifies which case failed.
  for (const Case& c : cases) EXPECT_EQ(package->MapReturnCode(c.code), c.mapped) << c.code;

  // Without maps, or without a package data file, everything comes back unchanged.
  const auto bare = Loaded(kSimpleDefinition, Data("<installation><install/></installation>"));
  EXPECT_EQ(bare->MapReturnCode(3010), 3010);
  EXPECT_EQ(bare->MapArgument(own), own);
}

// --- Loading --------------------------------------------------------------------------------

TEST_F(PackageTest, WithoutPackageDataEverythingHasItsDefault) {
  // Both an absent and a malformed nv_data.xml let the load succeed on the definition alone.
  for (const std::optional<std::string>& data : {std::optional<std::string>(), std::optional<std::string>("<nv_pkg_data><oops>")}) {
    SCOPED_TRACE(data ? "malformed nv_data.xml" : "no nv_data.xml");
    const auto package = Loaded(kSimpleDefinition, data);
    EXPECT_TRUE(package->definition().IsParsed());
    EXPECT_FALSE(package->packageData().IsParsed());
    EXPECT_EQ(U8(package->GetName()), "Tool");
    EXPECT_EQ(package->GetSetting(u"LARGE_WINDOW"), nullptr);
    EXPECT_EQ(package->MapReturnCode(3010), 3010);
    std::uint32_t size = 0;
    // With no license to read, a null buffer fails instead of reporting a size.
    EXPECT_FALSE(package->ReadLicense(nullptr, &size));
    EXPECT_FALSE(package->HasConfigFile());
    EXPECT_EQ(package->ConfigData(), nullptr);
    // The archive path is kept because the load itself succeeded.
    EXPECT_FALSE(package->archivePath().empty());
  }
}

TEST_F(PackageTest, DefinitionFailures) {
  struct Case {
    const char* what;
    std::vector<Item> items;
  };
  pack::EntryBend huge;
  // The real data is far shorter than 0xFFFFFFF0 bytes, so the entry cannot be read as declared.
  huge.uncompressedSize = 0xFFFFFFF0u;  // declares far more than its data can give
  const Case cases[] = {
      {"definition missing", {{"other.xml", kSimpleDefinition}}},
      {"definition malformed", {{"setup.xml", "<nvl_package><filename>x"}}},
      {"definition empty", {{"setup.xml", ""}}},
      {"definition with a wrong CRC", {{"setup.xml", kSimpleDefinition, pack::kDeflated, {.crc = 1234u}}}},
      {"definition declaring 4 GiB", {{"setup.xml", kSimpleDefinition, pack::kDeflated, huge}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackageDefinition package;
    // Each failure leaves no parsed definition, no archive path and no query answers behind.
    EXPECT_FALSE(package.Load(WritePackage("setup.exe", c.items), u"setup.xml", u"de"));
    EXPECT_FALSE(package.definition().IsParsed());
    EXPECT_TRUE(package.archivePath().empty());
    EXPECT_EQ(package.GetPackageFileName(), nullptr);
    EXPECT_EQ(package.language(), u"de");  // the language is taken before the archive opens
  }

  PackageDefinition package;
  EXPECT_FALSE(package.Load((root_ / "missing.exe").u16string(), u"setup.xml", u"fr"));
  EXPECT_EQ(package.language(), u"fr");
  // An empty path fails, and so does an empty definition name below, even though the archive there
  // holds setup.xml.
  EXPECT_FALSE(package.Load(u"", u"setup.xml", nullptr));
  EXPECT_FALSE(package.Load(WritePackage("a.exe", {{"setup.xml", kSimpleDefinition}}), u"", nullptr));
  // The last Load failed, so the object reports no size.
  EXPECT_EQ(package.TotalUncompressedSize(), 0u);  // nothing loaded yet
}

TEST_F(PackageTest, LanguageAndPathLimits) {
  const std::u16string path = WritePackage("setup.exe", {{"setup.xml", Definition(
      "<name><name_xlate lang=\"en\">E</name_xlate><name_xlate lang=\"de\">D</name_xlate></name>")}});
  PackageDefinition package;
  // A three-letter code counts as no language, so en is used and the en name is returned.
  ASSERT_TRUE(package.Load(path, u"setup.xml", u"deu"));  // too long: counts as no language
  EXPECT_EQ(package.language(), u"en");
  EXPECT_EQ(U8(package.GetName()), "E");
  ASSERT_TRUE(package.Load(path, u"setup.xml", u"de"));
  EXPECT_EQ(U8(package.GetName()), "D");
  // A second load starts from scratch, language included, when it gives none.
  ASSERT_TRUE(package.Load(path, u"setup.xml", nullptr));
  EXPECT_EQ(package.language(), u"en");
  // 261 characters is one over the 260-character limit that the configuration names also keep.
  EXPECT_FALSE(package.Load(std::u16string(261, u'a'), u"setup.xml", nullptr));
}

TEST_F(PackageTest, LoadForModuleReplacesOnlyTheLastExtension) {
  // The program is setup.pkg.exe, so the definition looked for is setup.pkg.xml. The decoy
  // setup.xml would give the filename "wrong".
  const std::u16string path = WritePackage("setup.pkg.exe", {{"setup.xml", Definition("<filename>wrong</filename>")},
                                                             {"setup.pkg.xml", kSimpleDefinition}});
  PackageDefinition package;
  ASSERT_TRUE(package.LoadForModule(path, u"en"));
  EXPECT_EQ(U8(package.GetPackageFileName()), "setup.exe");
  EXPECT_EQ(package.archivePath(), path);

  // The dot in the folder name dir.d is not taken as an extension, and backslash, slash and drive
  // colon all end the folder part.
  EXPECT_EQ(BaseName(u"C:\\dir.d\\setup.pkg.exe"), u"setup.pkg");
  EXPECT_EQ(BaseName(u"C:\\dir.d\\setup"), u"setup");
  EXPECT_EQ(BaseName(u"/tmp/a.b/setup.exe"), u"setup");
  EXPECT_EQ(BaseName(u"C:setup.exe"), u"setup");
}

TEST_F(PackageTest, ConfigurationFiles) {
  const std::string plain = "[cfg]\nkey=value\n";
  const std::string configui = "<configui><filename lang=\"en\">ui.xml</filename>"
                               "<filename lang=\"ja\">ui_ja.xml</filename></configui>";
  // file holds the end of the filename start tag, with any attributes, and the name, as in "
  // encrypt=\"1\">cfg.dat" or ">cfg.ini".
  auto configuration = [&](const std::string& file, const std::string& inner = "") {
    return Data("<configuration required=\"1\">" + inner + "<config_file><filename" + file +
                "</filename></config_file></configuration>");
  };
  DesCrypt des;
  des.SetKey(PrepareDesKey("setup.exe"));
  const std::string roundTrip = des.EncryptHex({reinterpret_cast<const std::uint8_t*>("abc"), 3});
  std::string roundTripLower = roundTrip;
  // A lower-case copy of the cipher checks that decryption accepts lower-case hexadecimal digits.
  for (char& ch : roundTripLower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));

  struct Case {
    const char* what;
    std::string data;
    std::vector<Item> entries;
    const char16_t* language;
    // Compared as a whole: the UI file name, the configuration file name, then two flags. In these
    // cases the flags follow required="1" and encrypt="1".
    ConfigFileInfo info;
    std::optional<std::string> bytes;
  };
  // ja finds ui_ja.xml, while fr falls back to en's ui.xml. Encrypting "abc" comes back as "abc"
  // followed by five blanks, filling one 8-byte block.
  const Case cases[] = {
      {"plain", configuration(">cfg.ini", configui), {{"cfg.ini", plain}}, u"ja",
       {u"ui_ja.xml", u"cfg.ini", 1, 0}, plain},
      // Cipher text made by an independent DES with the key "setup.ex".
      {"encrypted", configuration(" encrypt=\"1\">cfg.dat", configui),
       {{"cfg.dat", "0812628AFDC0801749D5F13AB9561BF5"}}, u"fr", {u"ui.xml", u"cfg.dat", 1, 1}, plain},
      {"encrypted by EncryptHex, lower case, padding kept", configuration(" encrypt=\"1\">cfg.dat", configui),
       {{"cfg.dat", roundTripLower}}, u"en", {u"ui.xml", u"cfg.dat", 1, 1}, "abc     "},
      {"encrypt other than 1 is plain", configuration(" encrypt=\"yes\">cfg.dat", configui),
       {{"cfg.dat", "0812628AFDC08017"}}, u"en", {u"ui.xml", u"cfg.dat", 1, 0}, "0812628AFDC08017"},
      {"named but not in the archive", configuration(">cfg.ini", configui), {}, u"en",
       {u"ui.xml", u"cfg.ini", 1, 0}, std::nullopt},
      {"no configui: loaded, yet no config file to show or stage",
       configuration(" encrypt=\"1\">cfg.dat"), {{"cfg.dat", roundTrip}}, u"en", {u"", u"cfg.dat", 1, 1},
       "abc     "},
      {"no config_file: the UI file's element stands in",
       Data("<configuration><configui><filename lang=\"en\">ui.xml</filename></configui></configuration>"),
       {{"ui.xml", "<ui/>"}}, u"en", {u"ui.xml", u"ui.xml", 0, 0}, "<ui/>"},
      {"empty configuration file", configuration(">cfg.ini", configui), {{"cfg.ini", ""}}, u"en",
       {u"ui.xml", u"cfg.ini", 1, 0}, ""},
      {"names over 260 characters count as absent",
       Data("<configuration><configui><filename lang=\"en\">" + std::string(261, 'u') +
            "</filename></configui><config_file><filename>" + std::string(261, 'c') +
            "</filename></config_file></configuration>"),
       {}, u"en", {u"", u"", 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto package = Loaded(kSimpleDefinition, c.data, c.language, c.entries);
    EXPECT_EQ(package->configInfo(), c.info);
    // A configuration file counts only when a UI file name was found, even if configuration data
    // was loaded.
    EXPECT_EQ(package->HasConfigFile(), !c.info.uiFileName.empty());
    EXPECT_EQ(package->ConfigFileName(), c.info.fileName);
    if (c.bytes) {
      ASSERT_NE(package->ConfigData(), nullptr);
      ExpectConfigBytes(*package->ConfigData(), *c.bytes);
    } else {
      EXPECT_EQ(package->ConfigData(), nullptr);
    }
  }
}

// Each case has an encrypted cfg.dat that cannot be turned into bytes. The load fails, yet both
// XML files stay parsed and the configuration name stays known.
TEST_F(PackageTest, ConfigurationThatCannotBeLoadedFailsTheLoad) {
  const std::string data = Data("<configuration><configui><filename lang=\"en\">ui.xml</filename></configui>"
                                "<config_file><filename encrypt=\"1\">cfg.dat</filename></config_file></configuration>");
  struct Case {
    const char* what;
    std::string definition;
    Item config;
  };
  const Case cases[] = {
      {"17 characters", kSimpleDefinition, {"cfg.dat", "0812628AFDC080174"}},
      {"not hexadecimal", kSimpleDefinition, {"cfg.dat", "0812628AFDC0801G49D5F13AB9561BF5"}},
      {"line break at the end", kSimpleDefinition, {"cfg.dat", "0812628AFDC08017\r\n"}},
      {"NUL inside", kSimpleDefinition, {"cfg.dat", std::string("0812628A\0DC08017", 16)}},
      {"no filename text: no key", Definition("<name><name_xlate lang=\"en\">T</name_xlate></name>"),
       {"cfg.dat", "0812628AFDC0801749D5F13AB9561BF5"}},
      {"unreadable entry", kSimpleDefinition, {"cfg.dat", "0812628AFDC08017", pack::kDeflated, {.crc = 7u}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackageDefinition package;
    const std::u16string path =
        WritePackage("setup.exe", {{"setup.xml", c.definition}, {"nv_data.xml", data}, c.config});
    EXPECT_FALSE(package.Load(path, u"setup.xml", u"en"));
    EXPECT_TRUE(package.definition().IsParsed());
    EXPECT_TRUE(package.packageData().IsParsed());
    EXPECT_EQ(package.ConfigFileName(), u"cfg.dat");
    // The archive path is cleared because the load failed.
    EXPECT_TRUE(package.archivePath().empty());
    EXPECT_EQ(package.ConfigData(), nullptr);
  }
}

TEST_F(PackageTest, LoadAfterAFailedLoadKeepsNothingOfIt) {
  // The first attempt fails on its configuration but leaves its package data parsed.
  const std::u16string broken = WritePackage("broken.exe", {
      {"setup.xml", kSimpleDefinition},
      {"nv_data.xml", Data("<settings><value name=\"LARGE_WINDOW\" value=\"1\"/></settings>"
                           "<configuration><configui><filename lang=\"en\">ui.xml</filename></configui>"
                           "<config_file><filename encrypt=\"1\">c.dat</filename></config_file></configuration>")},
      {"c.dat", "not hex"}});
  const std::u16string good = WritePackage("good.exe", {{"setup.xml", kSimpleDefinition}});
  PackageDefinition package;
  ASSERT_FALSE(package.Load(broken, u"setup.xml", u"en"));
  // The failed load still answers from its parsed settings. The next Load must drop them.
  ASSERT_TRUE(package.IsSettingOn(u"LARGE_WINDOW"));
  ASSERT_TRUE(package.Load(good, u"setup.xml", u"en"));
  EXPECT_FALSE(package.IsSettingOn(u"LARGE_WINDOW"));
  EXPECT_FALSE(package.HasConfigFile());
  EXPECT_TRUE(package.ConfigFileName().empty());

  // Reset clears the definition and the path without loading anything in their place.
  EXPECT_TRUE(package.Reset());
  EXPECT_FALSE(package.definition().IsParsed());
  EXPECT_EQ(package.GetName(), nullptr);
  EXPECT_TRUE(package.archivePath().empty());
}

// The language de has no license, so the en entry of 100 bytes is used. The size needed is 105,
// five more than the text, and those five bytes are written as zeros.
TEST_F(PackageTest, ReadLicenseTwoCalls) {
  const std::string license(100, 'L');
  const auto package = Loaded(
      kSimpleDefinition,
      Data("<license><filename lang=\"en\">license.txt</filename><filename lang=\"ja\">license_ja.txt</filename>"
           "</license>"),
      u"de", {{"license.txt", license}, {"license_ja.txt", "J"}});

  std::uint32_t size = 0;
  ASSERT_TRUE(package->ReadLicense(nullptr, &size));
  EXPECT_EQ(size, 105u);

  std::vector<std::uint8_t> small(50, 0xAA);
  std::uint32_t smallSize = 50;
  // A buffer smaller than the size needed is left untouched; the call still succeeds and reports
  // the size needed.
  EXPECT_TRUE(package->ReadLicense(small.data(), &smallSize));
  EXPECT_EQ(smallSize, 105u);
  EXPECT_EQ(small, std::vector<std::uint8_t>(50, 0xAA));  // not touched

  std::vector<std::uint8_t> buffer(110, 0xAA);
  size = 110;
  ASSERT_TRUE(package->ReadLicense(buffer.data(), &size));
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 100), license);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 100, buffer.begin() + 105), std::vector<std::uint8_t>(5, 0));
  EXPECT_EQ(buffer[105], 0xAA);  // only the needed size is cleared

  // size is 110 at this point, which is large enough, so the failure comes from the null buffer.
  EXPECT_FALSE(package->ReadLicense(nullptr, &size));  // big enough, but no buffer
  EXPECT_FALSE(package->ReadLicense(buffer.data(), nullptr));

  // No license for the language nor for en, or a license entry that is not there.
  const auto none = Loaded(kSimpleDefinition, Data("<license><filename lang=\"ja\">l.txt</filename></license>"),
                           u"de", {{"l.txt", "x"}});
  // Neither de nor en has a license here, so the call fails and size keeps its 0.
  size = 0;
  EXPECT_FALSE(none->ReadLicense(nullptr, &size));
  EXPECT_EQ(size, 0u);
  const auto absent = Loaded(kSimpleDefinition, Data("<license><filename lang=\"en\">gone.txt</filename></license>"));
  EXPECT_FALSE(absent->ReadLicense(nullptr, &size));
}

// 1000 + 70000 = 71000 bytes of data plus the definition. The folder entry adds nothing, and no
// nv_data.xml is written.
TEST_F(PackageTest, TotalUncompressedSize) {
  const auto package = Loaded(kSimpleDefinition, std::nullopt, u"en",
                              {{"a.bin", std::string(1000, 'a')}, {"dir/", ""}, {"b.bin", std::string(70000, 'b')}});
  EXPECT_EQ(package->TotalUncompressedSize(), 71000u + kSimpleDefinition.size());
}

TEST_F(PackageTest, FindPackageDefinition) {
  const std::string other = Definition("<filename>other.exe</filename>");
  struct Case {
    const char* what;
    std::vector<Item> items;
    std::optional<std::u16string> found;
  };
  // readme.txt holds a valid definition yet is passed over for its extension, while pkg.XML is
  // found despite its upper-case extension.
  const Case cases[] = {
      {"version 2.0.0.0", {{"readme.txt", kSimpleDefinition}, {"pkg.XML", kSimpleDefinition}}, u"pkg.XML"},
      {"version 1.0.0.0", {{"pkg.xml", Definition("", "1.0.0.0")}}, std::nullopt},
      {"no version attribute", {{"pkg.xml", "<nvl_package><filename>x</filename></nvl_package>"}}, std::nullopt},
      {"first of two in archive order", {{"b.xml", kSimpleDefinition}, {"a.xml", other}}, u"b.xml"},
      {"skips what does not qualify",
       {{"bad.xml", "<nvl_package"}, {"data.xml", Data("")}, {"sub.xml/x.txt", kSimpleDefinition},
        {"crc.xml", kSimpleDefinition, pack::kDeflated, {.crc = 1u}}, {"dir/good.xml", kSimpleDefinition}},
       u"dir/good.xml"},
      {"version without regard to case", {{"v.xml", Definition("", "2.0.0.0")}}, u"v.xml"},
      {"name over 260 characters", {{std::string(257, 'n') + ".xml", kSimpleDefinition}}, std::nullopt},
      {"no entries", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    archive::PackageArchive archive;
    ASSERT_EQ(archive.Open(WritePackage("setup.exe", c.items)), archive::ARC_OK);
    // The sentinel shows that a failed search leaves the caller's name as it was.
    std::u16string name = u"unchanged";
    const bool found = FindPackageDefinition(archive, &name);
    EXPECT_EQ(found, c.found.has_value());
    EXPECT_EQ(name, c.found.value_or(u"unchanged"));
    // A null output pointer is accepted and gives the same answer.
    EXPECT_EQ(FindPackageDefinition(archive, nullptr), found);
  }
}

TEST_F(PackageTest, StartupFallsBackOnTheDefinitionFoundByItsRoot) {
  // The program file was renamed: setup.xml no longer matches renamed.exe.
  const std::u16string path = WritePackage("renamed.exe", {{"setup.xml", kSimpleDefinition}});
  PackageDefinition package;
  // LoadForModule looks for renamed.xml, which is not in the archive, so it fails and the search
  // by root element finds setup.xml.
  ASSERT_FALSE(package.LoadForModule(path, u"en"));
  archive::PackageArchive archive;
  ASSERT_EQ(archive.Open(path), archive::ARC_OK);
  std::u16string name;
  ASSERT_TRUE(FindPackageDefinition(archive, &name));
  ASSERT_TRUE(package.Load(path, name, u"en"));
  EXPECT_EQ(U8(package.GetInstallCommand()), "setup.exe");
}

}  // namespace
}  // namespace nv::package
