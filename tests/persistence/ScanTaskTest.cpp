/*
 * Checks that a ScanTask runs a TagBrowserDataModel scan behind a progress window. The window
 * comes from the synchronous fake dialogs, and RecordingDialogs also keeps every progress value it
 * is given. The fixture plants four presets before each test. One test checks the window's title,
 * the order of progress values and the written database. The other cancels from inside the tag
 * generator and checks that the next scan finishes the work.
 */
#include "app/ScanTask.h"

#include "persistence/TagBrowserDataModel.h"
#include "support/FakeTagGenerator.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
    /** Records the progress values a job reports, on top of the synchronous fake windows. */
    class RecordingDialogs : public testing_support::FakeUserDialogs
    {
    public:
        // Calls the fake's own setProgress first, so that its behaviour is unchanged, and only
        // then records the value.
        void setProgress(double p) override
        {
            FakeUserDialogs::setProgress(p);
            progressValues.add(p);
        }
        juce::Array<double> progressValues;
    };
}

class ScanTaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto* name : {"a.pge", "b.pge", "Alpha/c.pge", "Alpha/d.pge"})
        {
            auto file = base.getChildFile(name);
            ASSERT_TRUE(file.getParentDirectory().createDirectory());
            ASSERT_TRUE(file.replaceWithText("<page/>"));
        }
    }

    const juce::File base = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("presets");
    testing_support::FakeTagGenerator generator;
    RecordingDialogs dialogs;
};

TEST_F(ScanTaskTest, scansBehindAProgressWindowWithABusyBarThenTheFileProgress)
{
    TagBrowserDataModel database(&generator, base);
    testing_support::MessageRecorder recorder(database);

    ScanTask task(&database);
    EXPECT_TRUE(task.runThread());

    EXPECT_EQ(dialogs.progressTitles, juce::StringArray("Larkmoor: Updating preset database..."));
    // The -1 comes first and shows a busy bar while the folder is still being listed. After that,
    // one fraction is reported before each of the four presets: 0/4, 1/4, 2/4 and 3/4. No final
    // 1.0 is reported.
    EXPECT_EQ(dialogs.progressValues, juce::Array<double>({-1.0, 0.0, 0.25, 0.5, 0.75}));
    EXPECT_EQ(database.getDatabase()->files.size(), 4);
    EXPECT_TRUE(base.getChildFile("fileData.xml").existsAsFile());
    EXPECT_FALSE(database.isScanning());
    ASSERT_TRUE(testing_support::pumpMessagesUntil([&] { return recorder.count("tagDataChange") == 1; }));
}

TEST_F(ScanTaskTest, aJobAskedToExitStopsBeforeTheNextPresetAndPublishesWhatItHas)
{
    TagBrowserDataModel database(&generator, base);
    // Cancels while the first preset is being tagged. The job sees the cancel before the second
    // preset, so runThread returns false after one tag call and one stored file.
    generator.onGenerate = [&](const juce::File&) { dialogs.cancelProgress = true; };

    ScanTask task(&database);
    EXPECT_FALSE(task.runThread());

    EXPECT_EQ(generator.calls.load(), 1);
    EXPECT_EQ(database.getDatabase()->files.size(), 1);
    EXPECT_FALSE(database.isScanning());

    // The next scan completes the work.
    dialogs.cancelProgress = false;
    generator.onGenerate = nullptr;
    EXPECT_TRUE(ScanTask(&database).runThread());
    // Four calls in total means the second scan tagged only the three presets the stopped scan
    // never reached.
    EXPECT_EQ(generator.calls.load(), 4);
    EXPECT_EQ(database.getDatabase()->files.size(), 4);
}
