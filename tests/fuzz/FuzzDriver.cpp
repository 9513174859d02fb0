// A small stand-in for libFuzzer's driver, for compilers without it: feeds a fuzz target its
// seed inputs and then a bounded number of mutated inputs, deterministically from a seed.
// Every target is linked into its one program; the first argument names the one to run
// (FuzzTargetTable.h). It understands the libFuzzer options that the bounded runs use:
//   -runs=N  -max_total_time=S  -max_len=N  -rss_limit_mb=N  -seed=N  and seed files or folders.
// Mutated inputs stop after N runs or S seconds, whichever comes first.
// Fails when the target crashes (the input is written to "crash-input" in the working folder)
// or when the peak resident memory exceeds the limit.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "FuzzTargetTable.h"

namespace
{
    using Input = std::vector<uint8_t>;

    // The input under test, copied before each run so that the signal handler can write it out. It
    // is empty before the first run; a crash then leaves crash-input as an empty file.
    Input currentInput;

    // This handles both crash signals and SIGALRM. The same path writes the input and the message,
    // and only the message text tells a timeout apart from a crash.
    void writeCurrentInputAndDie(int signalNumber)
    {
        // Only async-signal-safe calls here.
        const int fd = open("crash-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
        {
            if (!currentInput.empty())
            {
                [[maybe_unused]] auto written = write(fd, currentInput.data(), currentInput.size());
            }
            close(fd);
        }
        static const char crashed[] = "fuzz driver: the target crashed; input written to crash-input\n";
        static const char timedOut[] = "fuzz driver: the target took too long; input written to crash-input\n";
        const char* message = signalNumber == SIGALRM ? timedOut : crashed;
        // Subtracting one from sizeof drops the array's terminating null, so the null is not
        // written to stderr.
        const size_t length = signalNumber == SIGALRM ? sizeof(timedOut) - 1 : sizeof(crashed) - 1;
        [[maybe_unused]] auto written = write(2, message, length);
        // The default action is restored first, so the following abort ends the process instead of
        // entering this handler a second time.
        signal(SIGABRT, SIG_DFL);
        abort();
    }

    /** Words that the system's readers give meaning to; inserting them whole finds paths that
        single-byte changes seldom reach. */
    const char* const tokens[] = {
        "odxs",
        "odxe",
        "_",
        "mvp1",
        "ztp1",
        "=",
        "-",
        "<",
        ">",
        "/>",
        "\"",
        "&amp;",
        "&#",
        "<?xml version=\"1.0\"?>",
        "<page",
        "</page>",
        "<pattern",
        "</pattern>",
        "<patternsteps",
        "<step",
        "index=\"",
        "length=\"",
        "\"-1\"",
        "\"0\"",
        "\"512\"",
        "\"99999999\"",
        "\"-2147483648\"",
        "versionCode=\"",
        "\"9.0\"",
        "stepType=\"",
        "noteLength=\"",
        "extraData=\"",
        "inputTransform=\"",
        "scaleNoteJumpArray=\"",
    };

    // Draws every choice from its own mt19937. The same seed, seed inputs and maximum length
    // therefore give the same sequence of mutated inputs on every run.
    class Mutator
    {
    public:
        Mutator(uint32_t seed, size_t maxLength) : random(seed), maxLen(maxLength) {}

        Input mutate(const std::vector<Input>& seeds)
        {
            // With no seeds, mutation starts from an empty input; the insertion cases can still
            // grow it.
            Input in = seeds.empty() ? Input() : seeds[pick(seeds.size())];
            // Stacks one to eight mutations onto a single copy of the chosen seed.
            const auto steps = 1 + pick(8);
            for (size_t i = 0; i < steps; ++i)
                mutateOnce(in, seeds);
            // The cap is applied only after all steps, so intermediate inputs may be longer. With
            // -max_len=0, every mutated input comes out empty.
            if (in.size() > maxLen)
                in.resize(maxLen);
            return in;
        }

    private:
        // Returns a uniform value from 0 to n-1. A request for n equal to 0 returns 0 rather than
        // building a distribution over an empty range.
        size_t pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random); }

