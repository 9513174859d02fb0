#pragma once

// What a host's environment holds of DISPLAY, in the host process and in a child it starts
// afterwards: a plug-in module must leave it as the host set it.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace display_environment
{
    /** "unset", or "set to '<value>'". */
    inline std::string describe(const char* value)
    {
        return value == nullptr ? std::string("unset") : "set to '" + std::string(value) + "'";
    }

    /** DISPLAY in the calling process and in a shell it starts now:
        "host: <what>; child: <what>". */
    inline std::string ofHostAndChild()
    {
        std::string child = "not started";
        if (auto* shell =
                popen("if [ -z \"${DISPLAY+x}\" ]; then echo unset; else echo \"set to '$DISPLAY'\"; fi", "r"))
        {
            char line[256] = {};
            child = std::fgets(line, sizeof(line), shell) != nullptr ? std::string(line) : std::string("silent");
            pclose(shell);
            while (!child.empty() && (child.back() == '\n' || child.back() == '\r'))
                child.pop_back();
        }
        return "host: " + describe(std::getenv("DISPLAY")) + "; child: " + child;
    }
}
