// Whatever the user changes of the page-engine state, a host's save on a thread of its own stores
// the change once the plug-in model's timer ticked after it: the timer tells every change of the
// state (each page with its patterns, steps, options, scale and transformers, the current page, the
// change number, the preview sound, the state frozen by the pattern editor) from an idle state, in
// which it builds nothing; a page's name or tags (a save names the page) build none of its
// patterns. And a restore builds the state once, or not at all when the models hold the restored
// state already.

#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StepData.h"
#include "persistence/LoadSave.h"
#include "persistence/SubProjectPageXml.h"

#include "support/HostStateThreads.h"

using namespace testing_support;

namespace
{
    PageModel& pageOf(PluginModel& model, int pageNumber)
    {
        return *model.getPage(pageNumber);
    }

    PatternModel& patternOf(PluginModel& model, int pageNumber, int position)
    {
        return *model.getPatternModelForId(pageOf(model, pageNumber).patternIDs[position]);
    }

    StepData& stepOf(PluginModel& model, int pageNumber, int position, int step)
    {
        return *patternOf(model, pageNumber, position).getStepDataForStep(step, false);
    }

    /** One edit of each kind of input of the state, in the order the test makes them. */
    std::vector<StateEdit> pageStateEdits(PluginModel& m)
    {
        return {
            {"a step's note", [&m] { stepOf(m, 0, 0, 0).setNoteValue(5); }},
            {"a step's kind", [&m] { stepOf(m, 0, 0, 1).setStop(); }},
            {"a step's velocity", [&m] { stepOf(m, 0, 0, 2).setVelocityD(0.5); }},
            {"a step's options", [&m] { stepOf(m, 0, 0, 2).setExtraDataValue("r", {50}); }},
            {"a pattern switched on", [&m] { patternOf(m, 6, 4).setActive(1, true); }},
            {"a pattern's steps from a pattern text",
             [&m] { patternOf(m, 6, 4).setFromPatternString("0|1{n(50,3)}|#|2"); }},
            {"a pattern's length", [&m] { patternOf(m, 0, 0).setLength(24); }},
            {"a pattern's weight", [&m] { patternOf(m, 0, 0).setWeight(3); }},
            {"a pattern's channel", [&m] { patternOf(m, 0, 0).setChannel(4); }},
            {"a pattern's chord transformer", [&m] { patternOf(m, 0, 0).inputTransformer.setFxValue(0, 9); }},
            {"a pattern reset", [&m] { patternOf(m, 6, 4).doReset(); }},
            {"a page's swing", [&m] { pageOf(m, 2).setSwing(0.66); }},
            {"a page's swing grid", [&m] { pageOf(m, 2).setSwingType(8); }},
            {"a page's octave", [&m] { pageOf(m, 2).setOctaveShift(1); }},
            {"a page's arpeggio", [&m] { pageOf(m, 2).setArpType(1); }},
            {"a page's trigger type", [&m] { pageOf(m, 2).setPatternTriggerType(0); }},
            {"a page's deterministic factor", [&m] { pageOf(m, 2).setDeterministicFactor(7); }},
            {"a page's preset name", [&m] { pageOf(m, 7).setPresetName("Night Drive"); }},
            {"a page's tags", [&m] { pageOf(m, 7).setTags("ambient|dark"); }},
            {"a page's preset name and a step of it at once",
             [&m]
             {
                 pageOf(m, 7).setPresetName("Night Drive 2");
                 stepOf(m, 7, 0, 0).setNoteValue(4);
             }},
            {"a page's scale root", [&m] { pageOf(m, 8).scaleModel.setRootNote(7); }},
            {"a page's scale", [&m] { pageOf(m, 8).scaleModel.setScaleNumber(0); }},
            {"a page's own scale steps", [&m] { pageOf(m, 8).scaleModel.setScaleNoteJumpArrayFromString("0234"); }},
            {"a page's chord transformer",
             [&m] { pageOf(m, 9).inputTransformer.setValuesFromString("9,20,0,0,0,0,0_1001"); }},
            {"a page's chord-change action", [&m] { pageOf(m, 9).inputTransformer.setChordChangeValue(1000); }},
            {"a pattern group copied from another page",
             [&m] { pageOf(m, 4).addToplevelGroupFromSecondPage(0, &pageOf(m, 0), 0, false); }},
            {"a page reset", [&m] { pageOf(m, 2).init(true, true); }},
            {"the current page", [&m] { m.setCurrentPageNumber(3, false); }},
            {"the change number", [&m] { m.setInternalChangeNumber(42); }},
            {"the preview sound", [&m] { m.previewSynth->setSound(2, "Choir"); }},
        };
    }

    /** Lets `model` write every page's element with `elements` from now on: each is built
        again at the timer's next tick. */
    void writePagesWith(PluginModel& model, SubProjectPageXml* elements)
    {
        model.loadSave->subProjectXml = elements;
        for (int page = 0; page < PluginModel::numberOfPages; ++page)
            pageOf(model, page).contentChanged();
        model.timerCallback();
    }

