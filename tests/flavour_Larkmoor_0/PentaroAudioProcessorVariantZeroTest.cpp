#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"
#include "support/FullestPage.h"
#include "support/ManualClock.h"
#include "support/PlayingTransport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>

using testing_support::PlayingTransport;

namespace
{
    juce::MemoryBlock stateOf(PentaroAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation(block);
        return block;
    }

    /** The framework's binary form around `text` as it stands (its writer would escape every
        character beyond ASCII). */
    juce::MemoryBlock rawChunkFor(const juce::String& text)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out(block, false);
        out.writeInt(0x21324356);
        out.writeInt((int) text.getNumBytesAsUTF8() + 1);
        out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte(0);
        return block;
    }

    juce::MemoryBlock chunkFor(const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        const auto xml = juce::parseXML(xmlText);
        EXPECT_NE(xml, nullptr);
        juce::AudioProcessor::copyXmlToBinary(*xml, block);
        return block;
    }

    /** Counts the parameter changes the host would be told about. */
    struct HostListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float value) override
        {
            ++changes;
            lastValue = value;
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        int changes = 0;
        float lastValue = -1.0f;
    };

    /** Plays `blocks` blocks of 512 samples with note 60 held from the first, as a host does;
        returns the note-ons that come out. The calling thread is the host's audio thread. */
    int noteOnsWhilePlaying(PentaroAudioProcessor& processor, int blocks)
    {
        PlayingTransport transport;
        processor.setPlayHead(&transport);
        processor.prepareToPlay(44100.0, 512);
        int noteOns = 0;
        juce::AudioBuffer<float> audio(2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < blocks; ++block)
        {
            midi.clear();
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
            if (block == blocks - 1)
                midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
            processor.processBlock(audio, midi);
            for (const auto metadata : midi)
                noteOns += metadata.getMessage().isNoteOn() ? 1 : 0;
            transport.samples += 512;
        }
        processor.releaseResources();
        processor.setPlayHead(nullptr);
        return noteOns;
    }
}

TEST(PentaroAudioProcessorVariantZero, PageEngineFlavourHasTheInternalChangeParameter)
{
    PentaroAudioProcessor processor;
    EXPECT_TRUE(processor.usePageEngine);
    EXPECT_EQ(processor.clockTickManager, nullptr);
    ASSERT_EQ(processor.getParameters().size(), 1);
    auto* parameter = processor.internalChangeParameter;
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter, processor.getParameters()[0]);
    EXPECT_EQ(parameter->getParameterID(), "mInternalChangeParameter");
    EXPECT_EQ(parameter->getName(64), "InternalChange");
    EXPECT_EQ(parameter->getRange().getStart(), 0);
    EXPECT_EQ(parameter->getRange().getEnd(), 1000);
    EXPECT_EQ(parameter->get(), 0);
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getName(), "Larkmoor");
}

TEST(PentaroAudioProcessorVariantZero, InternalChangeNumberTravelsBetweenModelAndHost)
{
    testing_support::ManualClock clock;
    PentaroAudioProcessor processor;
    HostListener host;
    processor.addListener(&host);
    auto* parameter = processor.internalChangeParameter;

    processor.pluginModel.setInternalChangeNumber(5);
    processor.actionListenerCallback("internalChangeNumberChange");
    EXPECT_EQ(parameter->get(), 0) << "quiet for 10.5 s after construction";
    EXPECT_EQ(host.changes, 0);

    clock.advance(PluginModel::hostNoticeQuietPeriodMs + 1.0);
    processor.actionListenerCallback("internalChangeNumberChange");
    EXPECT_EQ(parameter->get(), 5);
    EXPECT_EQ(host.changes, 1);
    EXPECT_FLOAT_EQ(host.lastValue, 5.0f / 1000.0f);

    processor.actionListenerCallback("anyOtherMessage");
    EXPECT_EQ(host.changes, 1) << "an unchanged number tells the host nothing";

    // The host sets the parameter (undo, automation): the model follows, nothing echoes back.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(37.0f));
    EXPECT_EQ(processor.pluginModel.internalChangeNumber.load(), 37);
    const int changesAfterHost = host.changes;
    processor.actionListenerCallback("internalChangeNumberChange");
    EXPECT_EQ(host.changes, changesAfterHost);

    processor.pluginModel.getCurrentPage()->quiet = true;
    processor.pluginModel.setInternalChangeNumber(40);
    processor.actionListenerCallback("internalChangeNumberChange");
    EXPECT_EQ(parameter->get(), 37) << "a quiet page gives no notice";
    processor.removeListener(&host);
}

