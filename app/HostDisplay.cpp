/*
 * Maps the host's DISPLAY value to what the plug-in modules read, and tests whether it names a
 * real display.
 */
#include "app/HostDisplay.h"

#include <cstdlib>
#include <cstring>

const char* HostDisplay::displayNameFor(const char* named) noexcept
{
    return named == nullptr || *named == 0 ? nameOfNone : named;
}

bool HostDisplay::isNamed()
{
    const char* named = std::getenv("DISPLAY");
    return named != nullptr && *named != 0 && std::strcmp(named, nameOfNone) != 0;
}
