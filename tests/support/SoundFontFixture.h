#pragma once

#include "app/VersionManager.h"
#include "host/SoundFontLibrary.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/** Two empty sounds folders (the user's and the shared one) below the test's HOME, and the
    factory "Grand Piano" SoundFont to copy into them under any name. */
class SoundFontFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
        userFolder = home.getChildFile("sounds-user");
        commonFolder = home.getChildFile("sounds-common");
        // Clean when the tests of a program share one HOME (a run outside ctest).
        ASSERT_TRUE(userFolder.deleteRecursively() && commonFolder.deleteRecursively());
        ASSERT_TRUE(userFolder.createDirectory());
        ASSERT_TRUE(commonFolder.createDirectory());
    }

    SoundFontLibrary library() const { return {userFolder, commonFolder}; }

    /** The factory piano, unpacked once per test from the embedded factory content. */
    juce::File factoryPiano()
    {
        if (!piano.existsAsFile())
        {
            const auto productFolder =
                juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("factory-content");
            EXPECT_TRUE(VersionManager(productFolder).copyFiles(nullptr).wasOk());
            piano = productFolder.getChildFile("data/sounds/Grand Piano.sf2");
            EXPECT_TRUE(piano.existsAsFile());
        }
        return piano;
    }

    /** Puts a copy of the factory piano at `relativePath` below `folder`. */
    juce::File addPiano(const juce::File& folder, const juce::String& relativePath)
    {
        const auto file = folder.getChildFile(relativePath);
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(factoryPiano().copyFileTo(file));
        return file;
    }

    /** Puts a small file (not a SoundFont) at `relativePath` below `folder`. */
    static juce::File addFile(const juce::File& folder, const juce::String& relativePath,
                              const juce::String& text = "x")
    {
        const auto file = folder.getChildFile(relativePath);
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(file.replaceWithText(text));
        return file;
    }

    juce::File userFolder, commonFolder;

private:
    juce::File piano;
};