TEST(PentaroAudioProcessorVariantZero, StateChunkIsBinaryXmlAndRoundTrips)
{
    PentaroAudioProcessor saved;
    saved.pluginModel.getPage(3)->setSwing(0.66);
    saved.pluginModel.setCurrentPageNumber(2, false);
    saved.pluginModel.setInternalChangeNumber(17);
    const auto chunk = stateOf(saved);

    // The framework's binary XML: magic number, little-endian length, text, terminating zero.
    ASSERT_GT(chunk.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*>(chunk.getData());
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes), 0x21324356u);
    const auto length = juce::ByteOrder::littleEndianInt(bytes + 4);
    EXPECT_EQ(chunk.getSize(), 8u + length + 1u);
    EXPECT_EQ(bytes[8 + length], 0);
    const juce::String text(juce::CharPointer_UTF8(reinterpret_cast<const char*>(bytes + 8)), (size_t) length);
    EXPECT_TRUE(text.startsWith("<?xml")) << text;
    EXPECT_TRUE(text.contains("<Morvantic"));
    EXPECT_FALSE(text.containsChar('\n')) << "one line";

    PentaroAudioProcessor restored;
    restored.setStateInformation(chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ(restored.pluginModel.currentPageNumber.load(), 2);
    EXPECT_EQ(restored.pluginModel.internalChangeNumber.load(), 17);
    EXPECT_DOUBLE_EQ(restored.pluginModel.getPage(3)->swing, 0.66);
    EXPECT_EQ(stateOf(restored), chunk);
}

TEST(PentaroAudioProcessorVariantZero, RefusedChunksKeepTheCurrentState)
{
    PentaroAudioProcessor processor;
    processor.pluginModel.getPage(1)->setSwing(0.6);
    const auto before = stateOf(processor);

    std::mt19937 random(20);
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        juce::uint8 bytes[10];
        for (auto& b : bytes)
            b = (juce::uint8) random();
        processor.setStateInformation(bytes, (int) sizeof(bytes));
    }
    const auto foreign = chunkFor("<Generator bpm=\"90\"><general currentPageNumber=\"4\"/></Generator>");
    processor.setStateInformation(foreign.getData(), (int) foreign.getSize());
    processor.setStateInformation(before.getData(), 7); // cut short
    EXPECT_EQ(stateOf(processor), before);
}

TEST(PentaroAudioProcessorVariantZero, PagesOutsideTheRangeAreSkippedTheOthersLoad)
{
    PentaroAudioProcessor source;
    auto pageXml = [&source](int pageIndex, const char* index)
    {
        auto page =
            source.pluginModel.loadSave->getXmlForPageModel(source.pluginModel.getPage(pageIndex), pageIndex, true);
        page->setAttribute("index", index);
        return page->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
    };
    source.pluginModel.getPage(0)->setSwing(0.7);

    PentaroAudioProcessor processor;
    const auto before = processor.pluginModel.getPage(5)->swing;
    const auto chunk = chunkFor("<MORVANTIC><general currentPageNumber=\"99\"/>" + pageXml(0, "12") + pageXml(0, "-1") +
                                pageXml(0, "5") + "<page/></MORVANTIC>");
    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    EXPECT_DOUBLE_EQ(processor.pluginModel.getPage(5)->swing, 0.7) << "index 5 loads (root tag in any case)";
    EXPECT_NE(before, 0.7);
    EXPECT_EQ(processor.pluginModel.currentPageNumber.load(), 0) << "a page number outside 0-11 is ignored";
}

