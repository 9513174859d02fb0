// Tags of the patch library (name rules, colours, clusters, the tags-for-name file) and the
// patch filter by search text and selected tags.

#include "generator/GeneratorHost.h"
#include "generator/GeneratorModel.h"
#include "persistence/AtomicTextFile.h"
#include "persistence/LoadSave.h"

#include <vector>

namespace
{
    /** Tag colours, handed out in this order and then again from the start. */
    constexpr juce::uint32 tagPalette[GeneratorModel::tagPaletteSize] = {0xffe9325f, 0xfff58231, 0xffffe119, 0xffbfef45,
                                                                         0xff3cb44b, 0xff42d4f4, 0xff4363d8, 0xff911eb4,
                                                                         0xfff032e6, 0xffa9a9a9};
    /** Text on a tag colour brighter than this is dark, else white. */
    constexpr float brightTagColourLimit = 0.8f;
    // The two text colours prepareTags picks between for a tag, going by the brightest channel of
    // the tag's colour.
    constexpr juce::uint32 darkTagText = 0xff141414;
    constexpr juce::uint32 lightTagText = 0xffffffff;

    // Joins a patch's tags in the tags-for-name text and ends every cluster text, so a tag
    // appended to the general cluster follows with the same separator.
    const juce::String tagSeparator = ", ";
    // Lines that open and close the tags-for-name text; each patch line between them begins with
    // tagsForNameWritten.
    const juce::String tagsForNameStart = "// ------ start of Tags for name -------";
    const juce::String tagsForNameEnd = "// ------ end of Tags for name -------";
    const juce::String tagsForNameWritten = "Tags for name: ";

    /** Entries "key <separator> value" separated by ";", line feeds removed; an entry without the
        separator is skipped. */
    std::vector<std::pair<juce::String, juce::String>> readEntries(const juce::String& text, juce::juce_wchar separator)
    {
        std::vector<std::pair<juce::String, juce::String>> entries;
        // No quote characters are given, so every ';' splits, even one inside quotes.
        for (auto entry : juce::StringArray::fromTokens(text, ";", ""))
        {
            // Only line feeds are removed here; a carriage return at either end goes with the
            // trims below.
            entry = entry.removeCharacters("\n");
            // The first separator splits the entry, so the value may hold more of them: with '=',
            // "Pads=pad, = x" gives the key "Pads" and the value "pad, = x".
            const int at = entry.indexOfChar(separator);
            if (at >= 0)
                entries.emplace_back(entry.substring(0, at).trim(), entry.substring(at + 1).trim());
        }
        return entries;
    }
}

//==================================================================================================
// Tags

