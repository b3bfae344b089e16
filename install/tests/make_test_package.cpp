// Writes the packages of the end-to-end runs: the program's bytes followed by a package.
//   make_test_package KIND PROGRAM INSTALLER OUT
// KIND: full (maps, encrypted configuration, a read-only file), disabled
// (DISABLE_INSTALL_BUTTON), nocommand, found (the definition under another name),
// nodef (no definition), missing (the command names a file the package lacks).
#include <cstdio>
#include <string>

#include "install/tests/package_fixture.h"

int main(int argc, char** argv) {
  using nv::install::testing::PackageFixture;
  if (argc != 5) {
    std::fputs("usage: make_test_package KIND PROGRAM INSTALLER OUT\n", stderr);
    return 64;
  }
  const std::string kind = argv[1];
  const std::filesystem::path out = argv[4];
  PackageFixture f;
  f.definitionEntry = out.stem().string() + ".xml";
  f.fileName = out.filename().string();
  f.installer = argv[3];
  f.parameters = "/p1";
  f.packageData =
      "<nv_pkg_data><installation><install>"
      "<commandline_arg_map><map source=\"/SILENT\" dest=\"/quiet\"/></commandline_arg_map>"
      "<returncode_map><map source=\"7\" dest=\"70\"/><map source=\"2\" dest=\"202\"/></returncode_map>"
      "</install></installation>"
      "<configuration><configui><filename lang=\"en\">config_ui.xml</filename></configui>"
      "<config_file><filename encrypt=\"1\">settings.cfg</filename></config_file></configuration>"
      "</nv_pkg_data>";
  f.files.push_back({"settings.cfg", EncryptForPackage(f, "server=alpha;ok\n")});
  f.files.push_back({"config_ui.xml", "<ui/>"});
  f.files.push_back({"docs/readme.txt", "read me", 0x21, 0100444});
  if (kind == "disabled") {
    f.packageData = "<nv_pkg_data><settings><value name=\"DISABLE_INSTALL_BUTTON\" value=\"1\"/></settings></nv_pkg_data>";
  } else if (kind == "nocommand") {
    f.command.clear();
    f.installer.clear();
  } else if (kind == "found") {
    f.definitionEntry = "other.xml";
  } else if (kind == "nodef") {
    f.definitionEntry.clear();
  } else if (kind == "missing") {
    f.installer.clear();
  } else if (kind != "full") {
    std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
    return 64;
  }
  if (!nv::install::testing::WritePackage(argv[2], out, f)) {
    std::fprintf(stderr, "could not write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
