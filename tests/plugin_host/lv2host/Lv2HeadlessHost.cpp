// A small LV2 host without a window, as a render over SSH, a service or a headless session host
// runs a plug-in: it opens no display, loads no user interface and runs blocks at the pace of an
// audio engine. It takes SIGTERM, SIGINT and SIGHUP through a pipe it watches; a quit frees the
// plug-in.
//
//   larkmoor_lv2_headless_host <bundle folder> <plug-in URI>
//
// Prints "host ready" once the plug-in has run its first block. Each line "ping" on its standard
// input is answered with "pong <blocks run>" after one more block, so that a caller can tell a
// host that still runs the plug-in; each line "environment" with what the host's environment holds
// of DISPLAY, in the host and in a child it starts then ("environment host: unset; child: unset").
// Ends with status 0 after a quit, printing how it came ("ended by SIGTERM").

#include "DisplayEnvironment.h"
#include "Lv2Runner.h"
#include "QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    /** A block's length at the sample rate, the pace at which an audio engine asks for blocks. */
    constexpr int blockIntervalMs = (int) (blockSize * 1000 / sampleRate);

    /** The lines read so far from `fd`; returns false at its end. */
    bool readLines(int fd, std::string& pending)
    {
        char buffer[256];
        const auto got = read(fd, buffer, sizeof(buffer));
        if (got == 0)
            return false;
        if (got > 0)
            pending.append(buffer, (size_t) got);
        return true;
    }
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <bundle folder> <plug-in URI>\n", argv[0]);
        return 2;
    }

    const int signals = quit_signals::watch();
    if (signals < 0)
        return 1;

    const char* ending = "a failed wait";
    {
        Lv2Runner plugin(argv[1], argv[2], sampleRate, blockSize);
        if (!plugin.error().empty())
        {
            std::fprintf(stderr, "%s\n", plugin.error().c_str());
            return 1;
        }
        long blocks = 0;
        plugin.run(std::nullopt, {});
        ++blocks;
        std::printf("host ready\n");
        std::fflush(stdout);

        std::string input;
        bool inputOpen = true;
        for (;;)
        {
            pollfd watched[] = {{signals, POLLIN, 0}, {inputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
            if (poll(watched, 2, blockIntervalMs) < 0 && errno != EINTR)
                break;
            unsigned char number = 0;
            if (read(signals, &number, 1) == 1)
            {
                ending = quit_signals::nameOf(number);
                break;
            }
            plugin.run(std::nullopt, {});
            ++blocks;
            if (inputOpen && (watched[1].revents & (POLLIN | POLLHUP)) != 0)
                inputOpen = readLines(STDIN_FILENO, input);
            for (auto end = input.find('\n'); end != std::string::npos; end = input.find('\n'))
            {
                if (input.compare(0, end, "ping") == 0)
                {
                    plugin.run(std::nullopt, {});
                    std::printf("pong %ld\n", ++blocks);
                    std::fflush(stdout);
                }
                else if (input.compare(0, end, "environment") == 0)
                {
                    std::printf("environment %s\n", display_environment::ofHostAndChild().c_str());
                    std::fflush(stdout);
                }
                input.erase(0, end + 1);
            }
        }
    }
    std::printf("ended by %s\n", ending);
    std::fflush(stdout);
    return 0;
}
