#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace fuzz_support
{
    /** For fuzz targets whose model makes its folder tree under HOME: outside the test launcher,
        which gives every run a fresh HOME, points HOME at a temporary folder (removed at exit) so
        that the user's own folders stay untouched. Call from LLVMFuzzerInitialize. */
    inline void useScratchHomeOutsideTheLauncher()
    {
        if (std::getenv("LARKMOOR_TEST_ISOLATED") != nullptr)
            return;
        const char* tmp = std::getenv("TMPDIR");
        static std::string home = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/larkmoor-fuzz-XXXXXX";
        if (mkdtemp(home.data()) == nullptr)
            std::abort();
        setenv("HOME", home.c_str(), 1);
        std::atexit([] { std::filesystem::remove_all(home); });
    }
}
