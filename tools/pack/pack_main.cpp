// norvale-pack: the program.
#include <iostream>

#include "platform/entry.h"
#include "platform/system.h"
#include "tools/pack/packer.h"

int nv::platform::ProgramMain(void*) {
  const int code = nv::pack::RunPacker(nv::platform::ProgramArguments(), std::cout, std::cerr);
  // Standard output is flushed before the exit code is handed back to the platform entry.
  std::cout.flush();
  return code;
}
