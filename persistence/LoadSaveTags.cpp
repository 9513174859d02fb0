#include "persistence/LoadSave.h"

#include "core/ModelContext.h"
#include "core/PageModel.h"
#include "persistence/LoadSaveHost.h"
#include "persistence/PatchTagWords.h"
#include "persistence/PresetTagAnalysis.h"

namespace
{
    /** Keeps a page quiet for one scope and then gives it back its earlier quiet state. */
    class ScopedQuietPage
    {
    public:
        explicit ScopedQuietPage(PageModel& pageToQuieten) : page(pageToQuieten), wasQuiet(page.quiet.exchange(true)) {}
        ~ScopedQuietPage() { page.quiet.store(wasQuiet); }

    private:
        PageModel& page;
        const bool wasQuiet;
        JUCE_DECLARE_NON_COPYABLE(ScopedQuietPage)
    };

    /** Folders count as the presets folder by their plain name, wherever they are. */
    bool isNamedPresets(const juce::File& folder)
    {
        return folder.getFileName() == "presets";
    }
}

juce::StringArray LoadSave::generateTags(const juce::File& file, const juce::String&)
{
    if (tagScratchPage == nullptr)
    {
        tagScratchPage = std::make_unique<PageModel>(&host.getModelContext(), PageModel::scratchPageIndex);
        // Quiet for good: messages that its transformer posts while a preset loads arrive later
        // on the message thread, and must not reach the host as changes of the project.
        tagScratchPage->quiet = true;
    }
    auto& page = *tagScratchPage;
    const ScopedQuietPage quiet(page);

    // The reason of a failed load belongs to the user's own loads, not to a background scan.
    juce::String scanError;
    const ScopedErrorCapture capture(scanError);
    if (!setPageModelFromFile(&page, file, true, true))
        return {};

    juce::StringArray tags;
    if (page.tags.isNotEmpty())
        tags.addTokens(page.tags, ",", "\"");

    const auto automaticTags = PresetTagAnalysis::getAutomaticTags(page);
    if (automaticTags.isEmpty())
        return tags;
    tags.addArray(automaticTags);

    const auto packageTag = getPackageTagStringForFileOrDirectory(file);
    if (packageTag.isNotEmpty())
        tags.add(packageTag);
    return tags;
}

juce::StringArray LoadSave::generateTags(PageModel* page, bool allowScaleUse)
{
    if (page == nullptr)
        return {};
    const ScopedQuietPage quiet(*page);
    return PatchTagWords::describe(*page, allowScaleUse);
}

juce::String LoadSave::getPackageTagStringForFileOrDirectory(const juce::File& file)
{
    const auto parent = file.getParentDirectory();
    const auto grandparent = parent.getParentDirectory();

    juce::String packageName;
    if (file.isDirectory())
    {
        if (isNamedPresets(parent))
            packageName = file.getFileName();
        else if (isNamedPresets(grandparent))
            packageName = parent.getFileName();
    }
    else
    {
        if (isNamedPresets(grandparent))
            packageName = parent.getFileName();
        else if (isNamedPresets(grandparent.getParentDirectory()))
            packageName = grandparent.getFileName();
    }
    return packageName.isEmpty() ? juce::String() : "Package:" + packageName;
}
