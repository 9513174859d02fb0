#pragma once

// A host restores the page-engine state and reads at once what the plug-in holds: the
// "InternalChange" parameter and the next save, on any thread and at any time after the instance
// was built; and its own restore must not be told to it as a change. Shared by the tests of every
// page-engine flavour.

#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "host/PentaroAudioProcessor.h"

#include "support/HostStateThreads.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace testing_support
{
    /** Counts what a host is told of a processor's parameters: value changes and gestures, on
        whichever thread they come. */
    class HostParameterNotices : public juce::AudioProcessorListener
    {
    public:
        explicit HostParameterNotices(juce::AudioProcessor& processorToWatch) : processor(processorToWatch)
        {
            processor.addListener(this);
        }
        ~HostParameterNotices() override { processor.removeListener(this); }

        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++count; }
        void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++count; }
        void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++count; }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

        std::atomic<int> count{0};

    private:
        juce::AudioProcessor& processor;
    };

    /** The "general" element of a page-engine state chunk as text (what a failure shows). */
    inline juce::String generalOf(const juce::MemoryBlock& chunk)
    {
        const auto state = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize());
        const auto* general = state != nullptr ? state->getChildByName("general") : nullptr;
        return general != nullptr ? general->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                  : juce::String("no state");
    }

    /** How long after the instance was built the host restores; whether the host hears of a
        user's edit by then. */
    struct TimeSinceConstruction
    {
        const char* name;
        double ms;
        bool hostHearsUserEdits;
    };

    inline constexpr TimeSinceConstruction longAfterTheQuietPeriod{"long after the quiet period",
                                                                   PluginModel::hostNoticeQuietPeriodMs * 60, true};
    inline constexpr TimeSinceConstruction everyTimeSinceConstruction[] = {
        {"right after construction", 0.0, false},
        {"within the quiet period after construction", PluginModel::hostNoticeQuietPeriodMs / 2, false},
        longAfterTheQuietPeriod,
    };

    /** Opens a processor's window (the views hear of what a restore changes). */
    using OpenWindow = std::function<std::unique_ptr<juce::Component>(PentaroAudioProcessor&)>;

    /** A page-engine state with edited pages (among them a pattern of the first page, so that the
        restore loads what plays), page 2 current and the change number `changeNumber`. Message
        thread. */
    inline juce::MemoryBlock editedPageEngineState(int changeNumber)
    {
        PentaroAudioProcessor source;
        auto& model = source.pluginModel;
        model.getPage(3)->setSwing(0.66);
        model.getPage(7)->setOctaveShift(2);
        auto* pattern = model.getPatternModelForId(model.getPage(0)->patternIDs[1]);
        pattern->setActive(1, true);
        pattern->setFromPatternString("0|1{v(60)}|-|2");
        model.setCurrentPageNumber(2, false);
        model.setInternalChangeNumber(changeNumber);
        return savedState(source);
    }

    /** On a new processor, built `time` before the host restores, with its window open when
        `openWindow` is given: the host sets "InternalChange" to a value of its own (drawn from
        `random`, as a validator does), restores `state` (saved with the change number
        `restoredNumber`) on the `threads` given and at once reads the parameter and saves: the
        parameter holds the restored number and the save is `state`. Then the message loop runs:
        the model holds the number, a save still stores `state`, and the host heard nothing. A
        user's edit (`userEdit`) afterwards advances the number and tells the host, once the quiet
        period is over. Message thread. */
    inline void expectTheRestoredChangeNumberReadAtOnce(const juce::MemoryBlock& state, int restoredNumber,
                                                        const std::function<void(PluginModel&)>& userEdit,
                                                        const TimeSinceConstruction& time,
                                                        const RestoreAndReadThreads& threads, std::mt19937& random,
                                                        const OpenWindow& openWindow = {})
    {
        SCOPED_TRACE(std::string(time.name) + ", " + threads.name);
        ManualClock clock;
        PentaroAudioProcessor processor;
        auto& model = processor.pluginModel;
        auto* parameter = processor.internalChangeParameter;
        ASSERT_NE(parameter, nullptr);
        // What a host reads: the parameter as the processor lists it.
        auto& hostsParameter = *processor.getParameters()[parameter->getParameterIndex()];
        const auto window = openWindow ? openWindow(processor) : nullptr;
        pumpPendingMessages();
        clock.advance(time.ms);

        int hostValue = restoredNumber;
        while (hostValue == restoredNumber)
            hostValue = (int) (random() % (PentaroAudioProcessor::internalChangeParameterMax + 1));
        parameter->setValueNotifyingHost(parameter->convertTo0to1((float) hostValue));
        ASSERT_EQ(model.internalChangeNumber.load(), hostValue);
        HostParameterNotices notices(processor);

        float readAtOnce = -1.0f;
        juce::MemoryBlock savedAtOnce;
        runOnThread(threads.restoreOnAHostThread,
                    [&] { processor.setStateInformation(state.getData(), (int) state.getSize()); });
        runOnThread(threads.readOnAHostThread,
                    [&]
                    {
                        readAtOnce = hostsParameter.getValue();
                        savedAtOnce = savedState(processor);
                    });
        EXPECT_FLOAT_EQ(readAtOnce, parameter->convertTo0to1((float) restoredNumber))
            << "the host's value was " << hostValue;
        EXPECT_EQ(savedAtOnce, state) << "a save right after the restore stores the restored state: "
                                      << generalOf(savedAtOnce);

        EXPECT_TRUE(pumpMessagesUntil([&] { return !model.hasPendingHostState(); }));
        pumpPendingMessages();
        EXPECT_EQ(model.internalChangeNumber.load(), restoredNumber) << "a restore is no change of the user's";
        EXPECT_EQ(parameter->get(), restoredNumber);
        const auto savedLater = savedState(processor);
        EXPECT_EQ(savedLater, state) << generalOf(savedLater);
        EXPECT_EQ(notices.count.load(), 0) << "the host hears nothing of its own restore";

        userEdit(model);
        pumpPendingMessages();
        const int afterEdit = time.hostHearsUserEdits ? restoredNumber + 1 : restoredNumber;
        EXPECT_EQ(model.internalChangeNumber.load(), afterEdit) << "a user's edit after the restore";
        EXPECT_EQ(parameter->get(), afterEdit);
        EXPECT_EQ(notices.count.load(), time.hostHearsUserEdits ? 1 : 0);
    }

    /** The check above for every time since construction and every pair of threads that restore
        and read, each on a processor of its own. Message thread. */
    inline void expectTheRestoredChangeNumberReadAtOnce(const juce::MemoryBlock& state, int restoredNumber,
                                                        const std::function<void(PluginModel&)>& userEdit)
    {
        std::mt19937 random(61);
        for (const auto& time : everyTimeSinceConstruction)
            for (const auto& threads : everyRestoreAndReadThreads)
                expectTheRestoredChangeNumberReadAtOnce(state, restoredNumber, userEdit, time, threads, random);
    }
}
