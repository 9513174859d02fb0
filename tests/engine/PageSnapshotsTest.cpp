/*
 * Checks PageSnapshots, which publishes copies of a page's models for the engine to read, and
 * PageSnapshot::copyStep, which copies one step. publishChanged copies only the pages whose models
 * changed since the last publication and returns whether it copied anything. get returns the
 * page's current copy, and isCurrent tells whether that copy still matches the models. enterBlock
 * and leaveBlock bracket an engine block. A snapshot replaced inside that bracket is retired
 * rather than freed, and it goes at the next publication after leaving.
 */
#include "engine/PageSnapshots.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StepData.h"
#include "engine/PageSnapshot.h"
#include "engine/StepOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    /** The values the engine reads: at most the first two. */
    std::vector<int> valuesOf(const StepOptions::Values& values)
    {
        // A key with no match gives null data, which compares as no values.
        if (values.data == nullptr)
            return {};
        // Values are cut at maxOptionValues. Extra values such as the last two of n(10,1,2,3) are
        // not compared, since the engine reads no more than that.
        return std::vector<int>(values.data, values.data + juce::jmin(values.size, StepSnapshot::maxOptionValues));
    }

    class PageSnapshotPublishing : public ::testing::Test
    {
    protected:
        PatternModel& pattern(int position) const
        {
            // Maps a position in page 0's pattern list to its PatternModel through the model's id
            // lookup.
            return *model->getPatternModelForId(model->getPage(0)->patternIDs[position]);
        }

        std::unique_ptr<PluginModel> model = std::make_unique<PluginModel>();
        // Each test gets a fresh PluginModel and a fresh PageSnapshots, so serials and retired
        // counts start from nothing.
        PageSnapshots snapshots;
    };
}

TEST_F(PageSnapshotPublishing, aStepSnapshotReadsItsOptionsAsTheEngineReadsTheStep)
{
    // The tokens cover an empty step, a stop, and notes carrying options of several keys. They
    // also cover V and S modifiers, an option with more values than the snapshot keeps, and a stop
    // and an empty step that carry options.
    const char* const tokens[] = {"0",
                                  "2{-(30)#(20)}",
                                  "1B{r(100)n(50,103)o(40,-2)}",
                                  "0{v(60,102)s(70,3)m(80,34)}",
                                  "3V(50)S(-4){n(10,1,2,3)}",
                                  "#{-(10)}",
                                  "-"};
    for (const char* token : tokens)
    {
        SCOPED_TRACE(token);
        StepData step(token, 0);
        StepSnapshot snapshot;
        PageSnapshot::copyStep(step, snapshot);
        EXPECT_EQ(snapshot.isEmpty, step.isEmpty);
        EXPECT_EQ(snapshot.isStop, step.isStop);
        EXPECT_EQ(snapshot.isNote, step.isNote);
        EXPECT_EQ(snapshot.noteValue, step.noteValue);
        EXPECT_EQ(snapshot.octaveShift, step.octaveShift);
        EXPECT_EQ(snapshot.strum, step.strum);
        EXPECT_EQ(snapshot.velocity, step.velocity);
        EXPECT_EQ(snapshot.hasExtraData, step.hasExtraData());
        // Besides the keys the snapshot stores, two more keys are read. Both sides must agree on
        // these too, including when neither has values.
        for (const char key : std::string(StepSnapshot::optionKeys) + "xq")
        {
            const auto fromStep = StepOptions::find(step, key);
            const auto fromSnapshot = snapshot.find(key);
            EXPECT_EQ(valuesOf(fromSnapshot), valuesOf(fromStep)) << "key " << key;
            // hasAtLeast must agree for every count from 1 up to what the snapshot can hold.
            for (int count = 1; count <= StepSnapshot::maxOptionValues; ++count)
                EXPECT_EQ(fromSnapshot.hasAtLeast(count), fromStep.hasAtLeast(count)) << "key " << key;
        }
    }
}

