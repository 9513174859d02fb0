#include "core/ScaleModel.h"

#include <gtest/gtest.h>

TEST(ScaleModel, newModelIsChromaticOnC)
{
    ScaleModel scale;
    EXPECT_EQ(scale.getRootNote(), 0);
    EXPECT_EQ(scale.getScaleNumber(), 2);
    EXPECT_EQ(scale.getStringID(), juce::String("0011111111111"));
}
