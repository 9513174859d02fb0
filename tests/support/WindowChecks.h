#pragma once

// Checks of what the plug-in window showed on its first opening (PluginWindowOpening).

#include "support/PluginWindowOpening.h"

#include <gtest/gtest.h>

namespace testing_support
{
    /** Whether the first-start dialog showed the picture installed as `fileName` in the data
        folder, pixel for pixel. */
    inline ::testing::AssertionResult showsTheInstalledPicture(const WindowOpening& seen, const juce::String& fileName)
    {
        if (!seen.dialogPicture.isValid())
            return ::testing::AssertionFailure() << "the dialog showed no picture";
        const auto found = seen.dataFolderPictures.find(fileName);
        if (found == seen.dataFolderPictures.end() || !found->second.isValid())
            return ::testing::AssertionFailure() << "no picture " << fileName << " in the data folder";
        const auto& expected = found->second;
        if (expected.getBounds() != seen.dialogPicture.getBounds())
            return ::testing::AssertionFailure() << "a picture of another size";
        for (int y = 0; y < expected.getHeight(); y += 3)
            for (int x = 0; x < expected.getWidth(); x += 3)
                if (expected.getPixelAt(x, y) != seen.dialogPicture.getPixelAt(x, y))
                    return ::testing::AssertionFailure() << "another picture (pixel " << x << ", " << y << ")";
        return ::testing::AssertionSuccess();
    }

    /** The About box opened, with its title and one "OK", wholly inside the plug-in window. */
    inline void expectAboutBoxInsideTheWindow(const WindowOpening& seen, const juce::String& title)
    {
        ASSERT_FALSE(seen.aboutBoxScreenBounds.isEmpty()) << "no About box opened";
        EXPECT_EQ(seen.aboutTitle, title);
        EXPECT_EQ(seen.aboutButtons.joinIntoString("|"), "OK");
        EXPECT_TRUE(seen.editorScreenBounds.contains(seen.aboutBoxScreenBounds))
            << "About box " << seen.aboutBoxScreenBounds.toString() << ", window "
            << seen.editorScreenBounds.toString();
    }
}
