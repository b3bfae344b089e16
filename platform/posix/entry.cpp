// The entry of the POSIX program: argv is recorded for ProgramArguments.
#include "platform/entry.h"
#include "platform/posix/process_args.h"

int main(int argc, char** argv) {
  nv::platform::posix::SetProgramArguments(argc, argv);
  return nv::platform::ProgramMain(nullptr);
}
