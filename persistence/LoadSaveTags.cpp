#include "persistence/LoadSave.h"

#include "core/PageModel.h"
#include "persistence/PatchTagWords.h"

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