void GeneratorModel::prepareTags()
{
    // The flag is read before any table is rebuilt and acts only once the tags are complete.
    JUCE_ASSERT_MESSAGE_THREAD
    const bool writeTable = host.getIntVariable(generateTagsVariable) == 1;

    // Name rules: a patch whose name holds one of a rule's fragments (ignoring case) gets its tag.
    // A later rule of the same tag replaces the earlier one in its place.
    std::vector<std::pair<juce::String, juce::StringArray>> nameRules;
    // Entries of the form tag=fragment, fragment, ... from the automatic-tags variable.
    for (const auto& [tag, fragmentText] : readEntries(host.getStringVariable(automaticTagsVariable), '='))
    {
        auto fragments = juce::StringArray::fromTokens(fragmentText, ",", "");
        fragments.trim();
        // Tags compare exactly here, so rules whose tags differ only in case stay separate.
        bool replaced = false;
        for (auto& rule : nameRules)
            if (rule.first == tag)
            {
                rule.second = fragments;
                replaced = true;
            }
        if (!replaced)
            nameRules.emplace_back(tag, fragments);
    }
    // Each rule adds its tag to a patch at most once here: the first matching fragment adds it and
    // breaks to the next rule. An empty fragment, as between two commas, matches every patch.
    for (auto* patch : patchModels)
        for (const auto& [tag, fragments] : nameRules)
            for (const auto& fragment : fragments)
                if (fragment.isEmpty() || patch->name.containsIgnoreCase(fragment))
                {
                    patch->addTag(tag);
                    break;
                }

    // Clusters are rebuilt from the variable as cluster:tag, tag; a repeated cluster name keeps
    // the later text, since set replaces a key's value.
    tagClusters.clear();
    for (const auto& [cluster, tagText] : readEntries(host.getStringVariable(tagClustersVariable), ':'))
        tagClusters.set(cluster, tagText + tagSeparator);

    tagColours.clear();
    tagTextColours.clear();
    allTags.clear();
    // Taken before the loop, so a general cluster that is only created below is never searched
    // when finding a tag's cluster.
    const auto configuredClusters = tagClusters.getAllKeys();
    // Colours go to tags in order of first appearance, patch by patch and in each patch's tag
    // order; the index wraps to 0 after the last palette entry, so later tags reuse earlier
    // colours.
    int paletteIndex = 0;
    for (auto* patch : patchModels)
    {
        for (const auto& tag : patch->tags)
        {
            if (tagColours.find(tag) != tagColours.end())
                continue;
            const juce::uint32 colour = tagPalette[paletteIndex];
            tagColours[tag] = colour;
            // Brightest of the red, green and blue bytes: 0xffffe119 gives 0xff, and 255 / 255 =
            // 1.0 lies above 0.8, so dark text; 0xff911eb4 gives 0xb4, and 180 / 255 ≈ 0.71, so
            // white text.
            const auto brightest = juce::jmax((colour >> 16) & 0xffu, (colour >> 8) & 0xffu, colour & 0xffu);
            tagTextColours[tag] = (float) brightest / 255.0f > brightTagColourLimit ? darkTagText : lightTagText;
            allTags.add(tag);

            // The first configured cluster, in key order, whose text lists the tag exactly after
            // trimming.
            juce::String cluster;
            for (const auto& name : configuredClusters)
                if (clusterTextListsTag(tagClusters[name], tag))
                {
                    cluster = name;
                    break;
                }
            // A tag that no configured cluster lists, or whose first listing cluster is the
            // general one, is appended to the general cluster's text with the separator after it.
            if (cluster.isEmpty() || cluster == generalClusterName)
                tagClusters.set(generalClusterName, tagClusters[generalClusterName] + tag + tagSeparator);

            paletteIndex = (paletteIndex + 1) % tagPaletteSize;
        }
    }

    // Sorted ignoring case. Every tag starts out available; filterPatches narrows availableTags
    // later.
    allTags.sort(true);
    availableTags = allTags;

    // Written after every patch carries its name-rule tags, so the file holds them together with
    // the tags the patches already had.
    if (writeTable)
        writeTagsForNameFile();
}

bool GeneratorModel::writeTagsForNameFile() const
{
    // Returns whether the atomic write succeeded; the file goes into the data directory under
    // tagsForNameFileName.
    return AtomicTextFile::write(LoadSave::dataDirectory().getChildFile(tagsForNameFileName), getTagsForNameText());
}

juce::String GeneratorModel::getTagsForNameText() const
{
    // One line per patch, as in "Tags for name: Pads 002 = bright, soft", the tags sorted ignoring
    // case and joined by ", ".
    juce::String text;
    text << tagsForNameStart << "\n";
    for (const auto* patch : patchModels)
    {
        // A copy, so the patch's own tag order stays as it is.
        auto sorted = patch->tags;
        sorted.sort(true);
        text << tagsForNameWritten << patch->name << " = " << sorted.joinIntoString(tagSeparator) << "\n";
    }
    text << tagsForNameEnd << "\n\n";
    return text;
}

bool GeneratorModel::clusterTextListsTag(const juce::String& clusterText, const juce::String& tag)
{
    // Cluster texts end with the separator, so their last token trims to an empty string; this
    // check keeps an empty tag from matching it.
    if (tag.isEmpty())
        return false;
    for (const auto& listed : juce::StringArray::fromTokens(clusterText, ",", ""))
        if (listed.trim() == tag)
            return true;
    return false;
}

