// Loads a plug-in module as a host does first (dlopen, which runs the module's own
// initialisation and no entry of the format), then tells what the host's environment holds of
// DISPLAY, in this process and in a child it starts. No framework code: the module brings its own.
//
//   larkmoor_module_environment <module file>
//
// Prints "host: <unset or value>; child: <unset or value>"; exits with 1 when the module does not
// load.

#include "DisplayEnvironment.h"

#include <cstdio>
#include <dlfcn.h>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <module file>\n", argv[0]);
        return 2;
    }
    if (dlopen(argv[1], RTLD_NOW | RTLD_LOCAL) == nullptr)
    {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    std::printf("%s\n", display_environment::ofHostAndChild().c_str());
    return 0;
}
