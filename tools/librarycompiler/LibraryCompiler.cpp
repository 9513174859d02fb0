// Compiles the readable patch library sources into the embedded generator script.
//
//   larkmoor_librarycompiler <output script> <settings text> <source.txt>...
//
// A source file is a generator script in which pages are written as readable page definitions
// instead of page containers:
//
//   Page definition: walkingBass
//   Arp type: 1                       (optional page settings, see readPageSetting)
//   Pattern: 0|-|1|-|2|-|1|-          (each "Pattern:" line fills the next pattern and makes it
//   Pattern: 0|-|-|-|0|-|-|-           active; pattern strings in the step notation)
//   Input transformer: 4,21_          (optional: the page's input chord transformer, text form)
//   Pattern mode: 5                   (optional: the note source of the pattern above it, as the
//                                      pattern row's mode; 1, the chord's notes, when not given)
//   End of page definition
//
// and a patch section uses one with the line "Use page: walkingBass". The compiler builds each
// page with the page model, writes it with the page XML and datastring code (type id "ztp1") and
// puts the container in place of every "Use page:" line. Source comment lines are dropped.
//
// It then reads the compiled script into a generator model the way the developer's tag writer
// does (page tags and name rules added, the script's own tags-for-name lines ignored) and puts
// that "Tags for name" block at the top, so the shipped library carries frozen tags. The output
// depends only on the sources and the settings text, and is written only when it changed.

#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "generator/GeneratorHost.h"
#include "generator/GeneratorModel.h"
#include "persistence/LoadSave.h"
#include "tools/pagesource/CompilerHost.h"
#include "tools/pagesource/PageSource.h"