juce::String GeneratorModel::getTagClusterKeyForTag(const juce::String& tag) const
{
    // The first key in the array's order whose text lists the tag; an empty string when no cluster
    // does.
    for (const auto& name : tagClusters.getAllKeys())
        if (clusterTextListsTag(tagClusters[name], tag))
            return name;
    return {};
}

bool GeneratorModel::isTagPartOfCluster(const juce::String& tag, const juce::String& clusterName) const
{
    // An unknown cluster name reads as an empty text and so lists no tag.
    return clusterTextListsTag(tagClusters[clusterName], tag);
}

juce::uint32 GeneratorModel::getTagColour(const juce::String& tag) const
{
    const auto found = tagColours.find(tag);
    // Tags that prepareTags never saw get the fixed unknown colours.
    return found != tagColours.end() ? found->second : unknownTagColour;
}

juce::uint32 GeneratorModel::getTagTextColour(const juce::String& tag) const
{
    const auto found = tagTextColours.find(tag);
    return found != tagTextColours.end() ? found->second : unknownTagTextColour;
}

//==================================================================================================
// Filter

void GeneratorModel::filterPatches()
{
    JUCE_ASSERT_MESSAGE_THREAD
    availableTags.clear();
    for (auto* patch : patchModels)
    {
        // The search text matches anywhere in the name, ignoring case; an empty search lets every
        // patch through.
        bool passes = searchString.isEmpty() || patch->name.containsIgnoreCase(searchString);
        if (passes && !selectedTags.isEmpty())
        {
            // With tags selected, a patch must carry every selected tag of every cluster; a patch
            // without tags fails at once, and the loop stops at the first cluster that fails it.
            passes = !patch->tags.isEmpty();
            for (const auto& [cluster, tags] : selectedTagsPerCluster)
            {
                if (!passes)
                    break;
                // An empty cluster list fails the patch; selectTag erases emptied lists, so its
                // own changes never leave one.
                passes = !tags.isEmpty();
                for (const auto& tag : tags)
                    passes = passes && patch->tags.contains(tag);
            }
        }
        if (passes)
            for (const auto& tag : patch->tags)
                availableTags.addIfNotAlreadyThere(tag);
        // Set for every patch, passing or not, so no flag is left over from an earlier filter; the
        // message goes out only after all flags are set.
        patch->setIsCurrentlyAvailable(passes);
    }
    sendMessage(filterPatchesMessage);
}

void GeneratorModel::selectTag(const juce::String& tag, bool select)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool present = selectedTags.contains(tag);
    // A tag already in the wanted state changes nothing, and no refilter or message is sent.
    if (present == select)
        return;

    if (select)
    {
        selectedTags.add(tag);
        // Grouped under the tag's cluster key; tags that no cluster lists share the empty key.
        selectedTagsPerCluster[getTagClusterKeyForTag(tag)].add(tag);
    }
    else
    {
        // Both places compare ignoring case, so no differently cased copy stays behind in a
        // cluster's list as a hidden filter.
        selectedTags.removeString(tag, true);
        for (auto entry = selectedTagsPerCluster.begin(); entry != selectedTagsPerCluster.end();)
        {
            entry->second.removeString(tag, true);
            // erase hands back the next entry; an emptied list is dropped because filterPatches
            // fails every patch on an empty cluster list.
            entry = entry->second.isEmpty() ? selectedTagsPerCluster.erase(entry) : std::next(entry);
        }
    }
    // The filter runs before the selection message, so listeners already see the new availability.
    filterPatches();
    sendMessage(selectTagMessage);
}

void GeneratorModel::clearSelectedTags()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (selectedTags.isEmpty())
        return;
    // Reached only when something was selected; both records are cleared together, so no cluster
    // list keeps a tag that is no longer selected.
    selectedTags.clear();
    selectedTagsPerCluster.clear();
    filterPatches();
    sendMessage(clearSelectedTagsMessage);
}

juce::Array<PatchModel*> GeneratorModel::getAvailablePatchModels() const
{
    juce::Array<PatchModel*> available;
    for (auto* patch : patchModels)
        if (patch->isCurrentlyAvailable.load())
            available.add(patch);
    return available;
}
