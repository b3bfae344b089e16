// Writes the packages that the main dialog's end-to-end run and the screenshots use: the
// program's bytes followed by a package whose definition is named after OUT.
//   make_ui_package KIND PROGRAM INSTALLER OUT
// KIND: e2e (a license to accept, exit code 7 mapped to 70), showcase (English and Japanese
// texts, a configuration file, a license in both languages), showcase-large (the same in the
// tall main dialog). INSTALLER "-" stores no installation program.
#include <cstdio>
#include <string>

#include "ui/tests/ui_package.h"

namespace {

using nv::ui::testing::PackageDataXml;
using nv::ui::testing::UiFile;
using nv::ui::testing::UiPackage;
using nv::ui::testing::UiTexts;

constexpr std::uint16_t Date(int year, int month, int day) {
  return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}
constexpr std::uint16_t Time(int hour, int minute, int second) {
  return static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2);
}

UiPackage E2e() {
  UiPackage p;
  p.packageData = PackageDataXml({}, {{"en", "license.txt"}}, {}, "<map source=\"7\" dest=\"70\"/>");
  p.files.push_back({"license.txt", "Terms of the test package."});
  return p;
}

UiPackage Showcase(bool large) {
  UiPackage p;
  // Line breaks reach the description only inside CDATA; the tall dialog gets a paragraph
  // more to fill it.
  const std::string moreEn = large ? "\n\nChoose Install to run the installation program, or Extract... to copy "
                                     "the files into a folder of your choice."
                                   : "";
  const std::string moreJa = large ? "\n\n[インストール] を押すとインストール プログラムが実行されます。"
                                     "[展開...] を押すと、選んだフォルダにファイルがコピーされます。"
                                   : "";
  p.texts = {
      UiTexts{"en", "Norvale Sample Tools",
              "<![CDATA[Sample tools for trying out Norvale Package Setup.\n"
              "Installs the command-line tools and their documentation." + moreEn + "]]>"},
      UiTexts{"ja", "Norvale サンプル ツール",
              "<![CDATA[Norvale Package Setup を試すためのサンプル ツールです。\n"
              "コマンドライン ツールと説明書をインストールします。" + moreJa + "]]>"},
  };
  p.version = "2.4.1.0";
  std::vector<std::pair<std::string, std::string>> settings;
  if (large) settings.push_back({"LARGE_WINDOW", "1"});
  p.packageData = PackageDataXml(settings, {{"en", "docs/license.txt"}, {"ja", "docs/license_ja.txt"}}, "settings.cfg");
  const auto stamp = [](std::string name, std::string data, int hour, int minute) {
    return UiFile{std::move(name), std::move(data), Date(2024, 6, 1), Time(hour, minute, 0)};
  };
  p.files = {
      stamp("settings.cfg", "server=sample.example\nport=8080\n", 14, 30),
      stamp("config_ui.xml", "<ui/>", 9, 15),
      stamp("docs/readme.txt", std::string(2200, 'r'), 9, 15),
      stamp("docs/license.txt",
            "NORVALE SAMPLE TOOLS LICENSE AGREEMENT\n\n"
            "1. You may install and use the sample tools on any number of computers.\n"
            "2. The tools come without warranty of any kind.\n"
            "3. Press Accept to agree to these terms and go on with the installation.\n",
            9, 15),
      stamp("docs/license_ja.txt",
            // Shift-JIS, as a license text is read in the system's code page.
            "Norvale \203T\203\223\203v\203\213 \203c\201[\203\213 \216g\227p\213\226\221\370\214_\226\361\217\221\n\n"
            "\202\261\202\314\203\\\203t\203g\203E\203F\203A\202\315\201A\216\216\227p\202\314\202\275\202\337\202\314"
            "\203T\203\223\203v\203\213\202\305\202\267\201B\n"
            "\201uAccept\201v\202\360\211\237\202\267\202\306\201A\203C\203\223\203X\203g\201[\203\213\202\252\216n"
            "\202\334\202\350\202\334\202\267\201B\n",
            9, 15),
      stamp("tools/convert.exe", std::string(48128, 'c'), 11, 2),
      stamp("tools/report.exe", std::string(30720, 'p'), 11, 2),
      stamp("data/samples.dat", std::string(131072, 'd'), 23, 59),
  };
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: make_ui_package KIND PROGRAM INSTALLER OUT\n", stderr);
    return 64;
  }
  const std::string kind = argv[1];
  UiPackage p;
  if (kind == "e2e") {
    p = E2e();
  } else if (kind == "showcase" || kind == "showcase-large") {
    p = Showcase(kind == "showcase-large");
  } else {
    std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
    return 64;
  }
  const std::filesystem::path out = argv[4];
  p.definitionEntry = out.stem().string() + ".xml";
  if (std::string(argv[3]) != "-") p.installer = argv[3];
  if (!nv::ui::testing::WriteUiPackage(argv[2], out, p)) {
    std::fprintf(stderr, "could not write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