        void mutateOnce(Input& in, const std::vector<Input>& seeds)
        {
            // Ranges from 0 to size inclusive, so insertions can also append. It is drawn before
            // the case so that every case shares it.
            const auto pos = pick(in.size() + 1);
            switch (pick(8))
            {
                case 0:
                    if (!in.empty())
                        in[pick(in.size())] ^= (uint8_t) (1u << pick(8));
                    break;
                case 1:
                    if (!in.empty())
                        in[pick(in.size())] = (uint8_t) pick(256);
                    break;
                case 2:
                {
                    const auto n = 1 + pick(16);
                    for (size_t k = 0; k < n; ++k)
                        in.insert(in.begin() + (std::ptrdiff_t) pos, (uint8_t) pick(256));
                    break;
                }
                case 3:
                    // Erases 1 to 33 bytes from pos, clamped to the end. For example, with size
                    // 10, pos 8 and a draw of 5, the range ends at min(10, 14), so two bytes go.
                    if (pos < in.size())
                        in.erase(in.begin() + (std::ptrdiff_t) pos,
                                 in.begin() + (std::ptrdiff_t) std::min(in.size(), pos + 1 + pick(32)));
                    break;
                case 4:
                    if (!in.empty())
                    {
                        const auto from = pick(in.size());
                        // Takes 1 to 64 bytes starting at from, clamped to the end of the input.
                        // The bytes are first copied into piece because inserting a range of the
                        // same vector would read through iterators that the insertion invalidates.
                        const auto len = std::min(in.size() - from, 1 + pick(64));
                        const Input piece(in.begin() + (std::ptrdiff_t) from,
                                          in.begin() + (std::ptrdiff_t)(from + len));
                        in.insert(in.begin() + (std::ptrdiff_t) pos, piece.begin(), piece.end());
                    }
                    break;
                case 5:
                {
                    const char* token = tokens[pick(std::size(tokens))];
                    // Inserts the token's characters without its terminating null.
                    in.insert(in.begin() + (std::ptrdiff_t) pos, token, token + std::strlen(token));
                    break;
                }
                case 6:
                    if (!seeds.empty())
                    {
                        const auto& other = seeds[pick(seeds.size())];
                        if (!other.empty())
                        {
                            const auto from = pick(other.size());
                            // Keeps the input up to pos and then appends the tail of a seed from a
                            // random offset. That seed may be the one the input started from.
                            in.resize(pos);
                            in.insert(in.end(), other.begin() + (std::ptrdiff_t) from, other.end());
                        }
                    }
                    break;
                // Cases 7 and above truncate the input to a random length from 0 to its whole
                // size.
                default: in.resize(pick(in.size() + 1)); break;
            }
        }

        std::mt19937 random;
        size_t maxLen;
    };

    // Reads the file's bytes whole. It fails only when the file cannot be opened; an empty file
    // gives an empty input.
    bool readFile(const std::filesystem::path& path, Input& out)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return false;
        out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return true;
    }

    // Set by -timeout=. At 0, alarm(0) sets no alarm, so an input has no time limit.
    unsigned timeoutSeconds = 0;
    const FuzzTarget* target = nullptr;

    void run(const Input& in)
    {
        currentInput = in;
        // A pending alarm raises SIGALRM inside the target, which is reported as taking too long.
        // Calling alarm(0) afterwards cancels the alarm.
        alarm(timeoutSeconds);
        target->testOneInput(in.data(), in.size());
        alarm(0);
    }
}

