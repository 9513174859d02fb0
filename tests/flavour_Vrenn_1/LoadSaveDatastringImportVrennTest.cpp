/*
 * Checks which page-header type ids this build imports. Page 0's first pattern is set, exported as
 * page text, wrapped as a datastring under three type ids and imported onto page 1. Only
 * "theType", the single accepted id, replaces the target's pattern; each rejected id adds exactly
 * one user notice, and the accepted import adds none.
 */
#include "app/DatastringImportFlow.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "persistence/LoadSave.h"

#include "support/FakeUserDialogs.h"

#include <gtest/gtest.h>

// A build of another product takes only the containers of its own page header, "theType".
TEST(LoadSaveDatastringImportVrenn, onlyTheTypeContainersAreTaken)
{
    EXPECT_EQ(LoadSave::getAcceptedTypeIds(), juce::StringArray("theType"));

    testing_support::FakeUserDialogs dialogs;
    PluginModel model;
    auto& source = *model.getPage(0);
    auto& pattern = *model.getPatternModelForId(source.patternIDs[0]);
    pattern.setActive(1, true);
    pattern.setFromPatternString("0|3|5");
    const auto text = model.loadSave->getXmlForPageModel(&source, 0, true)->toString();

    auto& target = *model.getPage(1);
    const auto& targetPattern = *model.getPatternModelForId(target.patternIDs[0]);
    // Each rejected id leaves the target pattern at "0|-|-|-", the state it had before, and raises
    // one notice, so two notices after the loop.
    for (const char* typeId : {"mvp1", "ztp1"})
    {
        DatastringImportFlow::handleOdxString(&target, LoadSave::convertStringToDatastring(text, typeId), true);
        EXPECT_EQ(targetPattern.getPatternString(), "0|-|-|-") << typeId;
    }
    EXPECT_EQ(dialogs.notices.size(), 2u);

    DatastringImportFlow::handleOdxString(&target, LoadSave::convertStringToDatastring(text, "theType"), true);
    EXPECT_EQ(targetPattern.getPatternString(), "0|3|5");
    EXPECT_EQ(dialogs.notices.size(), 2u);
}
