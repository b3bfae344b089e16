// The installation program of the tests. It writes what it was given into the file that
// NV_TEST_RECORD names (outside its working folder), one "key=value" line each: its whole
// command line, every argument, its working folder and the text of the configuration file
// NV_TEST_CONFIG names in that folder ("<missing>" when absent). It waits NV_TEST_SLEEP_MS
// milliseconds when told (and leaves an undeletable tree, see below), then ends with the code NV_TEST_EXIT_CODE gives (0 by default).
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string ReadText(const std::u16string& path) {
  nv::platform::File file = nv::platform::File::OpenForRead(path);
  if (!file.IsOpen()) return "<missing>";
  std::string text;
  char buffer[4096];
  std::size_t n = 0;
  while (file.Read(buffer, sizeof buffer, &n) && n > 0) text.append(buffer, n);
  return text;
}

}  // namespace

int nv::platform::ProgramMain(void*) {
  using namespace nv::platform;
  const std::u16string line = WholeCommandLine();
  std::string record = "line=" + Utf16ToUtf8(line) + "\n";
  const std::vector<std::u16string> args = SplitCommandLine(line);
  record += "argc=" + std::to_string(args.size()) + "\n";
  for (std::size_t i = 0; i < args.size(); ++i) record += "arg" + std::to_string(i) + "=" + Utf16ToUtf8(args[i]) + "\n";
  record += "cwd=" + Utf16ToUtf8(CurrentFolder()) + "\n";
  const std::string config = Variable("NV_TEST_CONFIG");
  if (!config.empty()) record += "config=" + ReadText(Utf8ToUtf16(config)) + "\n";

  const std::string target = Variable("NV_TEST_RECORD");
  if (!target.empty()) {
    File out = File::CreateForWrite(Utf8ToUtf16(target));
    if (!out.IsOpen() || !out.Write(record.data(), record.size())) return 250;
  }
  // NV_TEST_DEEP_TREE leaves a tree in the working folder whose full paths grow past what
  // POSIX can name (4,096 bytes): its deletion cannot finish, and what stays must be named.
  if (!Variable("NV_TEST_DEEP_TREE").empty()) {
    const std::u16string name(200, u'd');
    for (int depth = 0; depth < 24; ++depth)
      if (CreatePrivateFolder(name) == CreateFolderResult::Failed || !SetCurrentFolder(name)) break;
  }
  const std::string sleep = Variable("NV_TEST_SLEEP_MS");
  if (!sleep.empty()) SleepMilliseconds(static_cast<std::uint32_t>(std::strtoul(sleep.c_str(), nullptr, 10)));
  const std::string code = Variable("NV_TEST_EXIT_CODE");
  return code.empty() ? 0 : static_cast<int>(std::strtol(code.c_str(), nullptr, 10));
}
