#include "engine/InputTransformer.h"

#include <gtest/gtest.h>

TEST(InputTransformer, chordMapHas382Keys)
{
    EXPECT_EQ(InputTransformer::getChordMap().size(), 382);
}