#include <iostream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace
{
    using PageSource::Failure;
    using PageSource::where;

    constexpr int numberOfPages = 12;
    constexpr const char* pageDefinitionPrefix = "Page definition:";
    constexpr const char* pageDefinitionEnd = "End of page definition";
    constexpr const char* usePagePrefix = "Use page:";
    constexpr const char* containerTypeId = "ztp1";
    /** Pattern modes run from 1 (the chord's notes) to 8 (the scale with the chord's first note,
        without clashes). */
    constexpr int highestPatternMode = 8;

    /** Settings variables of the settings text: "key = value" lines, "key += value" lines joined
        to the earlier value by a line feed, "int " values read as integers. */
    class Settings
    {
    public:
        explicit Settings(const juce::String& text)
        {
            juce::StringArray lines;
            lines.addLines(text);
            for (auto line : lines)
            {
                line = line.upToFirstOccurrenceOf("//", false, false).trim();
                const auto equals = line.indexOf("=");
                if (equals <= 0)
                    continue;
                const bool append = line[equals - 1] == '+';
                const auto key = line.substring(0, append ? equals - 1 : equals).trim();
                const auto value = line.substring(equals + 1).trim();
                if (append && values.count(key) > 0)
                    values[key] += "\n" + value;
                else
                    values[key] = value;
            }
        }

        juce::String get(const juce::String& key) const
        {
            const auto found = values.find(key);
            return found != values.end() ? found->second : juce::String();
        }

    private:
        std::map<juce::String, juce::String> values;
    };

    /** Twelve quiet pages and the settings, as the generator and the page XML code see an
        instance. */
    class CompilerInstance : public CompilerHost, public GeneratorHost
    {
    public:
        explicit CompilerInstance(const Settings& settingsToUse) : settings(settingsToUse)
        {
            for (int i = 0; i < numberOfPages; ++i)
            {
                pages.push_back(std::make_unique<PageModel>(&getModelContext(), i));
                pages.back()->quiet = true;
            }
        }

        // LoadSaveHost (and GeneratorHost, which asks for the same registry)
        ModelContext& getModelContext() noexcept override { return CompilerHost::getModelContext(); }
        PageModel* getPage(int pageNumber) const noexcept override
        {
            return pageNumber >= 0 && pageNumber < numberOfPages ? pages[(size_t) pageNumber].get() : nullptr;
        }
        int getCurrentPageNumber() const noexcept override { return currentPage; }
        void setCurrentPageNumber(int pageNumber, bool) override
        {
            if (pageNumber >= 0 && pageNumber < numberOfPages)
                currentPage = pageNumber;
        }

        // GeneratorHost
        juce::String getStringVariable(const juce::String& key) const override { return settings.get(key); }
        int getIntVariable(const juce::String& key) const override
        {
            return key == GeneratorModel::generateTagsVariable ? generateTags : 0;
        }
        bool isDeveloperMode() const override { return true; }
        juce::String getEmbeddedGeneratorScript() const override { return {}; }
        void setGeneratorTempo(double) override {}
        void recalculateEngineTiming() override {}
        void showNotice(NoticeIcon, const juce::String&, const juce::String&) override {}
        LoadSave& getLoadSave() override { return loadSave; }
        PageModel* getCurrentPage() override { return getPage(currentPage); }
        // The compiler renders nothing: the engine side of the host stays idle.
        double getSampleRate() const override { return 44100.0; }
        PageModel* getPage(int index) override { return std::as_const(*this).getPage(index); }
        void setInstanceTransformer(const juce::String&) override {}
        std::optional<juce::MidiFile> renderOffline(const OfflineRender&) override { return std::nullopt; }
        void abortOfflineRender() override {}
        bool runWithProgress(const juce::String&, bool, const std::function<void(ProgressTask&)>&) override
        {
            return false;
        }
        std::unique_ptr<OpenChooser> chooseFolder(const juce::String&, const juce::String&,
                                                  std::function<void(const juce::String&)>) override
        {
            return nullptr;
        }
        juce::String getFolderSetting(const juce::String&) const override { return {}; }
        void setFolderSetting(const juce::String&, const juce::String&) override {}

        int generateTags = 0;

    private:
        const Settings& settings;
        std::vector<std::unique_ptr<PageModel>> pages;
        int currentPage = 0;

    public:
        LoadSave loadSave{*this};
    };

    /** Reads one page setting line into the page, the library's own settings besides the page
        lines every source knows; false when the line is no page setting. */
    bool readPageSetting(PageModel& page, const juce::String& line, int& nextPattern)
    {
        if (PageSource::readPageLine(page, line, nextPattern))
            return true;
        const auto value = line.fromFirstOccurrenceOf(":", false, false).trim();
        if (line.startsWith("Octave shift:"))
            page.setOctaveShift(value.getIntValue());
        else if (line.startsWith("Preset name:"))
            page.setPresetName(value);
        else if (line.startsWith("Input transformer:"))
            page.inputTransformer.setValuesFromString(value);
        else if (line.startsWith("Pattern mode:"))
        {
            const int mode = value.getIntValue();
            if (nextPattern == 0)
                throw Failure("a pattern mode before the first pattern");
            if (mode < PatternModel::modeInput || mode > highestPatternMode)
                throw Failure("no such pattern mode");
            page.getPatternModels()[nextPattern - 1]->setMode(mode);
        }
        else
            return false;
        return true;
    }

    struct Source
    {
        std::map<juce::String, juce::String> containers;
        juce::StringArray scriptLines;
    };

    /** Splits the sources into page definitions (compiled to containers) and script lines. */
    void readSource(const juce::File& file, CompilerInstance& instance, Source& source)
    {
        juce::StringArray lines;
        lines.addLines(file.loadFileAsString());
        std::unique_ptr<PageModel> page;
        juce::String pageName;
        int nextPattern = 0;
        int definitionLine = 0;

        for (int i = 0; i < lines.size(); ++i)
        {
            const auto line = lines[i].trim();
            PageSource::requirePrintableAscii(file, i, lines[i], "the library");

            if (page != nullptr)
            {
                if (line.isEmpty() || line.startsWith("//"))
                    continue;
                if (line == pageDefinitionEnd)
                {
                    if (nextPattern == 0)
                        throw Failure(
                            (where(file, definitionLine) + "page " + pageName + " has no pattern").toStdString());
                    const auto xml = instance.loadSave.getXmlForPageModel(page.get(), 0, true);
                    source.containers[pageName] = LoadSave::convertStringToDatastring(xml->toString(), containerTypeId);
                    page.reset();
                    continue;
                }
                try
                {
                    if (!readPageSetting(*page, line, nextPattern))
                        throw Failure("not a page setting");
                }
                catch (const Failure& failure)
                {
                    throw Failure((where(file, i) + failure.what() + ": " + line).toStdString());
                }
                continue;
            }

            if (line.startsWith(pageDefinitionPrefix))
            {
                pageName = line.fromFirstOccurrenceOf(":", false, false).trim();
                if (pageName.isEmpty() || source.containers.count(pageName) > 0)
                    throw Failure((where(file, i) + "page definition without a new name").toStdString());
                page = PageSource::makePage(instance.getModelContext());
                nextPattern = 0;
                definitionLine = i;
                continue;
            }
            if (line.isEmpty() || line.startsWith("//"))
                continue;
            if (line.startsWith(usePagePrefix))
            {
                const auto name = line.fromFirstOccurrenceOf(":", false, false).trim();
                const auto found = source.containers.find(name);
                if (found == source.containers.end())
                    throw Failure(
                        (where(file, i) + "no page definition named " + name + " before this line").toStdString());
                source.scriptLines.add(found->second);
                continue;
            }
            source.scriptLines.add(line);
        }
        if (page != nullptr)
            throw Failure((where(file, definitionLine) + "page definition without its end").toStdString());
    }

    void compile(const juce::File& output, const juce::File& settingsFile, juce::Array<juce::File> sources)
    {
        const Settings settings(settingsFile.loadFileAsString());
        CompilerInstance instance(settings);

        // Sections never span files: each file ends its last section.
        sources.sort();
        Source source;
        for (const auto& file : sources)
        {
            if (!file.existsAsFile())
                throw Failure(("missing source " + file.getFullPathName()).toStdString());
            readSource(file, instance, source);
            if (source.scriptLines.size() > 0 && !source.scriptLines[source.scriptLines.size() - 1].startsWith("---"))
                source.scriptLines.add("---");
        }
        const auto body = source.scriptLines.joinIntoString("\n") + "\n";

        juce::String tagBlock;
        {
            GeneratorModel generator(nullptr, instance);
            instance.generateTags = 1;
            generator.loadPatchesFromScript(body);
            // The tag pass must not write the developer's file; its text is taken below.
            instance.generateTags = 0;
            generator.prepareTags();
            if (generator.patchModels.isEmpty())
                throw Failure("the sources hold no patch");
            tagBlock = generator.getTagsForNameText();
        }

        const auto text = tagBlock + body;
        if (output.existsAsFile() && output.loadFileAsString() == text)
            return;
        output.getParentDirectory().createDirectory();
        if (!output.replaceWithText(text, false, false, "\n"))
            throw Failure(("cannot write " + output.getFullPathName()).toStdString());
    }
}

int main(int argc, char* argv[])
{
    if (argc < 4)
    {
        std::cerr << "usage: larkmoor_librarycompiler <output script> <settings text> <source.txt>...\n";
        return 2;
    }
    juce::MessageManager::getInstance();
    int result = 0;
    try
    {
        juce::Array<juce::File> sources;
        for (int i = 3; i < argc; ++i)
            sources.add(juce::File::getCurrentWorkingDirectory().getChildFile(argv[i]));
        compile(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]),
                juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]), sources);
    }
    catch (const Failure& failure)
    {
        std::cerr << "larkmoor_librarycompiler: " << failure.what() << "\n";
        result = 1;
    }
    juce::MessageManager::deleteInstance();
    return result;
}
