// Compiled into the plug-in formats' modules (VST 2, VST3, LV2), not into the Standalone
// application. Each of those modules is linked with "--wrap=getenv": every call of getenv in the
// module, the framework's compiled code linked into it among them, comes to __wrap_getenv, and
// __real_getenv is the C library's.

#include "app/HostDisplay.h"

#include <cstring>

extern "C" char* __real_getenv(const char* name);

/** The module's getenv. DISPLAY where the host named no display reads HostDisplay's name of none:
    the framework's plug-in message thread opens the X connection as it starts, when the host makes
    the first instance, and would otherwise connect to ":0" by itself and take the host down with
    that server. Every other name, and DISPLAY where the host named one, reads what the host's
    environment holds. The environment itself is never written: every process the host starts
    would inherit the name, and setenv may free the array that another thread of the host reads.
    Any thread. */
extern "C" __attribute__((visibility("hidden"))) char* __wrap_getenv(const char* name)
{
    char* value = __real_getenv(name);
    if (name == nullptr || std::strcmp(name, "DISPLAY") != 0)
        return value;
    // getenv's callers never write into what it returns.
    return const_cast<char*>(HostDisplay::displayNameFor(value));
}
