/*
 * Checks two load and save rules of the variant "0" build through a fresh PluginModel and its
 * loadSave object. Page XML whose versionCode is above 3.0 must be refused with a fixed message,
 * leaving the page's tags as they were. Saved settings must leave out the MIDI import and export
 * folder keys, yet still read them back when a file has them.
 */
#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "core/PageModel.h"
#include "persistence/LoadSave.h"

#include <gtest/gtest.h>

// This program is linked for variant "0", a page-engine flavour.

TEST(LoadSaveVariantZero, pagesOfANewerVersionAreRefusedAndTheUsersPageIsKept)
{
    ASSERT_EQ(BuildFlavour::productVariant(), "0");
    PluginModel model;
    auto& loadSave = *model.loadSave;
    auto& page = *model.getPage(0);
    page.setTags("mine");

    // 3.0.1 is refused while 3.0 is accepted, so a third part above 3.0 already counts as newer;
    // no attribute at all is accepted.
    const struct
    {
        const char* versionCode; // nullptr: no attribute
        bool accepted;
    } cases[] = {{"9.0", false}, {"3.0.1", false}, {"3.1", false}, {"3.0", true}, {"2.5", true}, {nullptr, true}};
    for (const auto& c : cases)
    {
        // Reset every round so the outcome shows in the tags: a refusal keeps "mine", a load
        // writes "from file".
        page.setTags("mine");
        juce::XmlElement xml("page");
        if (c.versionCode != nullptr)
            xml.setAttribute("versionCode", c.versionCode);
        xml.setAttribute("tags", "from file");
        // Cleared first, so the check below sees only this call's message and an accepted load
        // must leave it empty.
        loadSave.lastErrorMessage = {};

        const auto name = c.versionCode != nullptr ? c.versionCode : "none";
        EXPECT_EQ(loadSave.setPageModelFromXml(&page, xml, true, true), c.accepted) << name;
        EXPECT_EQ(page.tags, c.accepted ? "from file" : "mine") << name;
        EXPECT_EQ(loadSave.lastErrorMessage,
                  c.accepted ? juce::String()
                             : juce::String("The file was saved with a newer version. Please do an update to be able "
                                            "to load the file."))
            << name;
    }
}

TEST(LoadSaveVariantZero, settingsFileDropsTheChordProgressionFoldersButReadsThem)
{
    PluginModel model;
    model.stringSettings.set("lastMidiImportFolder", "/import");
    model.stringSettings.set("lastMidiExportFolder", "/export");
    model.stringSettings.set("lastMidiPatternImportFolder", "/patterns");
    model.loadSave->saveSettings();

    const auto file = LoadSave::settingsDirectory().getChildFile("settings.xml");
    // The expected text shows each '/' stored as __SLASH__, an empty inputTransform attribute and
    // only the pattern-import folder key.
    EXPECT_EQ(file.loadFileAsString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<settings inputTransform=\"\" "
              "lastMidiPatternImportFolder=\"__SLASH__patterns\"/>\r\n");

    // The pattern-import key is absent here, so after loading it keeps "/patterns" from above.
    ASSERT_TRUE(file.replaceWithText("<settings lastMidiImportFolder=\"__SLASH__in\" "
                                     "lastMidiExportFolder=\"__SLASH__out\"/>"));
    model.loadSave->loadSettings();
    EXPECT_EQ(model.stringSettings["lastMidiImportFolder"], "/in");
    EXPECT_EQ(model.stringSettings["lastMidiExportFolder"], "/out");
    EXPECT_EQ(model.stringSettings["lastMidiPatternImportFolder"], "/patterns");
}