TEST(PentaroAudioProcessorVariantZero, StateRestoredOnTheHostsThreadPlaysOnceTheMessageThreadTookIt)
{
    // Hosts restore a state on a thread of their own, here while the message thread waits for
    // that thread: the pages the user may be editing are left alone until the message thread
    // takes the state (at its timer's next tick), and the engine plays the restored pages from
    // then on.
    PentaroAudioProcessor source;
    const auto playing = stateOf(source);

    PentaroAudioProcessor processor;
    auto& model = processor.pluginModel;
    model.getPatternModelForId(model.getPage(0)->patternIDs[0])->setActive(0, true);
    model.timerCallback(); // the message thread's publication of the edit

    int silentNoteOns = -1, stillSilentNoteOns = -1, restoredNoteOns = -1;
    std::thread host(
        [&]
        {
            silentNoteOns = noteOnsWhilePlaying(processor, 100);
            processor.setStateInformation(playing.getData(), (int) playing.getSize());
            stillSilentNoteOns = noteOnsWhilePlaying(processor, 100);
        });
    host.join();
    EXPECT_EQ(silentNoteOns, 0) << "no active pattern on the first page";
    EXPECT_EQ(stillSilentNoteOns, 0) << "the message thread has not taken the restored state yet";
    EXPECT_EQ(model.getPatternModelForId(model.getPage(0)->patternIDs[0])->active, 0);

    model.timerCallback(); // the message thread takes the state
    EXPECT_FALSE(model.hasPendingHostState());
    std::thread next([&] { restoredNoteOns = noteOnsWhilePlaying(processor, 100); });
    next.join();
    EXPECT_GT(restoredNoteOns, 3) << "the restored first page plays its pattern";
}

TEST(PentaroAudioProcessorVariantZero, LongStepOptionListsRestoreWholeUpToWhatAStepHoldsAndSaveAgainUnchanged)
{
    // Page 3, two steps: one whose options are as long as a step holds, one with odd spacing, as
    // pasted options or an old page file may have left them: restored through the host's call and
    // saved back as they were. Page 5 holds a step whose options hold 200,000 values, far more
    // than a step holds (a state written before steps were bounded, or one made by hand): the
    // page comes back with that step and without its options (a page file holding it is refused
    // with its reason; a host's state has no one to tell, and the rest of the page is the user's
    // work); the state written next is read back whole.
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += (i > 0 ? "," : "") + std::to_string(i % 7 == 0 ? -(i + 1) : i + 1);
    const auto longest = testing_support::optionsOfWrittenBytes(StepData::maxExtraDataBytes);
    const auto pageWith = [](int index, const juce::String& steps)
    {
        return "<page index=\"" + juce::String(index) +
               "\"><pattern index=\"0\" active=\"1\" hasBeenTouched=\"1\" length=\"16\" "
               "mode=\"1\"><patternsteps length=\"16\">" +
               steps + "</patternsteps></pattern></page>";
    };
    const auto chunk =
        chunkFor("<MORVANTIC><general currentPageNumber=\"0\"/>" +
                 pageWith(3, "<step index=\"0\" stepType=\"1\" extraData=\"" + longest +
                                 "\"/><step index=\"5\" stepType=\"1\" extraData=\"{ n ( 3 ,\t4 ) v(1,x,) }\"/>") +
                 pageWith(5, "<step index=\"2\" stepType=\"1\" extraData=\"{r(" + juce::String(text) + ")}\"/>") +
                 "</MORVANTIC>");
    ASSERT_GT(chunk.getSize(), 1000000u);

    PentaroAudioProcessor processor;
    auto patternOf = [](PentaroAudioProcessor& instance, int page)
    { return instance.pluginModel.getPatternModelForId(instance.pluginModel.getPage(page)->patternIDs[0]); };
    patternOf(processor, 5)->setActive(1, true);
    patternOf(processor, 5)->setFromPatternString("5|6|7");
    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    auto* pattern = patternOf(processor, 3);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->getStepDataForStep(0, false)->getExtraDataString(), longest);
    EXPECT_EQ(pattern->getStepDataForStep(5, false)->getExtraDataString(), "{v(1,0,0)n(3,4)}");
    const auto* longStep = patternOf(processor, 5)->getStepDataForStep(2, false);
    EXPECT_TRUE(longStep->isStop) << "the page with the long list is read";
    EXPECT_EQ(longStep->getExtraDataString(), "") << "without the list a step cannot hold";
    EXPECT_NE(patternOf(processor, 5)->getPatternString(), "5|6|7");

    const auto saved = stateOf(processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int) saved.getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->toString().contains("extraData=\"" + longest + "\""));
    PentaroAudioProcessor reopened;
    reopened.setStateInformation(saved.getData(), (int) saved.getSize());
    EXPECT_EQ(patternOf(reopened, 3)->getStepDataForStep(0, false)->getExtraDataString(), longest);
    EXPECT_EQ(*patternOf(reopened, 3)->getStepDataForStep(5, false)->getExtraDataValues("v"),
              juce::Array<int>({1, 0, 0}));
    EXPECT_EQ(patternOf(reopened, 5)->getPatternString(), patternOf(processor, 5)->getPatternString());
}

