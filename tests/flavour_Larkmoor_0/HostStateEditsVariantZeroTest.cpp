// Whatever the user changes of the page-engine state, a host's save on a thread of its own stores
// the change once the plug-in model's timer ticked after it: the timer tells every change of the
// state (each page with its patterns, steps, options, scale and transformers, the current page, the
// change number, the preview sound, the state frozen by the pattern editor) from an idle state, in
// which it builds nothing. And a restore builds the state once, or not at all when the models hold
// the restored state already.

#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StepData.h"
#include "persistence/LoadSave.h"
#include "persistence/SubProjectPageXml.h"

#include "support/HostStateThreads.h"

#include <functional>

using namespace testing_support;

namespace
{
    /** The state the message thread stores for the models as they are now, built whole. */
    juce::MemoryBlock stateBuiltWhole(PluginModel& model)
    {
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary(model.loadSave->getXml(), chunk);
        return chunk;
    }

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

    struct PageStateEdit
    {
        const char* name;
        std::function<void(PluginModel&)> edit;
    };

    /** One edit of each kind of input of the state, in the order the test makes them. */
    std::vector<PageStateEdit> pageStateEdits()
    {
        return {
            {"a step's note", [](PluginModel& m) { stepOf(m, 0, 0, 0).setNoteValue(5); }},
            {"a step's kind", [](PluginModel& m) { stepOf(m, 0, 0, 1).setStop(); }},
            {"a step's velocity", [](PluginModel& m) { stepOf(m, 0, 0, 2).setVelocityD(0.5); }},
            {"a step's options", [](PluginModel& m) { stepOf(m, 0, 0, 2).setExtraDataValue("r", {50}); }},
            {"a pattern switched on", [](PluginModel& m) { patternOf(m, 6, 4).setActive(1, true); }},
            {"a pattern's steps from a pattern text",
             [](PluginModel& m) { patternOf(m, 6, 4).setFromPatternString("0|1{n(50,3)}|#|2"); }},
            {"a pattern's length", [](PluginModel& m) { patternOf(m, 0, 0).setLength(24); }},
            {"a pattern's weight", [](PluginModel& m) { patternOf(m, 0, 0).setWeight(3); }},
            {"a pattern's channel", [](PluginModel& m) { patternOf(m, 0, 0).setChannel(4); }},
            {"a pattern's chord transformer",
             [](PluginModel& m) { patternOf(m, 0, 0).inputTransformer.setFxValue(0, 9); }},
            {"a pattern reset", [](PluginModel& m) { patternOf(m, 6, 4).doReset(); }},
            {"a page's swing", [](PluginModel& m) { pageOf(m, 2).setSwing(0.66); }},
            {"a page's swing grid", [](PluginModel& m) { pageOf(m, 2).setSwingType(8); }},
            {"a page's octave", [](PluginModel& m) { pageOf(m, 2).setOctaveShift(1); }},
            {"a page's arpeggio", [](PluginModel& m) { pageOf(m, 2).setArpType(1); }},
            {"a page's trigger type", [](PluginModel& m) { pageOf(m, 2).setPatternTriggerType(0); }},
            {"a page's deterministic factor", [](PluginModel& m) { pageOf(m, 2).setDeterministicFactor(7); }},
            {"a page's preset name", [](PluginModel& m) { pageOf(m, 7).setPresetName("Night Drive"); }},
            {"a page's tags", [](PluginModel& m) { pageOf(m, 7).setTags("ambient|dark"); }},
            {"a page's scale root", [](PluginModel& m) { pageOf(m, 8).scaleModel.setRootNote(7); }},
            {"a page's scale", [](PluginModel& m) { pageOf(m, 8).scaleModel.setScaleNumber(0); }},
            {"a page's own scale steps",
             [](PluginModel& m) { pageOf(m, 8).scaleModel.setScaleNoteJumpArrayFromString("0234"); }},
            {"a page's chord transformer",
             [](PluginModel& m) { pageOf(m, 9).inputTransformer.setValuesFromString("9,20,0,0,0,0,0_1001"); }},
            {"a page's chord-change action",
             [](PluginModel& m) { pageOf(m, 9).inputTransformer.setChordChangeValue(1000); }},
            {"a pattern group copied from another page",
             [](PluginModel& m) { pageOf(m, 4).addToplevelGroupFromSecondPage(0, &pageOf(m, 0), 0, false); }},
            {"a page reset", [](PluginModel& m) { pageOf(m, 2).init(true, true); }},
            {"the current page", [](PluginModel& m) { m.setCurrentPageNumber(3, false); }},
            {"the change number", [](PluginModel& m) { m.setInternalChangeNumber(42); }},
            {"the preview sound", [](PluginModel& m) { m.previewSynth->setSound(2, "Choir"); }},
        };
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
    model.timerCallback();

    for (const auto& c : pageStateEdits())
    {
        const auto before = savedOnAHostThread(processor);
        c.edit(model);
        model.timerCallback();
        const auto saved = savedOnAHostThread(processor);
        EXPECT_NE(saved, before) << c.name << ": the edit is stored";
        EXPECT_EQ(saved, stateBuiltWhole(model)) << c.name << ": the state as the models hold it";
    }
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
    EXPECT_EQ(afterClosing, stateBuiltWhole(model));
}

TEST(HostStateEditsVariantZero, AnIdleTimerBuildsNothingAndAnEditBuildsOnlyItsPage)
{
    CountingSubProjectPageXml elements;
    PentaroAudioProcessor processor;
    auto& model = processor.pluginModel;
    model.loadSave->subProjectXml = &elements;
    // Every page's element is built again once, now with the sub-project's element.
    for (int page = 0; page < PluginModel::numberOfPages; ++page)
        pageOf(model, page).contentChanged();
    model.timerCallback();

    elements.built = 0;
    for (int tick = 0; tick < 50; ++tick)
        model.timerCallback();
    EXPECT_EQ(elements.built, 0) << "nothing changed";

    stepOf(model, 5, 0, 0).setNoteValue(3);
    model.timerCallback();
    model.timerCallback();
    EXPECT_EQ(elements.built, 1) << "the edited page only";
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
    model.loadSave->subProjectXml = &elements;
    for (int page = 0; page < PluginModel::numberOfPages; ++page)
        pageOf(model, page).contentChanged();
    model.timerCallback();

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