    /** A sub-project element of every page that counts how often the state builds one. */
    class CountingSubProjectPageXml : public SubProjectPageXml
    {
    public:
        std::unique_ptr<juce::XmlElement> getXml(int pageIndex) override
        {
            ++built;
            auto xml = std::make_unique<juce::XmlElement>("subProject");
            xml->setAttribute("index", pageIndex);
            return xml;
        }
        bool canReadXml(const juce::XmlElement&, juce::String&) const override { return true; }
        bool setFromXml(const juce::XmlElement&, int, juce::String&) override { return true; }

        int built = 0;
    };
}

TEST(HostStateEditsVariantZero, AHostThreadsSaveStoresEveryKindOfEditAfterTheTimersNextTick)
{
    PentaroAudioProcessor processor;
    auto& model = processor.pluginModel;
    ASSERT_NE(model.previewSynth, nullptr);
    expectEachEditSavedOnAHostThreadAfterTheNextTick(processor, pageStateEdits(model),
                                                     [&] { return chunkOf(model.loadSave->getXml()); });
}

TEST(HostStateEditsVariantZero, WhileThePatternEditorHoldsTheStateAHostThreadStoresTheStateFromBefore)
{
    PentaroAudioProcessor processor;
    auto& model = processor.pluginModel;
    model.timerCallback();
    const auto atOpening = savedOnAHostThread(processor);

    model.loadSave->takeStateSnapshot();
    stepOf(model, 0, 0, 0).setNoteValue(9);
    model.timerCallback();
    EXPECT_EQ(savedOnAHostThread(processor), atOpening);

    model.loadSave->clearStateSnapshot();
    model.timerCallback();
    const auto afterClosing = savedOnAHostThread(processor);
    EXPECT_NE(afterClosing, atOpening);
    EXPECT_EQ(afterClosing, chunkOf(model.loadSave->getXml()));
}

TEST(HostStateEditsVariantZero, AnIdleTimerBuildsNothingAnEditOnlyItsPageAndANameNoneOfThePagesPatterns)
{
    // The sub-project's element of a page is built with the page's patterns: its count is the
    // count of the builds of a page's children.
    CountingSubProjectPageXml elements;
    PentaroAudioProcessor processor;
    auto& model = processor.pluginModel;
    writePagesWith(model, &elements);

    struct
    {
        const char* name;
        std::function<void()> edit;
        int expectedBuilds;
    } const cases[] = {
        {"nothing changed", [] {}, 0},
        {"a step's note: the edited page only", [&] { stepOf(model, 5, 0, 0).setNoteValue(3); }, 1},
        // A save names the page: its patterns of thousands of steps are not built again.
        {"a page's preset name", [&] { pageOf(model, 5).setPresetName("Saved"); }, 0},
        {"a page's tags", [&] { pageOf(model, 5).setTags("Mood:Saved"); }, 0},
        {"a page's preset name and a step of it",
         [&]
         {
             pageOf(model, 5).setPresetName("Saved again");
             stepOf(model, 5, 0, 0).setNoteValue(4);
         },
         1},
    };
    for (const auto& c : cases)
    {
        elements.built = 0;
        c.edit();
        for (int tick = 0; tick < 50; ++tick)
            model.timerCallback();
        EXPECT_EQ(elements.built, c.expectedBuilds) << c.name;
        EXPECT_EQ(savedOnAHostThread(processor), chunkOf(model.loadSave->getXml())) << c.name;
    }
    model.loadSave->subProjectXml = nullptr;
}

TEST(HostStateEditsVariantZero, ARestoreBuildsTheStateOnceAndNotAtAllWhenTheModelsHoldIt)
{
    // The sub-project's element of each page is built with its page: its count is the count of
    // the pages' builds.
    CountingSubProjectPageXml sourceElements, elements;
    PentaroAudioProcessor source;
    source.pluginModel.loadSave->subProjectXml = &sourceElements;
    for (int page = 0; page < PluginModel::numberOfPages; ++page)
    {
        patternOf(source.pluginModel, page, 1).setActive(1, true);
        patternOf(source.pluginModel, page, 1).setFromPatternString("0|2|4|" + juce::String(page));
    }
    const auto chunk = savedState(source);

    PentaroAudioProcessor processor;
    auto& model = processor.pluginModel;
    writePagesWith(model, &elements);

    struct
    {
        const char* name;
        bool onHostThread;
        int expectedBuilds;
    } const cases[] = {
        {"another state, on the message thread", false, PluginModel::numberOfPages},
        {"the state it holds, on the message thread", false, 0},
        {"the state it holds, on a host thread", true, 0},
    };
    const auto restore = [&] { processor.setStateInformation(chunk.getData(), (int) chunk.getSize()); };
    for (const auto& c : cases)
    {
        elements.built = 0;
        if (c.onHostThread)
            onHostThreadWhileMessageThreadWaits(restore);
        else
            restore();
        model.timerCallback();
        EXPECT_EQ(elements.built, c.expectedBuilds) << c.name;
        EXPECT_EQ(savedOnAHostThread(processor), chunk) << c.name;
    }
    model.loadSave->subProjectXml = nullptr;
    source.pluginModel.loadSave->subProjectXml = nullptr;
}
