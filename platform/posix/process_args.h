// main hands the program's arguments to the platform layer here.
#pragma once

namespace nv::platform::posix {
void SetProgramArguments(int argc, char** argv);
}
