#pragma once

// The process's resident memory as /proc/self/status counts it, for the benchmarks that measure
// what a step costs in memory.

#include <fstream>
#include <string>

namespace peak_memory
{
    /** A line of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1. */
    inline long long statusKilobytes(const std::string& key)
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(key + ":", 0) == 0)
                return std::stoll(line.substr(key.size() + 1));
        return -1;
    }

    /** Starts the count of the peak resident memory afresh; false when the system does not allow it. */
    inline bool reset()
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        return clear.good();
    }

    /** Measures the peak resident memory above what the process held when it was made. */
    class Above
    {
    public:
        Above() : before(statusKilobytes("VmRSS")), counted(reset()) {}

        /** The peak since construction above what was held then, in MB; 0 when the system does
            not let the peak be counted afresh. */
        double megabytes() const { return counted ? (double) (statusKilobytes("VmHWM") - before) / 1024.0 : 0.0; }

    private:
        long long before;
        bool counted;
    };
}
