// Writes the seed corpora of the package and DES fuzz targets: small program files that
// exercise each path of package loading, and cipher texts. Run by hand when the formats
// change: package_fuzz_seeds <fuzz/corpus folder>.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "package/des_crypt.h"
#include "tools/pack/zip_writer.h"

namespace {

namespace fs = std::filesystem;

struct Item {
  std::string name;
  std::string data;
  // Entries are compressed with deflate unless a seed asks for stored data.
  std::uint16_t method = nv::pack::kDeflated;
};

// Writes the program image first and the ZIP archive into the same sink after it, so the archive
// starts part way into the file. Returns false at the first image, entry or finish step that
// fails.
bool WritePackage(const fs::path& path, const std::vector<Item>& items) {
  nv::pack::MemorySink sink;
  const std::string image = "MZ stand-in program image";
  if (!sink.Write(image.data(), image.size())) return false;
  nv::pack::ZipWriter writer(sink);
  for (const Item& item : items) {
    nv::pack::ZipEntryOptions options;
    options.name = item.name;
    options.method = item.method;
    if (!writer.Add(options, item.data)) return false;
  }
  // Finish completes the archive in the sink before its bytes go to disk; if it fails, && skips
  // the file write.
  return writer.Finish() && nv::pack::WriteWholeFile(path, sink.bytes);
}

bool WriteText(const fs::path& path, const std::string& text) {
  // The text's chars are reinterpreted as bytes, so seeds may hold any byte value, such as the one
  // in lower_case.
  return nv::pack::WriteWholeFile(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 is for wrong usage and 1 is for a seed that could not be written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: package_fuzz_seeds <fuzz/corpus folder>\n");
    return 2;
  }
  const fs::path corpus = argv[1];
  // The overload without an error_code throws if a folder cannot be made, so a bad corpus path
  // ends the run.
  fs::create_directories(corpus / "package");
  fs::create_directories(corpus / "des");

  // One definition covers two translated names, a version value, a CDATA description spread over
  // lines, and an install command with parameters.
  const std::string definition =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nvl_package version=\"2.0.0.0\">\n"
      "<filename>setup.exe</filename>\n"
      "<name><name_xlate lang=\"en\">Tool</name_xlate><name_xlate lang=\"ja\">Tool JA</name_xlate></name>\n"
      "<version value=\"1.2.3.4\"/>\n"
      "<description><description_xlate lang=\"en\">\n  <![CDATA[Line one\n  line two]]>\n"
      "</description_xlate></description>\n"
      "<installation><install><command>setup.exe</command><command_params>/s</command_params>"
      "</install></installation>\n</nvl_package>\n";
  nv::package::DesCrypt des;
  // The key is prepared from the same name the definition gives as its filename, so this cipher
  // matches packages built from that definition.
  des.SetKey(nv::package::PrepareDesKey("setup.exe"));
  const std::string plain = "[cfg]\nkey=value\n";
  const std::string cipher = des.EncryptHex({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()});
  // The argument is spliced into the config_file filename start tag, so " encrypt=\"1\"" marks
  // cfg.dat as cipher text and "" marks it as plain. The return code map also holds a dest that is
  // not a number.
  auto data = [](const std::string& encrypt) {
    return "<?xml version=\"1.0\"?>\n<nv_pkg_data>\n"
           "<settings><value name=\"LARGE_WINDOW\" value=\"1\"/></settings>\n"
           "<installation><install>\n"
           "<commandline_arg_map><map source=\"/q\" dest=\"/quiet\"/></commandline_arg_map>\n"
           "<returncode_map><map source=\"3010\" dest=\"0\"/><map source=\"-1\" dest=\"abc\"/></returncode_map>\n"
           "</install></installation>\n"
           "<configuration required=\"1\"><configui><filename lang=\"en\">ui.xml</filename></configui>"
           "<config_file><filename" + encrypt + ">cfg.dat</filename></config_file></configuration>\n"
           "<license><filename lang=\"en\">license.txt</filename></license>\n</nv_pkg_data>\n";
  };

  // The &= chain runs every write even after one fails, and ok still records whether any of them
  // failed.
  bool ok = true;
  ok &= WritePackage(corpus / "package" / "full_encrypted", {{"setup.xml", definition},
                                                            {"nv_data.xml", data(" encrypt=\"1\"")},
                                                            {"cfg.dat", cipher},
                                                            {"ui.xml", "<ui/>"},
                                                            {"license.txt", "License text."}});
  // Every entry is stored, not deflated. The plain configuration is used and ui.xml is left out.
  ok &= WritePackage(corpus / "package" / "full_plain_stored", {{"setup.xml", definition, nv::pack::kStored},
                                                               {"nv_data.xml", data(""), nv::pack::kStored},
                                                               {"cfg.dat", plain, nv::pack::kStored},
                                                               {"license.txt", "License", nv::pack::kStored}});
  // The config text ends in G, which is not a hexadecimal digit, so decryption fails after both
  // XML files have parsed.
  ok &= WritePackage(corpus / "package" / "bad_cipher", {{"setup.xml", definition},
                                                        {"nv_data.xml", data(" encrypt=\"1\"")},
                                                        {"cfg.dat", "0123456789ABCDEG"}});
  // No entry is named setup.xml, so loading has to find the definition by its root element in
  // other.xml.
  ok &= WritePackage(corpus / "package" / "found_by_root", {{"readme.txt", "x"}, {"other.xml", definition}});
  ok &= WritePackage(corpus / "package" / "definition_only", {{"setup.xml", definition}});
  ok &= WritePackage(corpus / "package" / "old_version", {{"pkg.xml", "<nvl_package version=\"1.0.0.0\"/>"}});
  ok &= WriteText(corpus / "package" / "not_an_archive", "MZ just a program");

  // Each DES seed is eight characters followed by hexadecimal cipher text. These first eight match
  // the start of the key name used above.
  ok &= WriteText(corpus / "des" / "one_block", "setup.ex85E813540F0AB405");
  ok &= WriteText(corpus / "des" / "config", "setup.ex" + cipher);
  // The escape is closed after \xC0 because a hex escape would otherwise swallow the A digits that
  // follow. The cipher is one block spelled in lower case and then in upper case.
  ok &= WriteText(corpus / "des" / "lower_case", "\xC0" "AAAAAAA85e813540f0ab40585E813540F0AB405");
  // Seventeen digits: one more than a whole 16-digit block.
  ok &= WriteText(corpus / "des" / "bad_length", "setup.ex0123456789ABCDEF0");
  ok &= WriteText(corpus / "des" / "bad_digit", "setup.ex0123456789ABCDEG");
  ok &= WriteText(corpus / "des" / "line_break", "setup.ex0123456789ABCDEF\r\n");
  // Shorter than the eight characters the other seeds put before their cipher.
  ok &= WriteText(corpus / "des" / "short_key", "abc");
  if (!ok) std::fprintf(stderr, "could not write every seed\n");
  return ok ? 0 : 1;
}
