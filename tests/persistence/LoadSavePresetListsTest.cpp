/*
 * Tests how LoadSave finds and names preset files on disk. getPresetsList walks the presets folder
 * and names each `.pge` file by its path inside that folder, without the extension. getPresetsNew
 * walks the templates folder and names each file by its file name alone. getPresetName turns a
 * single path into such a name. The last test checks that a symbolic link looping back into the
 * tree does not make the walk run forever.
 */
#include "persistence/LoadSave.h"

#include <gtest/gtest.h>

namespace
{
    // Creates an empty file, making any missing parent folders. Because the ASSERT sits in a void
    // helper, a failure ends only this helper, not the calling test.
    void touch(const juce::File& file)
    {
        ASSERT_TRUE(file.create().wasOk()) << file.getFullPathName();
    }

    // Builds the expected names in the given order, so EXPECT_EQ also checks the order of the
    // result.
    juce::StringArray list(std::initializer_list<const char*> names)
    {
        juce::StringArray result;
        for (auto* name : names)
            result.add(name);
        return result;
    }
}

// Both lists are empty before the folders exist and again after createFolderTree makes them
// without any files in them.
TEST(LoadSavePresetLists, emptyOrMissingFoldersGiveEmptyLists)
{
    EXPECT_TRUE(LoadSave::getPresetsList(nullptr).isEmpty());
    EXPECT_TRUE(LoadSave::getPresetsNew().isEmpty());

    LoadSave::createFolderTree();
    EXPECT_TRUE(LoadSave::getPresetsList(nullptr).isEmpty());
    EXPECT_TRUE(LoadSave::getPresetsNew().isEmpty());
}

// Character-code order puts upper case first, so "Pack/…" sorts before "double" and "pack/a".
// "double.pge.pge" loses both extensions. "notes.txt" and "Upper.PGE" are not listed at all.
TEST(LoadSavePresetLists, presetsAreNamedByPathInsideThePresetsFolderAndSortedByCharacterCode)
{
    const auto& presets = LoadSave::presetsDirectory();
    touch(presets.getChildFile("Bass.pge"));
    touch(presets.getChildFile("Pack/Chords.pge"));
    touch(presets.getChildFile("Pack/z.pge"));
    touch(presets.getChildFile("pack/a.pge"));
    touch(presets.getChildFile("Deep/Deeper/Lead.pge"));
    touch(presets.getChildFile("double.pge.pge"));
    touch(presets.getChildFile("notes.txt"));
    touch(presets.getChildFile("Upper.PGE")); // the file pattern is case-sensitive on this system

    EXPECT_EQ(LoadSave::getPresetsList(nullptr),
              list({"Bass", "Deep/Deeper/Lead", "Pack/Chords", "Pack/z", "double", "pack/a"}));
}

// Dropping the folder part yields two "Basic" entries, and both are kept. Upper case sorts first,
// giving "Empty" before "arp". A `.pge` file in the plain presets folder is not a template.
TEST(LoadSavePresetLists, templatesAreNamedByFileNameAloneAndKeepDuplicates)
{
    const auto& templates = LoadSave::presetsNewDirectory();
    touch(templates.getChildFile("Sub/Basic.pge"));
    touch(templates.getChildFile("Other/Basic.pge"));
    touch(templates.getChildFile("arp.pge"));
    touch(templates.getChildFile("Empty.pge"));
    touch(LoadSave::presetsDirectory().getChildFile("NotATemplate.pge"));

    EXPECT_EQ(LoadSave::getPresetsNew(), list({"Basic", "Basic", "Empty", "arp"}));
}

// The prefix removed is the presets folder, or the given base if there is one. A file outside that
// folder keeps its path without the leading slash: "/tmp/x/Bass.pge" becomes "tmp/x/Bass". Only a
// lower-case ".pge" is stripped.
TEST(LoadSavePresetLists, presetNameWorksOnThePathAlone)
{
    const auto& presets = LoadSave::presetsDirectory();
    const auto elsewhere = juce::File("/somewhere/else");

    struct Case
    {
        const char* what;
        juce::File file;
        const juce::File* base;
        juce::String expected;
    };
    const Case cases[] = {
        {"top level", presets.getChildFile("Bass.pge"), nullptr, "Bass"},
        {"package folder", presets.getChildFile("Drums/Offbeat.pge"), nullptr, "Drums/Offbeat"},
        {"double extension", presets.getChildFile("a.pge.pge"), nullptr, "a"},
        {"upper-case extension stays", presets.getChildFile("Loud.PGE"), nullptr, "Loud.PGE"},
        {"outside keeps its whole path", juce::File("/tmp/x/Bass.pge"), nullptr, "tmp/x/Bass"},
        {"another base", elsewhere.getChildFile("Pad.pge"), &elsewhere, "Pad"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadSave::getPresetName(c.file, c.base), c.expected) << c.what;

    // None of the cases created anything, so the presets folder must still be missing here.
    EXPECT_FALSE(presets.exists()) << "naming a preset must not touch the disk";
}

// The link "Pack/loop" points back at the presets folder itself. The walk must end, and at most
// one extra name reached through the link is allowed besides "Pack/Bass".
TEST(LoadSavePresetLists, aLinkBackIntoTheTreeIsNotFollowedForever)
{
    const auto& presets = LoadSave::presetsDirectory();
    touch(presets.getChildFile("Pack/Bass.pge"));
    ASSERT_TRUE(presets.createSymbolicLink(presets.getChildFile("Pack/loop"), true));

    const auto names = LoadSave::getPresetsList(nullptr);
    EXPECT_TRUE(names.contains("Pack/Bass"));
    EXPECT_LE(names.size(), 2);
}