int main(int argc, char** argv)
{
    long runs = 1000;
    long maxTotalSeconds = 0;
    size_t maxLen = 4096;
    long rssLimitMb = 2048;
    uint32_t seed = 1;
    std::vector<Input> seeds;

    // If two table entries share a name, the later one is used.
    if (argc > 1)
        for (size_t i = 0; i < numberOfFuzzTargets; ++i)
            if (std::strcmp(fuzzTargets[i].name, argv[1]) == 0)
                target = &fuzzTargets[i];
    if (target == nullptr)
    {
        std::fprintf(stderr, "fuzz driver: the first argument names the target, one of:");
        for (size_t i = 0; i < numberOfFuzzTargets; ++i)
            std::fprintf(stderr, " %s", fuzzTargets[i].name);
        std::fprintf(stderr, "\n");
        // Exit code 2 marks a usage or reading error; 1 marks the memory limit.
        return 2;
    }
    // The target sees its options as libFuzzer passes them, the program's name first.
    argv[1] = argv[0];
    // Drops the target's name, so the remaining arguments start with the program's name.
    --argc;
    ++argv;

    // The target may change argc and argv, and the driver then parses whatever the target leaves.
    if (target->initialize != nullptr)
        target->initialize(&argc, &argv);

    // std::atol returns 0 for text it cannot read. For example, -runs=x gives no mutated runs.
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind("-runs=", 0) == 0)
            runs = std::atol(arg.c_str() + 6);
        else if (arg.rfind("-max_len=", 0) == 0)
            maxLen = (size_t) std::atol(arg.c_str() + 9);
        else if (arg.rfind("-rss_limit_mb=", 0) == 0)
            rssLimitMb = std::atol(arg.c_str() + 14);
        else if (arg.rfind("-max_total_time=", 0) == 0)
            maxTotalSeconds = std::atol(arg.c_str() + 16);
        else if (arg.rfind("-timeout=", 0) == 0)
            timeoutSeconds = (unsigned) std::atol(arg.c_str() + 9);
        else if (arg.rfind("-seed=", 0) == 0)
            seed = (uint32_t) std::strtoul(arg.c_str() + 6, nullptr, 10);
        else if (arg.rfind("-", 0) == 0)
            continue; // other libFuzzer options mean nothing here
        else if (std::filesystem::is_directory(arg))
        {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            // Sorting makes the seed order, and therefore the mutation sequence, independent of
            // the order in which the folder is listed.
            std::sort(files.begin(), files.end());
            for (const auto& f : files)
                if (readFile(f, seeds.emplace_back()) == false)
                    seeds.pop_back();
        }
        else if (!readFile(arg, seeds.emplace_back()))
        {
            std::fprintf(stderr, "fuzz driver: cannot read %s\n", arg.c_str());
            return 2;
        }
    }

    // The handlers are installed only after parsing and initialization, so a crash in the target's
    // initialize writes no crash-input.
    for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGALRM})
        std::signal(s, writeCurrentInputAndDie);

    // Each seed runs once, unmutated, before any mutation begins.
    for (const auto& s : seeds)
        run(s);

    Mutator mutator(seed, maxLen);
    const auto start = std::chrono::steady_clock::now();
    long done = 0;
    for (; done < runs; ++done)
    {
        // The time is checked only before each input, so a slow input can run past the limit. A
        // value of 0 means no time limit.
        if (maxTotalSeconds > 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(maxTotalSeconds))
            break;
        run(mutator.mutate(seeds));
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is taken as kilobytes, so dividing by 1024 gives whole megabytes, rounded down.
    const long peakMb = usage.ru_maxrss / 1024;
    std::printf("fuzz driver: %zu seeds, %ld mutated inputs, seed %u, peak memory %ld MB\n", seeds.size(), done, seed,
                peakMb);
    // ru_maxrss is the peak over the whole process, so a high peak during any single run fails
    // here, after all runs have finished.
    if (peakMb > rssLimitMb)
    {
        std::fprintf(stderr, "fuzz driver: peak memory %ld MB is above the limit of %ld MB\n", peakMb, rssLimitMb);
        return 1;
    }
    return 0;
}
