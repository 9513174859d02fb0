/*
 * Checks that the page-container import accepts only the type id "ztp1".
 */
#include "persistence/LoadSave.h"

#include <gtest/gtest.h>

TEST(LoadSaveDatastringImportZantiphon, onlyItsOwnPageContainersAreAccepted)
{
    EXPECT_EQ(LoadSave::getAcceptedTypeIds(), juce::StringArray("ztp1"));
}
