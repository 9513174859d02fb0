// The page engine plays on a thread of its own (live blocks with a moving host position, and
// offline renders in between) while the message thread edits the model in a loop, as a user does
// while the host plays. Built with ThreadSanitizer (LARKMOOR_TSAN) any unguarded access between
// the two threads ends the program with a report; in every build the output must be exactly the
// output of the same playing without the edits, as long as the edits leave the played data alone.

#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StepData.h"
#include "engine/SeededRandomSource.h"
#include "persistence/LoadSave.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    constexpr int blockSize = 256;
    constexpr double samplesPerQuarter = 22050.0; // 120 beats per minute at 44.1 kHz
    constexpr int liveBlocksPerRound = 600;
    constexpr int chordBlocks = 150;
    constexpr int rounds = 6;
    constexpr int offlineRenderTicks = 2 * 384;
    /** The edit loop runs at least this long, and as long as the engine plays. */
    constexpr auto minimumEditTime = std::chrono::milliseconds(1500);
    /** Edits the message thread makes at least (on a busy machine it goes on after the engine
        has finished until it has made them, within `longestEditTime`). */
    constexpr int minimumEdits = 100;
    constexpr auto longestEditTime = std::chrono::seconds(120);

    struct PlayedEvent
    {
        int round;
        int block;
        int position;
        int status;
        int note;
        int velocity;

        bool operator==(const PlayedEvent& o) const
        {
            return round == o.round && block == o.block && position == o.position && status == o.status &&
                   note == o.note && velocity == o.velocity;
        }
    };

    /** Page 0 plays: three patterns of one group, no random options, one top-level pattern, so
        that the output is a function of the input alone. Pages 1 to 11 hold material to edit.
    */
    void preparePages(PluginModel& model)
    {
        auto set = [&model](int page, int position, const juce::String& patternString, int inputSource)
        {
            auto* pattern = model.getPatternModelForId(model.getPage(page)->patternIDs[position]);
            pattern->setFromPatternString(patternString);
            pattern->setInputSource(inputSource);
            pattern->setActive(1, true);
            return pattern;
        };
        auto* page = model.getPage(0);
        page->setSwing(0.6);
        set(0, 0, "0|1|2|-|1|0B|2V(80)|#", 0);
        set(0, 1, "0|-|0S(3)|-", -1)->setMode(PatternModel::modeFullChord);
        set(0, 2, "LENGTH_THIRTYSECOND 2|1|0|1", -1);
        for (int other = 1; other < PluginModel::numberOfPages; ++other)
        {
            set(other, 0, "0|1|2{n(50,103)}|3", 0);
            set(other, 1, "0|-|1|-", -1);
            set(other, 2, "2|2|-|1", 0);
        }
    }

    /** The input of one round: a chord held for `chordBlocks` blocks, then the next one. */
    void addInputForBlock(juce::MidiBuffer& input, int block)
    {
        static const int chords[][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
        if (block % chordBlocks != 0)
            return;
        const int index = block / chordBlocks;
        if (index > 0)
            for (int note : chords[(index - 1) % 4])
                input.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        for (int note : chords[index % 4])
            input.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 1);
    }

    void collect(const juce::MidiBuffer& output, int round, int block, std::vector<PlayedEvent>& events)
    {
        for (const auto event : output)
            if (event.numBytes == 3)
                events.push_back({round, block, event.samplePosition, event.data[0], event.data[1], event.data[2]});
    }

    /** What the engine thread does: rounds of live blocks, each followed by an offline render. */
    std::vector<PlayedEvent> play(PluginModel& model)
    {
        std::vector<PlayedEvent> events;
        juce::int64 samples = 0;
        juce::MidiBuffer input;
        for (int round = 0; round < rounds; ++round)
        {
            for (int block = 0; block < liveBlocksPerRound; ++block)
            {
                addInputForBlock(input, block);
                model.hostPosition.bpm = 120.0;
                model.hostPosition.timeSigNumerator = 4;
                model.hostPosition.timeSigDenominator = 4;
                model.hostPosition.isPlaying = true;
                model.hostPosition.ppqPosition = (double) samples / samplesPerQuarter;
                model.calculateTickAdder(true);
                collect(model.processBlock(blockSize, input, nullptr), round, block, events);
                samples += blockSize;
                // Paced a little, as a host is, so that the edits fall between and into blocks.
                if (block % 4 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            // The host stops; the engine renders a patch offline, as the generator's worker does.
            model.hostPosition.isPlaying = false;
            input.clear();
            for (int note : {48, 52, 55})
                input.addEvent(juce::MidiMessage::noteOff(1, note + 12), 0);
            model.processBlock(blockSize, input, nullptr);
            model.hostStopsPlaying();

            juce::MidiBuffer chord;
            for (int note : {50, 53, 57})
                chord.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 90), 0);
            model.offlineRender = true;
            model.resetTickClock();
            const auto renderSamples = (int) std::floor(offlineRenderTicks * model.samplesPerTick);
            collect(model.processBlock(renderSamples, chord, nullptr, &model), round, -1, events);
            model.hostStopsPlaying();
            model.offlineRender = false;
            input.clear();
            for (int note : {50, 53, 57})
                input.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        }
        return events;
    }

    /** The message thread's edits, one at a time, chosen by a counter. `played` chooses whether
        they reach the played page 0 too.
    */
    class Editor
    {
    public:
        Editor(PluginModel& m, bool touchPlayedPage) : model(m), played(touchPlayedPage)
        {
            // A state with the pages the edits may touch, taken before any edit.
            const auto full = model.loadSave->getXml();
            state = std::make_unique<juce::XmlElement>(full.getTagName());
            for (auto* child : full.getChildIterator())
            {
                int index = -1;
                if (child->getTagName() == "page" && LoadSave::readIntAttribute(*child, "index", index) && !played &&
                    index == 0)
                    continue;
                state->addChildElement(new juce::XmlElement(*child));
            }
        }

        void editOnce()
        {
            const int n = counter++;
            const int pageNumber = played ? n % PluginModel::numberOfPages : 1 + n % (PluginModel::numberOfPages - 1);
            auto* page = model.getPage(pageNumber);
            auto* pattern = model.getPatternModelForId(page->patternIDs[n % 3]);
            auto* step = pattern->getStepDataForStep(n % 4, false);
            switch (n % 12)
            {
                case 0: step->setExtraDataValuesFromString(n % 24 == 0 ? "{r(50)n(50,103)}" : "{-(20)}"); break;
                case 1: step->setExtraDataValue("v", {60, 102}); break;
                case 2: step->clearExtraData(); break;
                case 3:
                    step->setNoteValue(n % 5);
                    step->setVelocityD(0.5 + (n % 5) * 0.1);
                    step->setStrum(n % 3);
                    break;
                case 4: pattern->setFromPatternString(n % 24 == 4 ? "0|1|2|3|4|5" : "2|-|1{o(30,101)}|0"); break;
                case 5: pattern->setLength(2 + n % 7); break;
                case 6: page->setSwing(0.5 + (n % 4) * 0.05); break;
                case 7:
                {
                    auto* source = model.getPage(1 + (pageNumber % (PluginModel::numberOfPages - 1)));
                    if (source != page)
                        page->addToplevelGroupFromSecondPage(0, source, 1, false);
                    break;
                }
                case 8:
                {
                    const auto xml = model.loadSave->getXmlForPageModel(model.getPage(11), pageNumber, true);
                    model.loadSave->setPageModelFromXml(page, *xml, false, false);
                    break;
                }
                case 9: model.loadSave->setStateFromXml(*state); break;
                case 10: pattern->setNoteLength(n % 24 == 10 ? 12 : 24); break;
                default: pattern->setRepeat(n % 24 == 11 ? -2 : 0); break;
            }
        }

        int edits() const { return counter; }

    private:
        PluginModel& model;
        const bool played;
        std::unique_ptr<juce::XmlElement> state;
        int counter = 0;
    };

    /** Plays on a thread of its own while `work` runs on the message thread until the engine has
        finished, `minimumEditTime` has passed and `workDone` (if given) answers true, or
        `longestEditTime` has passed; a third thread reads the host state meanwhile.
    */
    std::vector<PlayedEvent> playWhile(PluginModel& model, const std::function<void()>& work,
                                       const std::function<bool()>& workDone)
    {
        std::vector<PlayedEvent> events;
        std::atomic<bool> playing{true};
        std::thread engine(
            [&]
            {
                events = play(model);
                playing = false;
            });
        std::atomic<bool> hostReads{true};
        std::atomic<int> states{0};
        std::atomic<bool> hostFinished{false};
        std::thread host(
            [&]
            {
                while (hostReads.load())
                {
                    // What a host's save stores on its own thread: the state the message
                    // thread published (its timer publishes the edits).
                    if (const auto state = model.getPublishedHostState();
                        state != nullptr && state->getNumChildElements() > 0)
                        states.fetch_add(1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                hostFinished = true;
            });

        const auto start = std::chrono::steady_clock::now();
        const auto workGoesOn = [&]
        {
            const auto elapsed = std::chrono::steady_clock::now() - start;
            return elapsed < minimumEditTime || (workDone && !workDone() && elapsed < longestEditTime);
        };
        while (playing.load() || workGoesOn())
        {
            if (work)
                work();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        }
        engine.join();
        // The host thread may be waiting for the message thread: it runs until the host ends.
        hostReads = false;
        while (!hostFinished.load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        host.join();
        EXPECT_GT(states.load(), 0) << "the host read the state while the engine played";
        return events;
    }

    class EditWhilePlaying : public ::testing::Test
    {
    protected:
        std::vector<PlayedEvent> run(bool withEdits, bool touchPlayedPage, int* editCount = nullptr)
        {
            // On the heap: the model with its engine is too large for a sanitizer build's stack.
            auto owner = std::make_unique<PluginModel>();
            auto& model = *owner;
            SeededRandomSource random{1234};
            model.engineRandomSource = &random;
            preparePages(model);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
            // The engine plays what is published of the pages; the set-up is, before it plays.
            model.pageEngine.publishPageSnapshots();
            Editor editor(model, touchPlayedPage);
            auto events = withEdits
                              ? playWhile(
                                    model, [&] { editor.editOnce(); }, [&] { return editor.edits() > minimumEdits; })
                              : playWhile(model, {}, {});
            if (editCount != nullptr)
                *editCount = editor.edits();
            EXPECT_EQ(model.pageEngine.getOverlappingBlockCount(), 0);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
            return events;
        }
    };
}

TEST_F(EditWhilePlaying, editsOfPagesThatDoNotPlayLeaveTheOutputAsItWas)
{
    const auto reference = run(false, false);
    ASSERT_GT(reference.size(), 1000u) << "the page plays, live and offline";

    int edits = 0;
    const auto edited = run(true, false, &edits);
    EXPECT_GT(edits, minimumEdits) << "the message thread edited, from the start of the engine's play on";
    ASSERT_EQ(edited.size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i)
    {
        const auto& a = reference[i];
        const auto& b = edited[i];
        ASSERT_EQ(a, b) << "event " << i << ": round " << a.round << " block " << a.block << " at " << a.position << " "
                        << a.status << "/" << a.note << " vs round " << b.round << " block " << b.block << " at "
                        << b.position << " " << b.status << "/" << b.note;
    }
}

// Edits of the page that plays, live and offline: the engine plays the snapshots the message thread
// publishes of it, so nothing it reads is written meanwhile. What it plays follows the edits.
TEST_F(EditWhilePlaying, editsOfThePlayedPageKeepTheEngineSound)
{
    const auto reference = run(false, true);
    int edits = 0;
    const auto edited = run(true, true, &edits);
    EXPECT_GT(edits, minimumEdits);
    EXPECT_FALSE(edited.empty());
    EXPECT_NE(edited, reference) << "the edits reached the engine while it played";
}
