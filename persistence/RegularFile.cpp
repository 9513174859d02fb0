/*
 * Reads files only after the opened descriptor proves to be a regular file. Reader opens without
 * blocking, classifies the file with fstat, and records its size and identity; readAt reads by
 * position, clamped to that size. load builds a Reader, applies the Longer rule first to the
 * claimed size and then to the bytes actually read, and fills data only on success. read, loadText
 * and readText wrap load, and findFiles hands the search to FolderWalk.
 */
#include "persistence/RegularFile.h"

#include "core/FolderWalk.h"
#include "core/StringTools.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::Reader::Reader(const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return;

    // A device is not even opened (opening some has effects of its own) when its name already
    // tells; the opened file is checked again, since the name may lead elsewhere meanwhile.
    struct stat named;
    // stat follows links, so a link to a device is caught here too and a folder reports missing; a
    // failed stat falls through to open, which gives the real error.
    if (stat(path.toRawUTF8(), &named) == 0 && !S_ISREG(named.st_mode))
    {
        outcome = S_ISDIR(named.st_mode) ? Outcome::missing : Outcome::notRegular;
        return;
    }

    // Not blocking: opening a named pipe would otherwise wait for a writer.
    descriptor = open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
    {
        // ENOENT, ENOTDIR and ELOOP (a loop of links) count as missing; a denied permission or any
        // other error counts as unreadable.
        outcome = errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? Outcome::missing : Outcome::unreadable;
        return;
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        outcome = Outcome::unreadable;
    else if (S_ISDIR(status.st_mode))
        outcome = Outcome::missing;
    else if (!S_ISREG(status.st_mode) || status.st_size < 0)
        outcome = Outcome::notRegular;
    else
        outcome = Outcome::read;
    // Any other outcome closes the descriptor and resets it to -1, so the destructor and readAt
    // treat the file as not open.
    if (outcome != Outcome::read)
    {
        close(descriptor);
        descriptor = -1;
        return;
    }
    size = (juce::int64) status.st_size;
    // Any change of device, inode, size or either time gives different text.
    identity << (juce::int64) status.st_dev << ":" << (juce::int64) status.st_ino << ":" << size << ":"
             << (juce::int64) status.st_mtim.tv_sec << "." << (juce::int64) status.st_mtim.tv_nsec << ":"
             << (juce::int64) status.st_ctim.tv_sec << "." << (juce::int64) status.st_ctim.tv_nsec;
}

RegularFile::Reader::~Reader()
{
    if (descriptor >= 0)
        close(descriptor);
}

juce::int64 RegularFile::Reader::readAt(juce::int64 position, void* buffer, size_t count) const
{
    if (descriptor < 0 || position < 0)
        return -1;
    if (position >= size)
        return 0;
    // Example: size 100, position 90 and count 50 read at most 10 bytes; an interrupted pread is
    // retried.
    count = (size_t) juce::jmin((juce::int64) count, size - position);
    for (;;)
    {
        const auto got = pread(descriptor, buffer, count, (off_t) position);
        if (got >= 0)
            return (juce::int64) got;
        if (errno != EINTR)
            return -1;
    }
}

RegularFile::Outcome RegularFile::load(const juce::File& file, size_t maxBytes, juce::MemoryBlock& data, Longer longer)
{
    // data is emptied first, so every early return leaves it empty.
    data.reset();
    const Reader opened(file);
    if (opened.outcome != Outcome::read)
        return opened.outcome;
    const bool cutShort = longer == Longer::cutShort;
    // Refused modes reject on the claimed size before reading; cutShort never does.
    // refusedPastItsSize then lowers the limit to the claimed size, so any byte beyond it makes
    // the file notRegular.
    if (!cutShort && (juce::uint64) opened.size > (juce::uint64) maxBytes)
        return Outcome::tooLarge;
    const bool pastItsSize = longer == Longer::refusedPastItsSize;
    if (pastItsSize)
        maxBytes = (size_t) opened.size;

    // The size may change while the file is read, and files of /proc claim none at all: the
    // limit holds for what is actually read.
    juce::MemoryBlock content;
    // Room for what the file claims and a byte more to see it end: a large file is not moved
    // while it grows.
    if ((juce::uint64) opened.size < (juce::uint64) maxBytes)
        content.setSize((size_t) opened.size + 1);
    {
        juce::MemoryOutputStream out(content, false);
        char buffer[65536];
        size_t total = 0;
        for (;;)
        {
            const auto got = ::read(opened.descriptor, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return Outcome::unreadable;
            // A chunk larger than what the limit leaves rejects the whole file: with a limit of 10
            // and 8 bytes read, a next chunk of 5 gives tooLarge; with cutShort it is trimmed to 2
            // instead.
            if ((size_t) got > maxBytes - total && !cutShort)
                return pastItsSize ? Outcome::notRegular : Outcome::tooLarge;
            if (got == 0)
                break;
            const auto kept = juce::jmin((size_t) got, maxBytes - total);
            total += kept;
            out.write(buffer, kept);
            // In cutShort mode reading stops at the limit, so a file that streams without end
            // still finishes.
            if (total == maxBytes && cutShort)
                break;
        }
    }
    // The stream was destroyed at the end of the block above, which set content to the bytes
    // written before the swap.
    data.swapWith(content);
    return Outcome::read;
}

bool RegularFile::read(const juce::File& file, size_t maxBytes, juce::MemoryBlock& data, Longer longer)
{
    return load(file, maxBytes, data, longer) == Outcome::read;
}

RegularFile::Outcome RegularFile::loadText(const juce::File& file, size_t maxBytes, juce::String& text)
{
    text.clear();
    juce::MemoryBlock data;
    const auto outcome = load(file, maxBytes, data);
    // An empty file gives "" without decoding.
    if (outcome == Outcome::read && !data.isEmpty())
        text = StringTools::textFromBytes(data.getData(), data.getSize());
    return outcome;
}

juce::String RegularFile::readText(const juce::File& file, size_t maxBytes)
{
    juce::String text;
    // The outcome is dropped, so every failure reads as "".
    loadText(file, maxBytes, text);
    return text;
}

bool RegularFile::isRegularFile(const juce::File& file)
{
    struct stat status;
    // stat follows links, so a link to a regular file counts as one.
    return file.getFullPathName().isNotEmpty() && stat(file.getFullPathName().toRawUTF8(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

juce::Array<juce::File> RegularFile::findFiles(const juce::File& folder, const juce::String& wildcard, bool ignoreCase)
{
    FolderWalk::Options options;
    options.wildcard = wildcard;
    options.ignoreCase = ignoreCase;
    return FolderWalk::find(folder, options);
}
