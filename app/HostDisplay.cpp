#include "app/HostDisplay.h"

#include <cstdlib>
#include <cstring>

void HostDisplay::nameNoneWhereNoneIsNamed()
{
    const char* named = std::getenv("DISPLAY");
    if (named == nullptr || *named == 0)
        setenv("DISPLAY", nameOfNone, 1);
}

bool HostDisplay::isNamed()
{
    const char* named = std::getenv("DISPLAY");
    return named != nullptr && *named != 0 && std::strcmp(named, nameOfNone) != 0;
}
