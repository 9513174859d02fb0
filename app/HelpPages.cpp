/*
 * Turns help page names into files under the product folder's help folder and picks the quick
 * start for the running flavour. Installed pages are opened through a caller-given opener as
 * escaped file URLs; a missing page gets a warning notice instead.
 */
#include "app/HelpPages.h"

#include "app/PluginModel.h"
#include "app/UserDialogs.h"
#include "core/BuildFlavour.h"
#include "persistence/LoadSave.h"

juce::File HelpPages::folder()
{
    return LoadSave::baseDirectory().getChildFile(folderName);
}

juce::File HelpPages::page(const juce::String& name)
{
    return folder().getChildFile(name);
}

juce::String HelpPages::flavourQuickStart()
{
    // Neither the generator nor a sub-project: a page-engine flavour of the product.
    const bool pageSequencer =
        PluginModel::flavourObjectFor(BuildFlavour::productName(), BuildFlavour::productVariant()) ==
        PluginModel::FlavourObject::none;
    return pageSequencer ? pageSequencerQuickStart : quickStart;
}

juce::String HelpPages::locationLine()
{
    return "Help pages: " + folder().getFullPathName() + "\nStart with: " + flavourQuickStart();
}

bool HelpPages::quickStartInstalled()
{
    return page(flavourQuickStart()).existsAsFile();
}

juce::URL HelpPages::urlFor(const juce::File& file)
{
    auto text = juce::URL(file).toString(false);
    // Each pair string is a character followed by its percent code, so "$%24" replaces every $ in
    // the URL text with %24.
    for (const auto* pair : {"$%24", "`%60", "'%27", "\"%22", "\\%5C", "!%21"})
        text = text.replace(juce::String::charToString((juce::juce_wchar) pair[0]), juce::String(pair + 1));
    return juce::URL(text);
}

void HelpPages::open(const juce::String& name, const Opener& opener, juce::Component* window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto file = page(name);
    // A missing page only warns over the given window and returns, so the opener is never called
    // for it.
    if (!file.existsAsFile())
    {
        UserDialogs::get().showNotice(UserDialogs::Icon::warning, missingPageTitle,
                                      "This help page is not installed:\n" + file.getFullPathName(), "OK", window);
        return;
    }
    if (opener)
        opener(urlFor(file));
}
