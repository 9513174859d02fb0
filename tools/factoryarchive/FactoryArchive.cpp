// Packs the factory content into one zip archive, entries in the order given. The archive is
// byte-for-byte reproducible: every entry carries the same fixed time stamp and the files of a
// folder are added sorted by name.
//
//   larkmoor_factoryarchive <output.zip> <entry>...
//     --folder <name/>                       a folder entry
//     --file <name> <path>                   one file
//     --files-of <prefix/> <folder> <glob>   the matching files of a folder, sorted by name

#include <juce_core/juce_core.h>

#include <iostream>
#include <stdexcept>

namespace
{
    constexpr int compressionLevel = 9;

    struct Failure : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    /** The fixed time stamp of every entry, so the archive does not change from build to build. */
    juce::Time entryTime()
    {
        return juce::Time(2024, 0, 1, 12, 0, 0, 0, true);
    }

    void addFile(juce::ZipFile::Builder& builder, const juce::String& entryName, const juce::File& file)
    {
        auto stream = file.createInputStream();
        if (stream == nullptr || !file.existsAsFile())
            throw Failure("cannot read " + file.getFullPathName().toStdString());
        builder.addEntry(stream.release(), compressionLevel, entryName, entryTime());
    }
}

int main(int argc, char* argv[])
{
    try
    {
        if (argc < 3)
            throw Failure("usage: larkmoor_factoryarchive <output.zip> [--folder name/] [--file name path] "
                          "[--files-of prefix/ folder glob]...");
        const juce::File output(juce::String::fromUTF8(argv[1]));
        juce::ZipFile::Builder builder;
        int entries = 0;
        for (int i = 2; i < argc; ++i)
        {
            const juce::String option(argv[i]);
            auto value = [&]()
            {
                if (i + 1 >= argc)
                    throw Failure(option.toStdString() + " needs more values");
                return juce::String::fromUTF8(argv[++i]);
            };
            if (option == "--folder")
            {
                const auto name = value();
                if (!name.endsWithChar('/'))
                    throw Failure("a folder entry ends with '/': " + name.toStdString());
                builder.addEntry(new juce::MemoryInputStream(nullptr, 0, false), 0, name, entryTime());
                ++entries;
            }
            else if (option == "--file")
            {
                const auto name = value();
                addFile(builder, name, juce::File(value()));
                ++entries;
            }
            else if (option == "--files-of")
            {
                const auto prefix = value();
                const juce::File folder(value());
                const auto glob = value();
                auto files = folder.findChildFiles(juce::File::findFiles, false, glob);
                if (files.isEmpty())
                    throw Failure("no files match " + glob.toStdString() + " in " +
                                  folder.getFullPathName().toStdString());
                juce::StringArray names;
                for (auto& f : files)
                    names.add(f.getFileName());
                names.sort(false);
                for (auto& name : names)
                {
                    addFile(builder, prefix + name, folder.getChildFile(name));
                    ++entries;
                }
            }
            else
            {
                throw Failure("unknown argument " + option.toStdString());
            }
        }

        output.getParentDirectory().createDirectory();
        juce::TemporaryFile temp(output);
        {
            juce::FileOutputStream out(temp.getFile());
            if (out.failedToOpen() || !builder.writeToStream(out, nullptr))
                throw Failure("cannot write " + output.getFullPathName().toStdString());
            out.flush();
            if (out.getStatus().failed())
                throw Failure("cannot write " + output.getFullPathName().toStdString());
        }
        if (!temp.overwriteTargetFileWithTemporary())
            throw Failure("cannot replace " + output.getFullPathName().toStdString());
        std::cout << "larkmoor_factoryarchive: " << entries << " entries\n";
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "larkmoor_factoryarchive: " << e.what() << "\n";
        return 1;
    }
}