TEST(PentaroAudioProcessorVariantZero, ManyDistinctOptionKeysRestoreInTheirOrder)
{
    // 20,000 distinct keys on one step, as a hand-made or hostile state may hold them: all come
    // back in the order of the text (the reader finds each key without walking the list).
    constexpr int keys = 20000;
    constexpr juce::juce_wchar firstKey = 0x4e00;
    juce::MemoryOutputStream text; // the framework's string would grow by each piece alone
    text << "{";
    for (int key = 0; key < keys; ++key)
        text << juce::String::charToString(firstKey + key) << "(" << (key % 90 + 1) << ")";
    text << juce::String::charToString(firstKey) << "(0)" << juce::String::charToString(firstKey) << "(7)}";
    const auto options = text.toString();
    const auto chunk = rawChunkFor("<MORVANTIC><page index=\"1\"><pattern index=\"0\" active=\"1\" length=\"16\">"
                                   "<patternsteps length=\"16\"><step index=\"3\" stepType=\"1\" extraData=\"" +
                                   options + "\"/></patternsteps></pattern></page></MORVANTIC>");

    PentaroAudioProcessor processor;
    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    auto& model = processor.pluginModel;
    const auto& restored =
        model.getPatternModelForId(model.getPage(1)->patternIDs[0])->getStepDataForStep(3, false)->extraData;
    ASSERT_EQ((int) restored.size(), keys);
    for (int i = 0; i < keys - 1; ++i)
    {
        ASSERT_EQ(restored[(size_t) i].key, juce::String::charToString(firstKey + i + 1)) << i;
        ASSERT_EQ(restored[(size_t) i].values, juce::Array<int>({(i + 1) % 90 + 1})) << i;
    }
    EXPECT_EQ(restored.back().key, juce::String::charToString(firstKey)) << "removed and added again: last";
    EXPECT_EQ(restored.back().values, juce::Array<int>({7}));
}

TEST(PentaroAudioProcessorVariantZero, ChunksBeyondWhatAStateHoldsAreIgnored)
{
    // More elements or attributes than the fullest state the product writes: refused before the
    // framework's parser builds them, as a chunk beyond the size bound is, and the state the
    // models hold stays.
    PentaroAudioProcessor processor;
    auto& model = processor.pluginModel;
    auto& pattern = *model.getPatternModelForId(model.getPage(0)->patternIDs[0]);
    pattern.setFromPatternString("5|6|7");
    model.setInternalChangeNumber(3);

    auto stateWith = [](const juce::String& element, size_t count)
    {
        juce::MemoryOutputStream text;
        text << "<MORVANTIC><general currentPageNumber=\"0\" internalChangeNumber=\"9\"/>";
        for (size_t i = 0; i < count; ++i)
            text << element;
        text << "</MORVANTIC>";
        return rawChunkFor(text.toString());
    };
    // 20,000 distinct keys on a step as the framework's writer gives them: a reference each.
    juce::MemoryOutputStream keys;
    for (int key = 0; key < 20000; ++key)
        keys << "&#" << (0x4e00 + key) << ";(1)";
    const struct
    {
        const char* name;
        juce::MemoryBlock chunk;
    } cases[] = {
        {"one element more", stateWith("<a/>", LoadSave::maxStateElements - 1)},
        {"one attribute more", stateWith("<a a=\"\" b=\"\" c=\"\" d=\"\" e=\"\" f=\"\" g=\"\" h=\"\" i=\"\" j=\"\"/>",
                                         (LoadSave::maxStateAttributes - 2) / 10 + 1)},
        {"values whose references the parser would copy too often",
         stateWith("<page index=\"1\"><pattern index=\"0\" active=\"1\" length=\"16\"><patternsteps length=\"16\">"
                   "<step index=\"3\" stepType=\"1\" extraData=\"{" +
                       keys.toString() + "}\"/></patternsteps></pattern></page>",
                   1)},
    };
    for (const auto& c : cases)
    {
        processor.setStateInformation(c.chunk.getData(), (int) c.chunk.getSize());
        EXPECT_FALSE(model.hasPendingHostState()) << c.name;
        EXPECT_EQ(model.internalChangeNumber.load(), 3) << c.name;
        EXPECT_EQ(pattern.getPatternString(), "5|6|7") << c.name;
    }
    // Within both counts the same chunk is read.
    const auto within = stateWith("<a/>", LoadSave::maxStateElements - 2);
    processor.setStateInformation(within.getData(), (int) within.getSize());
    EXPECT_EQ(model.internalChangeNumber.load(), 9);
}
