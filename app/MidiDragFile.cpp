/*
 * Writes MIDI data for external drags into a per-user folder below the temporary directory. write
 * first needs preparePrivateFolder to succeed. It then draws names until an exclusive create
 * succeeds and records each finished file in a process-wide list, which removeWrittenFiles unlinks
 * and empties.
 */
#include "app/MidiDragFile.h"

#include "core/BuildFlavour.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

juce::String MidiDragFile::fileNameFor(juce::uint32 value)
{
    // The value is widened to int64 so a value with the top bit set stays non-negative; 0xffffffff
    // gives ffffffff.
    return "midi-" + juce::String::toHexString((juce::int64) value) + ".mid";
}

juce::File MidiDragFile::privateFolder()
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getChildFile(BuildFlavour::productName() + "-midi-" + juce::String((juce::int64)::getuid()));
}

bool MidiDragFile::preparePrivateFolder()
{
    const auto path = privateFolder().getFullPathName();
    if (::mkdir(path.toRawUTF8(), folderMode) != 0 && errno != EEXIST)
        return false;

    struct stat info;
    // lstat does not follow links, so a symbolic link in the folder's place fails the S_ISDIR
    // check and is refused.
    if (::lstat(path.toRawUTF8(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // Our own folder that others can read: close it before anything is written into it.
    if ((info.st_mode & 077) != 0 && ::chmod(path.toRawUTF8(), folderMode) != 0)
        return false;
    return true;
}

namespace
{
    /** The files `write` made in this process, listed until `removeWrittenFiles`. */
    juce::Array<juce::File>& writtenFiles()
    {
        static juce::Array<juce::File> files;
        return files;
    }
}

juce::File MidiDragFile::write(const juce::MidiFile& file, const NameSource& nextValue)
{
    juce::MemoryOutputStream bytes;
    if (!file.writeTo(bytes, 1) || !preparePrivateFolder())
        return {};

    const auto folder = privateFolder();
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt)
    {
        const auto value = nextValue ? nextValue() : (juce::uint32) juce::Random::getSystemRandom().nextInt();
        const auto target = folder.getChildFile(fileNameFor(value));
        const int fd = ::open(target.getFullPathName().toRawUTF8(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode);
        if (fd < 0)
        {
            // A taken name is retried with a fresh value, up to maxNameAttempts times; any other
            // open failure ends the write.
            if (errno == EEXIST)
                continue;
            return {};
        }

        const auto* data = static_cast<const char*>(bytes.getData());
        size_t left = bytes.getDataSize();
        bool ok = true;
        while (left > 0)
        {
            const auto written = ::write(fd, data, left);
            // A write interrupted by a signal is retried; a zero or failed write aborts the copy.
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
            {
                ok = false;
                break;
            }
            data += written;
            left -= (size_t) written;
        }
        // A failed close also counts as a failed write, and the file is then unlinked below so
        // that no truncated file is left.
        ok = (::close(fd) == 0) && ok;
        if (ok)
        {
            writtenFiles().add(target);
            return target;
        }
        ::unlink(target.getFullPathName().toRawUTF8());
        return {};
    }
    return {};
}

void MidiDragFile::removeWrittenFiles()
{
    // Removed by name in the private folder, which nobody else may write: a file its owner
    // removed already is simply gone.
    for (const auto& file : writtenFiles())
        ::unlink(file.getFullPathName().toRawUTF8());
    writtenFiles().clear();
}
