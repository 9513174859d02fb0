// Writes the concept pattern files of the chord-transforming sub-project from readable sources.
//
//   larkmoor_conceptcompiler <output folder> <source.txt>...
//
// Each source fills the concept folder named after it (chords.txt -> <output folder>/chords/).
// A source describes page files:
//
//   Concept file: 04s beat 01            (the file name without ".pge")
//   Trigger type: 1                      (optional page settings: "Trigger type:", "Arp type:")
//   Pattern: MODE_FULL_CHORD 0|-|-|#     (each "Pattern:" line fills the next pattern and makes
//   Pattern: SET_AS_CHILD 2|#|2|#         it active; pattern strings in the step notation)
//   End of concept file
//
// The compiler builds each page with the page model and writes it with the page XML code as the
// sub-project product writes its pages (its page version, no sub-project state). Every folder
// is written anew, so it holds exactly the files its source describes.

#include "core/PageModel.h"
#include "persistence/LoadSave.h"
#include "persistence/SubProjectPageXml.h"
#include "tools/pagesource/CompilerHost.h"
#include "tools/pagesource/PageSource.h"

#include <iostream>
#include <memory>
#include <set>
#include <utility>

namespace
{
    using PageSource::Failure;
    using PageSource::where;

    constexpr const char* fileStart = "Concept file:";
    constexpr const char* fileEnd = "End of concept file";

    /** The sub-project product's page format without a sub-project state: concept files carry
        only patterns and page settings. */
    class SubProjectPageFormat : public SubProjectPageXml
    {
    public:
        std::unique_ptr<juce::XmlElement> getXml(int) override { return nullptr; }
        bool canReadXml(const juce::XmlElement&, juce::String&) const override { return true; }
        bool setFromXml(const juce::XmlElement&, int, juce::String&) override { return true; }
    };

    /** What the page XML code sees of an instance: no pages of its own, nothing to notify. */
    class CompilerInstance : public CompilerHost
    {
    public:
        CompilerInstance() { loadSave.subProjectXml = &format; }

        PageModel* getPage(int) const noexcept override { return nullptr; }
        int getCurrentPageNumber() const noexcept override { return 0; }
        void setCurrentPageNumber(int, bool) override {}

    private:
        SubProjectPageFormat format;

    public:
        LoadSave loadSave{*this};
    };

    void writePage(CompilerInstance& instance, PageModel& page, const juce::File& target)
    {
        const auto xml = instance.loadSave.getXmlForPageModel(&page, 0, false);
        if (!target.replaceWithText(xml->toString(), false, false, "\n"))
            throw Failure(("cannot write " + target.getFullPathName()).toStdString());
    }

    void compileSource(CompilerInstance& instance, const juce::File& source, const juce::File& folder)
    {
        if (!source.existsAsFile())
            throw Failure(("missing source " + source.getFullPathName()).toStdString());
        if (folder.exists() && !folder.deleteRecursively())
            throw Failure(("cannot clear " + folder.getFullPathName()).toStdString());
        if (folder.createDirectory().failed())
            throw Failure(("cannot create " + folder.getFullPathName()).toStdString());

        juce::StringArray lines;
        lines.addLines(source.loadFileAsString());
        std::unique_ptr<PageModel> page;
        juce::String name;
        std::set<juce::String> names;
        int nextPattern = 0;
        int startLine = 0;

        for (int i = 0; i < lines.size(); ++i)
        {
            const auto line = lines[i].trim();
            PageSource::requirePrintableAscii(source, i, lines[i], "the sources");
            if (line.isEmpty() || line.startsWith("//"))
                continue;

            if (page == nullptr)
            {
                if (!line.startsWith(fileStart))
                    throw Failure((where(source, i) + "expected \"" + fileStart + "\": " + line).toStdString());
                name = line.fromFirstOccurrenceOf(":", false, false).trim();
                if (name.isEmpty() || name != juce::File::createLegalFileName(name) || name.contains(".."))
                    throw Failure((where(source, i) + "not a file name: " + name).toStdString());
                if (!names.insert(name).second)
                    throw Failure((where(source, i) + "a second file named " + name).toStdString());
                page = PageSource::makePage(instance.getModelContext());
                nextPattern = 0;
                startLine = i;
                continue;
            }

            if (line == fileEnd)
            {
                if (nextPattern == 0)
                    throw Failure((where(source, startLine) + name + " has no pattern").toStdString());
                writePage(instance, *page, folder.getChildFile(name + ".pge"));
                page.reset();
                continue;
            }
            try
            {
                if (!PageSource::readPageLine(*page, line, nextPattern))
                    throw Failure("not a page line");
            }
            catch (const Failure& failure)
            {
                throw Failure((where(source, i) + failure.what() + ": " + line).toStdString());
            }
        }
        if (page != nullptr)
            throw Failure((where(source, startLine) + name + " has no end").toStdString());
        if (names.empty())
            throw Failure((where(source, 0) + "no concept file").toStdString());
    }
}

int main(int argc, char* argv[])
{
    if (argc < 3)
    {
        std::cerr << "usage: larkmoor_conceptcompiler <output folder> <source.txt>...\n";
        return 2;
    }
    juce::MessageManager::getInstance();
    int result = 0;
    try
    {
        CompilerInstance instance;
        const auto output = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
        for (int i = 2; i < argc; ++i)
        {
            const auto source = juce::File::getCurrentWorkingDirectory().getChildFile(argv[i]);
            compileSource(instance, source, output.getChildFile(source.getFileNameWithoutExtension()));
        }
    }
    catch (const Failure& failure)
    {
        std::cerr << "larkmoor_conceptcompiler: " << failure.what() << "\n";
        result = 1;
    }
    juce::MessageManager::deleteInstance();
    return result;
}