TEST_F(PageSnapshotPublishing, anEditReachesTheEngineOnlyWhenPublishedAndThePublishedCopyNeverChanges)
{
    auto& played = pattern(0);
    played.setFromPatternString("0|1|2|3");
    // The first publication copies page 0, so get(0) is non-null from here on.
    snapshots.publishChanged(*model);
    const auto* before = snapshots.get(0);
    ASSERT_NE(before, nullptr);
    // live points back at the page model the copy was taken from.
    EXPECT_EQ(before->live, model->getPage(0));
    const auto* patternBefore = before->findPattern(played.id);
    ASSERT_NE(patternBefore, nullptr);
    EXPECT_EQ(patternBefore->length, 4);

    const struct
    {
        const char* name;
        std::function<void()> edit;
    } edits[] = {
        {"a step option", [&] { played.getStepDataForStep(1, false)->setExtraDataValue("r", {100}); }},
        {"a step's note", [&] { played.getStepDataForStep(2, false)->setNoteValue(5); }},
        {"the pattern string", [&] { played.setFromPatternString("0|-|#|1|2"); }},
        {"the pattern's length", [&] { played.setLength(16); }},
        {"a pattern setting", [&] { played.setNoteLength(12); }},
        {"a page setting", [&] { model->getPage(0)->setSwing(0.66); }},
        {"the pattern order",
         [&]
         {
             auto* source = model->getPage(1);
             model->getPatternModelForId(source->patternIDs[0])->setActive(1, true);
             // Moves the first pattern of page 1, made active, into page 0 as a new group. This
             // changes page 0's pattern order, and the assert confirms exactly one pattern was
             // added.
             ASSERT_EQ(model->getPage(0)->addToplevelGroupFromSecondPage(0, source, 0, false).size(), 1);
         }},
        {"a reset of the page", [&] { model->getPage(0)->init(true, true); }},
    };
    for (const auto& e : edits)
    {
        SCOPED_TRACE(e.name);
        const auto* published = snapshots.get(0);
        // The serial, swing and step count of the published copy are kept, to show below that the
        // edit does not touch that copy.
        const auto serial = published->serial;
        const auto swing = published->swing;
        const auto steps = published->steps.size();
        EXPECT_TRUE(snapshots.isCurrent(*model, 0));
        e.edit();
        // The edit alone makes the copy stale, before any publication.
        EXPECT_FALSE(snapshots.isCurrent(*model, 0)) << "the edit counted as a change of the page";
        EXPECT_EQ(snapshots.get(0), published) << "nothing reaches the engine before it is published";
        EXPECT_EQ(published->swing, swing);
        EXPECT_EQ(published->steps.size(), steps);

        EXPECT_TRUE(snapshots.publishChanged(*model));
        // Each new copy gets a different serial. This is how a reader can tell that the copy it
        // holds was replaced.
        EXPECT_NE(snapshots.get(0)->serial, serial);
        EXPECT_TRUE(snapshots.isCurrent(*model, 0));
        // Republishing an unchanged page returns false and leaves the current copy in place.
        EXPECT_FALSE(snapshots.publishChanged(*model)) << "an unchanged page is not copied again";
    }

    // The last snapshot holds what the models hold now.
    const auto* now = snapshots.get(0);
    const auto& page = *model->getPage(0);
    EXPECT_EQ(now->swing, page.swing);
    // After every edit, including the reset, the copy must match the models pattern by pattern:
    // id, active state, length, note length and each step's isNote.
    ASSERT_EQ((int) now->patterns.size(), page.patternIDs.size());
    for (int position = 0; position < page.patternIDs.size(); ++position)
    {
        const auto& copied = now->patterns[(size_t) position];
        auto& original = *model->getPatternModelForId(page.patternIDs[position]);
        EXPECT_EQ(copied.id, original.id);
        EXPECT_EQ(copied.active, original.active);
        EXPECT_EQ(copied.length, original.length);
        EXPECT_EQ(copied.noteLength, original.noteLength);
        for (int step = 0; step < original.length; ++step)
            EXPECT_EQ(now->getStep(copied, step)->isNote, original.getStepDataForStep(step, false)->isNote);
    }
}

TEST_F(PageSnapshotPublishing, aReplacedSnapshotIsFreedOnlyOnceTheEngineLeftTheBlockThatMayReadIt)
{
    snapshots.publishChanged(*model);
    // Only the first publication has happened, so there is no old copy to retire.
    EXPECT_EQ(snapshots.getNumberOfRetiredSnapshots(), 0);

    // Replaced outside a block: the engine holds none, so it goes at once.
    pattern(0).setLength(8);
    snapshots.publishChanged(*model);
    // Outside a block no engine read can be in progress, so the replaced copy is freed at once.
    EXPECT_EQ(snapshots.getNumberOfRetiredSnapshots(), 0);

    // From enterBlock until leaveBlock the engine may hold any copy it got, so replaced copies
    // must stay alive.
    snapshots.enterBlock();
    const auto* reading = snapshots.get(0);
    const auto serial = reading->serial;
    pattern(0).setLength(5);
    snapshots.publishChanged(*model);
    EXPECT_EQ(snapshots.getNumberOfRetiredSnapshots(), 1) << "kept while the block may read it";
    // The retired copy can still be read and keeps its old serial, though get(0) now returns a
    // newer one.
    EXPECT_EQ(reading->serial, serial);
    EXPECT_NE(snapshots.get(0), reading);
    pattern(0).setLength(6);
    snapshots.publishChanged(*model);
    // A second replacement in the same block adds a second retired copy; neither is freed yet.
    EXPECT_EQ(snapshots.getNumberOfRetiredSnapshots(), 2);
    snapshots.leaveBlock();

    // The next publication frees them, with or without a change.
    snapshots.publishChanged(*model);
    EXPECT_EQ(snapshots.getNumberOfRetiredSnapshots(), 0);
}
