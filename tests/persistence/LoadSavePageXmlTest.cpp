/*
 * Tests the page and pattern XML of LoadSave on a PluginModel. getXmlForPageModel writes a "page"
 * element with the page settings and one "pattern" child per slot, plus a last sub-project child
 * when subProjectXml is set. setPageModelFromXml and setPatternModelFromXml read such elements
 * back, with flags choosing whether page settings, channels or only steps replace the target's
 * values. Refusals leave the target as it was and set lastErrorMessage, or a ScopedErrorCapture on
 * the calling thread. Further tests cover version checks, bounding of read values, gate messages
 * and which files setPageModelFromFile refuses.
 */
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "persistence/LoadSave.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // A page holds pattern ids by position; the model resolves an id to its PatternModel.
    PatternModel& patternAt(PluginModel& model, PageModel& page, int position)
    {
        return *model.getPatternModelForId(page.patternIDs[position]);
    }

    /** Through the text form, as files, clipboards and containers carry it. */
    std::unique_ptr<juce::XmlElement> throughText(const juce::XmlElement& xml)
    {
        // Writing to text and parsing again makes a round-trip test catch anything the text form
        // loses, not just what the in-memory element holds.
        return juce::parseXML(xml.toString());
    }

    std::unique_ptr<juce::XmlElement> xmlFrom(const char* text)
    {
        auto xml = juce::parseXML(juce::String(text));
        // A parse failure is recorded with the text that failed, so the case at fault can be
        // named.
        EXPECT_NE(xml, nullptr) << text;
        return xml;
    }

    /** A sub-project that keeps its elements and can be told to refuse. */
    class FakeSubProject : public SubProjectPageXml
    {
    public:
        // Writes the page index it is given and a fixed seed, so a test can see where the page
        // writer put the element and with which index.
        std::unique_ptr<juce::XmlElement> getXml(int pageIndex) override
        {
            auto xml = std::make_unique<juce::XmlElement>("subProject");
            xml->setAttribute("index", pageIndex);
            xml->setAttribute("rndSeed", 4242);
            return xml;
        }

        // Refuses only on the one projectName value the refusal test sets, with a reason that the
        // test expects to find in lastErrorMessage.
        bool canReadXml(const juce::XmlElement& xml, juce::String& errorText) const override
        {
            if (xml.getStringAttribute("projectName") == "OtherProduct")
            {
                errorText = "The file was saved by a different product.";
                return false;
            }
            return true;
        }

        // Records the seed and the page index of each accepted read, so a test can see which index
        // the page reader passed on.
        bool setFromXml(const juce::XmlElement& xml, int pageIndex, juce::String& errorText) override
        {
            if (!canReadXml(xml, errorText))
                return false;
            readSeeds.add(xml.getIntAttribute("rndSeed"));
            readPages.add(pageIndex);
            return true;
        }

        juce::Array<int> readSeeds, readPages;
    };

    /** Fills a page with a value other than its default in every field the page format keeps,
        with two active patterns, a touched inactive one and a stop-non-chord-notes step. */
    void fillPage(PluginModel& model, PageModel& page)
    {
        page.setPatternTriggerType(PageModel::triggerChordsSequence);
        page.setArpType(1);
        page.setSwing(0.65);
        page.setSwingType(8);
        page.inputTransformer.setValuesFromString("9,20,0,0,0,0,0_1001");
        page.setPresetName(juce::String::fromUTF8("Br\xc3\xbc"
                                                  "cke & <Bass>"));
        page.subProjectGeneratedDataBefore = true;
        page.setTags("Trigger:Chords,Rhythm:Contains triplets");
        page.setOctaveShift(-2);
        page.setDeterministicFactor(7);
        page.scaleModel.setRootNote(3);
        // A user-defined scale number, so that the jump array set next is the scale's own and
        // comes back as written.
        page.scaleModel.setScaleNumber(ScaleModel::userDefinedScaleNumber);
        page.scaleModel.setScaleNoteJumpArrayFromString("0322");

        auto& first = patternAt(model, page, 0);
        first.setActive(1, true);
        first.setFromPatternString("0|1V(72)S(3)|#{r(100)}|-2B|-{n(50,3)}|5B(2)V(29)");
        first.setWeight(30);
        first.setStartHere(1);
        first.setRepeat(-1);
        first.inputTransformer.setValuesFromString("3,0,0,0,0,0,0_1000");
        first.setOctShift(2);
        first.gate = 0.5;
        first.setMode(PatternModel::modeFullChord);
        first.setNoteLength(12);
        first.setChannel(5);

        auto& child = patternAt(model, page, 1);
        child.setActive(1, true);
        // Slot 1 gets a non-default input source, so a steps-only read can be seen not to carry it
        // over.
        child.setInputSource(-1);
        child.setFromPatternString("0|-|1|-");
        // Step 3 of slot 1 becomes a stop-non-chord-notes step, which the format stores as a plain
        // stop.
        child.getStepDataForStep(3, false)->setStopNonChordNotes();

        auto& touched = patternAt(model, page, 7);
        touched.setActive(1, true);
        // Activated and then deactivated: slot 7 ends inactive but touched, the case the writer
        // must keep apart from untouched slots.
        touched.setActive(0, true);
        touched.setFromPatternString("2|2|2");
    }
}

class LoadSavePageXmlTest : public ::testing::Test
{
protected:
    PluginModel model;
    // Declared after model, so model is built first and the reference is bound to a live LoadSave
    // for the whole test.
    LoadSave& loadSave = *model.loadSave;
};

TEST_F(LoadSavePageXmlTest, pageWrittenAndReadWithAllSettingsComesBackWhole)
{
    auto& source = *model.getPage(3);
    fillPage(model, source);
    // Page index 3 and the preset name are written, so every field takes the text round trip.
    const auto xml = throughText(*loadSave.getXmlForPageModel(&source, 3, true));
    ASSERT_NE(xml, nullptr);

    // Into another instance, onto a page whose untouched patterns hold something of their own.
    PluginModel other;
    auto& target = *other.getPage(9);
    // Slot 12 of the target holds a pattern of its own, so the check at the end shows that reading
    // resets slots the element leaves untouched.
    patternAt(other, target, 12).setActive(1, true);
    patternAt(other, target, 12).setFromPatternString("7|7");
    ASSERT_TRUE(other.loadSave->setPageModelFromXml(&target, *xml, true, true));

    EXPECT_EQ(target.patternTriggerType, PageModel::triggerChordsSequence);
    EXPECT_EQ(target.arpType, 1);
    EXPECT_DOUBLE_EQ(target.swing, 0.65);
    EXPECT_EQ(target.swingType, 8);
    EXPECT_EQ(target.inputTransformer.getDataString(), "9,20,0,0,0,0,0_1001");
    EXPECT_EQ(target.presetName, source.presetName);
    EXPECT_TRUE(target.subProjectGeneratedDataBefore);
    EXPECT_EQ(target.tags, "Trigger:Chords,Rhythm:Contains triplets");
    EXPECT_EQ(target.octaveShift, -2);
    EXPECT_EQ(target.deterministicFactor, 7);
    EXPECT_EQ(target.scaleModel.getRootNote(), 3);
    EXPECT_EQ(target.scaleModel.getScaleNumber(), ScaleModel::userDefinedScaleNumber);
    EXPECT_EQ(target.scaleModel.getScaleNoteJumpArrayAsString(), "0322");

    const auto& first = patternAt(other, target, 0);
    EXPECT_EQ(first.getPatternString(), "0|1V(72)S(3)|#{r(100)}|-2B|-{n(50,3)}|5B(2)V(29)");
    EXPECT_EQ(first.active, 1);
    EXPECT_EQ(first.hasBeenTouched, 1);
    EXPECT_EQ(first.weight, 30);
    EXPECT_EQ(first.startHere, 1);
    EXPECT_EQ(first.inputSource, 0);
    EXPECT_EQ(first.repeat, -1);
    EXPECT_EQ(first.inputTransformer.getDataString(), "3,0,0,0,0,0,0_1000");
    EXPECT_EQ(first.octShift, 2);
    EXPECT_DOUBLE_EQ(first.gate, 0.5);
    EXPECT_EQ(first.mode, PatternModel::modeFullChord);
    EXPECT_EQ(first.noteLength, 12);
    EXPECT_EQ(first.channel, 5);

    auto& child = patternAt(other, target, 1);
    EXPECT_EQ(child.inputSource, -1);
    // The stop-non-chord-notes step is stored as a stop and comes back as a plain stop.
    EXPECT_EQ(child.getPatternString(), "0|-|1|#");
    EXPECT_TRUE(child.getStepDataForStep(3, false)->isStop);

    const auto& touched = patternAt(other, target, 7);
    EXPECT_EQ(touched.active, 0);
    EXPECT_EQ(touched.hasBeenTouched, 1);
    EXPECT_EQ(touched.getPatternString(), "2|2|2");

    for (int position : {2, 6, 12, 29})
    {
        const auto& untouched = patternAt(other, target, position);
        EXPECT_EQ(untouched.getPatternString(), "0|-|-|-") << position;
        EXPECT_EQ(untouched.active, 0) << position;
        EXPECT_EQ(untouched.hasBeenTouched, 0) << position;
    }
    // Reading creates no pattern models of its own, so both instances keep the same number.
    EXPECT_EQ(other.getNumberOfPatternModels(), model.getNumberOfPatternModels());
}

TEST_F(LoadSavePageXmlTest, flagsDecideWhatReplacesTheTargetsValues)
{
    auto& source = *model.getPage(0);
    fillPage(model, source);
    const auto xml = throughText(*loadSave.getXmlForPageModel(&source, 0, true));

    const struct
    {
        bool withPageSettings;
        bool withChannels;
    } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "withPageSettings " << c.withPageSettings << ", withChannels "
                                        << c.withChannels);
        PluginModel other;
        auto& target = *other.getPage(1);
        target.setSwing(0.55);
        target.setSwingType(16);
        target.setPresetName("Kept");
        target.setOctaveShift(1);
        target.setDeterministicFactor(3);
        target.scaleModel.setRootNote(9);
        target.scaleModel.setScaleNumber(5);
        const auto keptJumps = target.scaleModel.getScaleNoteJumpArrayAsString();
        // Channel 11 on the target against channel 5 in the element tells which one wins under
        // each channel flag.
        patternAt(other, target, 0).setChannel(11);

        ASSERT_TRUE(other.loadSave->setPageModelFromXml(&target, *xml, c.withPageSettings, c.withChannels));

        // Always taken from the element.
        EXPECT_EQ(target.patternTriggerType, PageModel::triggerChordsSequence);
        EXPECT_EQ(target.tags, source.tags);
        EXPECT_EQ(target.inputTransformer.getDataString(), source.inputTransformer.getDataString());
        EXPECT_EQ(target.arpType, 1);
        EXPECT_EQ(patternAt(other, target, 0).getPatternString(), patternAt(model, source, 0).getPatternString());
        EXPECT_EQ(patternAt(other, target, 0).weight, 30);

        if (c.withPageSettings)
        {
            EXPECT_DOUBLE_EQ(target.swing, 0.65);
            EXPECT_EQ(target.swingType, 8);
            EXPECT_EQ(target.presetName, source.presetName);
            EXPECT_EQ(target.octaveShift, -2);
            EXPECT_EQ(target.deterministicFactor, 7);
            EXPECT_TRUE(target.subProjectGeneratedDataBefore);
            EXPECT_EQ(target.scaleModel.getScaleNoteJumpArrayAsString(), "0322");
        }
        else
        {
            EXPECT_DOUBLE_EQ(target.swing, 0.55);
            EXPECT_EQ(target.swingType, 16);
            EXPECT_EQ(target.presetName, "Kept");
            EXPECT_EQ(target.octaveShift, 1);
            EXPECT_EQ(target.deterministicFactor, 3);
            // Without page settings the flag stays at its default false rather than taking the
            // element's true.
            EXPECT_FALSE(target.subProjectGeneratedDataBefore);
            EXPECT_EQ(target.scaleModel.getRootNote(), 9);
            EXPECT_EQ(target.scaleModel.getScaleNumber(), 5);
            // The jump array stays the one the kept scale number 5 gave before the read.
            EXPECT_EQ(target.scaleModel.getScaleNoteJumpArrayAsString(), keptJumps);
        }

        // Without the channel flag a pattern keeps its channel through the reset and the read.
        EXPECT_EQ(patternAt(other, target, 0).channel, c.withChannels ? 5 : 11);
    }
}

TEST_F(LoadSavePageXmlTest, writerKeepsUntouchedPatternsShortAndCanDropThePresetName)
{
    auto& page = *model.getPage(2);
    fillPage(model, page);
    // With the preset-name flag false, the attribute is still written, but empty.
    const auto xml = loadSave.getXmlForPageModel(&page, 5, false);

    EXPECT_EQ(xml->getTagName(), "page");
    EXPECT_EQ(xml->getStringAttribute("versionCode"), "3.0");
    EXPECT_EQ(xml->getStringAttribute("index"), "5");
    EXPECT_EQ(xml->getStringAttribute("presetName"), "");
    const juce::StringArray pageAttributes{"versionCode",    "index",       "patternTriggerType",
                                           "arpType",        "swing",       "swingType",
                                           "inputTransform", "presetName",  "subProjectGeneratedDataBefore",
                                           "tags",           "octaveShift", "deterministicFactor",
                                           "scaleRootNote",  "scaleNumber", "scaleNoteJumpArray"};
    // Same count and same order: the writer adds no attribute beyond these fifteen and writes them
    // in exactly this order.
    ASSERT_EQ(xml->getNumAttributes(), pageAttributes.size());
    for (int i = 0; i < pageAttributes.size(); ++i)
        EXPECT_EQ(xml->getAttributeName(i), pageAttributes[i]);

    // One child per slot, in slot order, each naming its slot in index.
    ASSERT_EQ(xml->getNumChildElements(), PageModel::patternsPerPage);
    for (int i = 0; i < PageModel::patternsPerPage; ++i)
        EXPECT_EQ(xml->getChildElement(i)->getIntAttribute("index", -1), i);

    const auto* first = xml->getChildElement(0);
    const juce::StringArray patternAttributes{
        "versionCode", "index",  "version",        "active",   "hasBeenTouched", "length", "weight",     "startHere",
        "inputSource", "repeat", "inputTransform", "octShift", "gate",           "mode",   "noteLength", "channel"};
    ASSERT_EQ(first->getNumAttributes(), patternAttributes.size());
    for (int i = 0; i < patternAttributes.size(); ++i)
        EXPECT_EQ(first->getAttributeName(i), patternAttributes[i]);
    const auto* steps = first->getChildByName("patternsteps");
    ASSERT_NE(steps, nullptr);
    // Slot 0's pattern string has six parts, so six step elements.
    EXPECT_EQ(steps->getIntAttribute("length"), 6);
    EXPECT_EQ(steps->getNumChildElements(), 6);
    // V(72) in the pattern string is written as the fraction 0.72.
    EXPECT_EQ(steps->getChildElement(1)->getStringAttribute("velocity"), "0.72");
    EXPECT_EQ(steps->getChildElement(2)->getStringAttribute("extraData"), "{r(100)}");
    EXPECT_FALSE(steps->getChildElement(3)->hasAttribute("extraData"));
    EXPECT_FALSE(steps->getChildElement(2)->hasAttribute("noteValue")) << "a stop step carries no note";

    const auto* untouched = xml->getChildElement(2);
    // Slot 2 is untouched by fillPage, so it is written with two attributes and no steps; the
    // reset test below reads such an element as the default pattern.
    EXPECT_EQ(untouched->getNumAttributes(), 2);
    EXPECT_EQ(untouched->getNumChildElements(), 0);
}

TEST_F(LoadSavePageXmlTest, refusedElementsLeaveThePageAsItWasWithTheExactReason)
{
    auto& page = *model.getPage(4);
    fillPage(model, page);
    // The writer's text serves as a snapshot of the whole page, taken before any refused read.
    const auto before = loadSave.getXmlForPageModel(&page, 4, true)->toString();

    const struct
    {
        const char* xml;
        const char* reason;
    } cases[] = {
        {"<preset versionCode=\"3.0\"/>", "File format not compatible."},
        {"<pattern versionCode=\"1.0\" index=\"0\"/>", "File format not compatible."},
    };
    for (const auto& c : cases)
    {
        loadSave.lastErrorMessage = {};
        EXPECT_FALSE(loadSave.setPageModelFromXml(&page, *xmlFrom(c.xml), true, true)) << c.xml;
        EXPECT_EQ(loadSave.lastErrorMessage, c.reason) << c.xml;
        EXPECT_EQ(loadSave.getXmlForPageModel(&page, 4, true)->toString(), before) << c.xml;
    }

    // A successful load leaves the last reason as it was.
    loadSave.lastErrorMessage = "earlier";
    // Page settings off, yet the trigger type is still read, as with the flags above.
    EXPECT_TRUE(loadSave.setPageModelFromXml(&page, *xmlFrom("<Page patternTriggerType=\"0\"/>"), false, true));
    EXPECT_EQ(loadSave.lastErrorMessage, "earlier");
    EXPECT_EQ(page.patternTriggerType, 0) << "the tag is compared without regard to case";
}

TEST_F(LoadSavePageXmlTest, aLoadOnAnotherThreadKeepsItsReasonToItself)
{
    // The tag scan loads presets on its own thread while the message thread may read or write
    // the reason of the user's own loads: the scan's reasons go to the scan alone.
    auto& page = *model.getPage(5);
    // The model's own reason is set first, so any write to it from the worker would show.
    loadSave.lastErrorMessage = "earlier";
    juce::String workerReason;
    juce::String nestedReason;
    bool outerUntouchedByInner = false;
    std::thread worker(
        [&]
        {
            // While a capture lives on a thread, reasons of loads on that thread go to its string
            // instead of to lastErrorMessage.
            const LoadSave::ScopedErrorCapture capture(workerReason);
            loadSave.setPageModelFromXml(&page, *xmlFrom("<preset/>"), true, true);
            EXPECT_EQ(workerReason, "File format not compatible.");
            workerReason = {};
            {
                // A nested capture takes the reasons while it lives; when it ends, the outer
                // capture receives them again.
                const LoadSave::ScopedErrorCapture inner(nestedReason);
                loadSave.setPageModelFromXml(&page, *xmlFrom("<preset/>"), true, true);
            }
            outerUntouchedByInner = workerReason.isEmpty();
            // After the inner capture ends, this refusal writes to workerReason again, giving the
            // value checked after the join.
            loadSave.setPageModelFromXml(&page, *xmlFrom("<pattern/>"), true, true);
        });
    // Joined before any check on this thread, so the worker's writes to the shared strings and the
    // page are finished.
    worker.join();
    EXPECT_EQ(loadSave.lastErrorMessage, "earlier");
    EXPECT_EQ(workerReason, "File format not compatible.") << "the outer capture is back after the inner one";
    EXPECT_EQ(nestedReason, "File format not compatible.");
    EXPECT_TRUE(outerUntouchedByInner);

    // Without a capture the reason is the model's again.
    EXPECT_FALSE(loadSave.setPageModelFromXml(&page, *xmlFrom("<preset/>"), true, true));
    EXPECT_EQ(loadSave.lastErrorMessage, "File format not compatible.");
}

TEST_F(LoadSavePageXmlTest, generatorBuildReadsPagesOfAnyVersionButPatternsAreChecked)
{
    // This program is the generator flavour (variant "2").
    auto& page = *model.getPage(0);
    // Any page version is read, and a missing one too.
    EXPECT_TRUE(loadSave.setPageModelFromXml(&page, *xmlFrom("<page versionCode=\"9.0\" tags=\"new\"/>"), true, true));
    EXPECT_EQ(page.tags, "new");
    EXPECT_TRUE(loadSave.setPageModelFromXml(&page, *xmlFrom("<page tags=\"no version\"/>"), true, true));
    EXPECT_EQ(page.tags, "no version");

    const struct
    {
        const char* versionCode;
        bool accepted;
    } patternCases[] = {{"1.0", true}, {"0.9", true}, {"1.0.0", true}, {"", true}, {"1.1", false}, {"2", false}};
    for (const auto& c : patternCases)
    {
        auto& pattern = patternAt(model, page, 0);
        pattern.setFromPatternString("1|1");
        juce::XmlElement xml("pattern");
        xml.setAttribute("versionCode", c.versionCode);
        xml.setAttribute("index", 0);
        loadSave.lastErrorMessage = {};
        EXPECT_EQ(loadSave.setPatternModelFromXml(&pattern, xml, false, true), c.accepted) << c.versionCode;
        // An accepted element has no steps, so the pattern resets to the default; a refused one
        // leaves "1|1" as it was.
        EXPECT_EQ(pattern.getPatternString(), c.accepted ? "0|-|-|-" : "1|1") << c.versionCode;
        EXPECT_EQ(loadSave.lastErrorMessage,
                  c.accepted ? juce::String()
                             : juce::String("The file was saved with a newer version. Please do an update to be able "
                                            "to load the file."))
            << c.versionCode;
    }
    // Without a version the pattern counts as "1.0"; without a pattern only the checks run.
    EXPECT_TRUE(loadSave.setPatternModelFromXml(nullptr, *xmlFrom("<pattern index=\"0\"/>"), false, true));
    EXPECT_FALSE(loadSave.setPatternModelFromXml(nullptr, *xmlFrom("<pattern versionCode=\"3\"/>"), false, true));
}

TEST_F(LoadSavePageXmlTest, patternWithOnlyVersionAndIndexIsResetToTheDefault)
{
    auto& pattern = patternAt(model, *model.getPage(0), 0);
    pattern.setWeight(77);
    pattern.setMode(5);
    pattern.setNoteLength(48);
    pattern.setChannel(9);
    ASSERT_TRUE(
        loadSave.setPatternModelFromXml(&pattern, *xmlFrom("<pattern versionCode=\"1.0\" index=\"0\"/>"), false, true));
    EXPECT_EQ(pattern.getPatternString(), "0|-|-|-");
    EXPECT_EQ(pattern.active, 0);
    EXPECT_EQ(pattern.hasBeenTouched, 0);
    // The reset values: weight 10, input mode, note length 24 and channel 1.
    EXPECT_EQ(pattern.weight, 10);
    EXPECT_EQ(pattern.mode, PatternModel::modeInput);
    EXPECT_EQ(pattern.noteLength, 24);
    EXPECT_EQ(pattern.channel, 1);
}

TEST_F(LoadSavePageXmlTest, stepsOnlyKeepsThePatternsSettings)
{
    auto& page = *model.getPage(0);
    fillPage(model, page);
    const auto xml = loadSave.getXmlForPatternModel(&patternAt(model, page, 1), 0);

    auto& target = patternAt(model, page, 0); // weight 30, mode 2, note length 12, channel 5, gate 0.5
    // The first flag asks for steps only: slot 1's steps and length replace slot 0's, and every
    // other setting stays slot 0's.
    ASSERT_TRUE(loadSave.setPatternModelFromXml(&target, *xml, true, true));
    EXPECT_EQ(target.getPatternString(), "0|-|1|#");
    EXPECT_EQ(target.length, 4);
    EXPECT_EQ(target.weight, 30);
    EXPECT_EQ(target.mode, PatternModel::modeFullChord);
    EXPECT_EQ(target.noteLength, 12);
    EXPECT_EQ(target.channel, 5);
    EXPECT_DOUBLE_EQ(target.gate, 0.5);
    // Input source 0 is slot 0's own; slot 1's -1 is not carried over.
    EXPECT_EQ(target.inputSource, 0);
    EXPECT_EQ(target.inputTransformer.getDataString(), "3,0,0,0,0,0,0_1000");
}

TEST_F(LoadSavePageXmlTest, stepElementsAreReadByTheirIndexAndKind)
{
    auto& pattern = patternAt(model, *model.getPage(0), 0);
    // The uppercase STEP tag is read too: its index 4 is step 0 modulo the length 4, and it comes
    // later than index 0, so step 0 ends with noteValue 9 and strum 4.
    const auto xml = xmlFrom(R"(<pattern versionCode="1.0" index="0" version="1.0" active="1" length="4">
          <patternsteps length="4" version="1.0">
            <step index="1" stepType="5" extraData="{r(50)}" noteValue="3"/>
            <step index="0" stepType="5" noteValue="6"/>
            <step index="6" stepType="1"/>
            <step index="-1" stepType="1"/>
            <step stepType="1"/>
            <step index="3" stepType="2" noteValue="-2" octaveShift="1" velocity="0.5"/>
            <STEP index="4" stepType="2" noteValue="9" strum="4"/>
          </patternsteps>
          <patternsteps version="1.0"><step index="1" stepType="1"/></patternsteps>
        </pattern>)");
    ASSERT_TRUE(loadSave.setPatternModelFromXml(&pattern, *xml, false, true));

    // Kind 5 keeps what the reset gave: step 1 stays empty but takes its options, step 0 stays a
    // note and takes its note value. Index 6 is step 2 (modulo the length); index 4 is step 0
    // again, later in the document. -1, a missing index and a "patternsteps" without a length
    // are ignored.
    EXPECT_EQ(pattern.getPatternString(), "9S(4)|-{r(50)}|#|-2BV(50)");
}

TEST_F(LoadSavePageXmlTest, ofAStepsRepeatedAttributesTheFirstCounts)
{
    // The parser keeps every attribute of a hand-made element, one name repeated or in another
    // letter case too; the step reader takes the first of a name, as the element's own search does.
    auto& pattern = patternAt(model, *model.getPage(0), 0);
    // Taking the first of each name gives index 2, stepType 2, noteValue 5 (NoteValue differs in
    // case), extraData {r(30)}, octaveShift -1, velocity 0.25 and strum 3, the step 2 expected
    // below.
    const auto xml = xmlFrom(R"(<pattern versionCode="1.0" index="0" version="1.0" active="1" length="4">
          <patternsteps length="4" version="1.0">
            <step index="2" stepType="2" noteValue="5" index="0" NoteValue="7" noteValue="6" stepType="1"
                  extraData="{r(30)}" octaveShift="-1" extraData="{r(60)}" velocity="0.25" strum="3"
                  velocity="0.75" strum="-3" octaveShift="2"/>
          </patternsteps>
        </pattern>)");
    ASSERT_TRUE(loadSave.setPatternModelFromXml(&pattern, *xml, false, true));
    EXPECT_EQ(pattern.getPatternString(), "0|-|5B(-1)V(25)S(3){r(30)}|-");
}

TEST_F(LoadSavePageXmlTest, valuesFromOutsideAreBounded)
{
    auto& pattern = patternAt(model, *model.getPage(0), 0);
    const struct
    {
        const char* attributes;
        int length, noteLength, active, weight;
    } cases[] = {
        {R"(length="0" noteLength="0")", 1, 1, 0, 10},
        {R"(length="-5" noteLength="-24")", 1, 1, 0, 10},
        {R"(length="9999" noteLength="99999999999")", 512, PatternModel::maxNoteLength, 0, 10},
        {R"(length="  12xyz" noteLength="abc" active="7" weight="-3")", 12, 1, 1, 0},
        {R"(length="+3" noteLength="-2147483649" active="-1" weight="2147483648")", 3, 1, 1, INT_MAX},
    };
    for (const auto& c : cases)
    {
        const auto xml =
            xmlFrom((juce::String("<pattern versionCode=\"1.0\" index=\"0\" ") + c.attributes + "/>").toRawUTF8());
        ASSERT_TRUE(loadSave.setPatternModelFromXml(&pattern, *xml, false, true)) << c.attributes;
        EXPECT_EQ(pattern.length, c.length) << c.attributes;
        EXPECT_EQ(pattern.noteLength, c.noteLength) << c.attributes;
        EXPECT_EQ(pattern.active, c.active) << c.attributes;
        EXPECT_EQ(pattern.weight, c.weight) << c.attributes;
    }
}

TEST_F(LoadSavePageXmlTest, patternChildrenOutsideThePageAndOtherCaseAttributesAreIgnored)
{
    auto& page = *model.getPage(0);
    // "SwingType" differs in case from the name the reader looks for, so swing type keeps its
    // default while swing is read.
    const auto xml = xmlFrom(R"(<page versionCode="3.0" swing="0.6" SwingType="8">
          <pattern versionCode="1.0" index="40" version="1.0" active="1" length="2"/>
          <pattern versionCode="1.0" index="-1" version="1.0" active="1" length="2"/>
          <pattern versionCode="1.0" version="1.0" active="1" length="2"/>
          <PATTERN versionCode="1.0" index="29" version="1.0" active="1" length="3"/>
          <pattern versionCode="7.0" index="28" version="1.0" active="1" length="3"/>
          <somethingElse index="0"/>
        </page>)");
    ASSERT_TRUE(loadSave.setPageModelFromXml(&page, *xml, true, true));
    EXPECT_DOUBLE_EQ(page.swing, 0.6);
    EXPECT_EQ(page.swingType, PageModel::defaultSwingType);
    for (int position = 0; position < 28; ++position)
        EXPECT_EQ(patternAt(model, page, position).active, 0) << position;
    EXPECT_EQ(patternAt(model, page, 29).length, 3);
    // A pattern refused for its version stays reset; the page load still succeeds.
    EXPECT_EQ(patternAt(model, page, 28).active, 0);
}

TEST_F(LoadSavePageXmlTest, gateIsStoredAndAnnouncedUnlessThePageIsQuiet)
{
    auto& page = *model.getPage(0);
    auto& pattern = patternAt(model, page, 0);
    const auto xml = xmlFrom(R"(<pattern versionCode="1.0" index="0" version="1.0" gate="0.25"/>)");
    // 1e999 does not fit in a double, so this gate value is out of range.
    const auto nanGate = xmlFrom(R"(<pattern versionCode="1.0" index="0" version="1.0" gate="1e999"/>)");

    // Messages queued before the recorder exists are delivered first, so they cannot count toward
    // gateChange.
    testing_support::pumpPendingMessages();
    {
        testing_support::MessageRecorder recorder(pattern);
        ASSERT_TRUE(loadSave.setPatternModelFromXml(&pattern, *xml, false, true));
        EXPECT_DOUBLE_EQ(pattern.gate, 0.25);
        // The gate change is announced through the message queue, so it is counted only after
        // pumping.
        EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return recorder.count("gateChange") == 1; }));
    }
    {
        // A quiet page stores the gate without announcing it; quiet is set back afterwards, since
        // the page lives for the whole test.
        page.quiet = true;
        testing_support::MessageRecorder recorder(pattern);
        ASSERT_TRUE(loadSave.setPatternModelFromXml(&pattern, *xml, false, true));
        ASSERT_TRUE(loadSave.setPatternModelFromXml(&pattern, *nanGate, false, true));
        EXPECT_DOUBLE_EQ(pattern.gate, 1.0) << "a gate that is not a number keeps the reset value";
        testing_support::pumpPendingMessages();
        EXPECT_EQ(recorder.count("gateChange"), 0);
        page.quiet = false;
    }
}

TEST_F(LoadSavePageXmlTest, subProjectElementIsWrittenLastAndARefusalLeavesThePageUntouched)
{
    FakeSubProject subProject;
    loadSave.subProjectXml = &subProject;
    auto& page = *model.getPage(6);
    fillPage(model, page);

    const auto xml = loadSave.getXmlForPageModel(&page, 6, true);
    // With a sub-project the page is written with version "1.0.0" instead of "3.0".
    EXPECT_EQ(xml->getStringAttribute("versionCode"), "1.0.0");
    ASSERT_EQ(xml->getNumChildElements(), PageModel::patternsPerPage + 1);
    EXPECT_EQ(xml->getChildElement(PageModel::patternsPerPage)->getTagName(), "subProject");
    EXPECT_EQ(xml->getChildElement(PageModel::patternsPerPage)->getIntAttribute("index"), 6);

    // Accepted: read with the page's index.
    auto& other = *model.getPage(8);
    ASSERT_TRUE(loadSave.setPageModelFromXml(&other, *xml, true, true));
    // The sub-project is read with the target page's index 8, not the index 6 it was written with.
    EXPECT_EQ(subProject.readPages, juce::Array<int>{8});
    EXPECT_EQ(patternAt(model, other, 0).getPatternString(), patternAt(model, page, 0).getPatternString());

    // Refused: nothing of the page is reset or read.
    auto refused = loadSave.getXmlForPageModel(model.getPage(0), 6, true);
    // The refused element comes from page 0, yet the check is made before anything is reset, so
    // page 6 keeps every value.
    refused->getChildByName("subProject")->setAttribute("projectName", "OtherProduct");
    const auto before = loadSave.getXmlForPageModel(&page, 6, true)->toString();
    EXPECT_FALSE(loadSave.setPageModelFromXml(&page, *refused, true, true));
    EXPECT_EQ(loadSave.lastErrorMessage, "The file was saved by a different product.");
    EXPECT_EQ(loadSave.getXmlForPageModel(&page, 6, true)->toString(), before);

    // In a build with a sub-project the page version is "1.0.0"; a page of "3.0" counts as newer,
    // but this generator build reads any page version.
    EXPECT_TRUE(loadSave.setPageModelFromXml(&page, *xmlFrom("<page versionCode=\"3.0\"/>"), true, true));
    // Cleared before the local sub-project is destroyed at the end of the test.
    loadSave.subProjectXml = nullptr;
}

TEST_F(LoadSavePageXmlTest, pageFileMustBeAPlainXmlDocument)
{
    auto& page = *model.getPage(0);
    fillPage(model, page);
    const auto before = loadSave.getXmlForPageModel(&page, 0, true)->toString();
    // Test files are written to the home folder that File::userHomeDirectory gives.
    const auto folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory);

    const struct
    {
        const char* name;
        const char* contents;
    } refused[] = {
        {"not xml", "this is not XML at all"},
        {"empty", ""},
        {"unfinished", "<page versionCode=\"3.0\""},
        {"cut off inside the page", "<page versionCode=\"3.0\" tags=\"x\"><pattern index=\"0\" active=\"1\"/>"},
        {"cut off inside a value", "<page versionCode=\"3.0\" tags=\"x"},
        {"entities", "<?xml version=\"1.0\"?><!DOCTYPE page [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                     "<page tags=\"&b;&b;&b;\"/>"},
        {"processing instruction before text", "<page tags=\"x\"><?pi?>text</page>"},
        {"external file", "<!DOCTYPE page SYSTEM \"/dev/zero\"><page tags=\"&x;\"/>"},
    };
    for (const auto& c : refused)
    {
        const auto file = folder.getChildFile(juce::String(c.name) + ".pge");
        ASSERT_TRUE(file.replaceWithText(c.contents));
        loadSave.lastErrorMessage = {};
        EXPECT_FALSE(loadSave.setPageModelFromFile(&page, file, true, true)) << c.name;
        // Each refusal leaves a reason, and the page snapshot is unchanged.
        EXPECT_TRUE(loadSave.lastErrorMessage.isNotEmpty()) << c.name;
        EXPECT_EQ(loadSave.getXmlForPageModel(&page, 0, true)->toString(), before) << c.name;
    }
    // A missing file is refused too.
    EXPECT_FALSE(loadSave.setPageModelFromFile(&page, folder.getChildFile("missing.pge"), true, true));

    // A pipe would block the reading, a device or a file of /proc feed bytes without end: each is
    // refused unread (or read no further than the limit), with its reason.
    const struct
    {
        const char* name;
        const char* linkTarget;
        const char* reason;
    } special[] = {
        {"pipe.pge", nullptr, LoadSave::notAFileMessage},
        {"zero.pge", "/dev/zero", LoadSave::notAFileMessage},
        {"pagemap.pge", "/proc/self/pagemap", LoadSave::fileTooLargeMessage},
    };
    for (const auto& c : special)
    {
        const auto path = folder.getChildFile(c.name).getFullPathName().toRawUTF8();
        // A null link target means a named pipe made with mkfifo; the others are symbolic links to
        // the special files.
        ASSERT_EQ(c.linkTarget != nullptr ? symlink(c.linkTarget, path) : mkfifo(path, 0644), 0) << c.name;
        EXPECT_FALSE(loadSave.setPageModelFromFile(&page, folder.getChildFile(c.name), true, true)) << c.name;
        // A pipe, and /dev/zero through its link, are refused as not a file; pagemap is refused as
        // too large.
        EXPECT_EQ(loadSave.lastErrorMessage, c.reason) << c.name;
        EXPECT_EQ(loadSave.getXmlForPageModel(&page, 0, true)->toString(), before) << c.name;
        // Removed at once, so a later run can make the link or pipe again under the same name.
        folder.getChildFile(c.name).deleteFile();
    }

    // Bytes that the framework takes for UTF-8 although they are not canonical: an over-long NUL
    // ends the text there, so the document is cut off and refused, without overrunning anything.
    const auto odd = folder.getChildFile("odd bytes.pge");
    const char oddBytes[] = "<page tags=\"a\xc0\x80z\" presetName=\"b\"/>";
    // sizeof counts the array's closing NUL, so one is subtracted to write only the document's
    // bytes.
    ASSERT_TRUE(odd.replaceWithData(oddBytes, sizeof(oddBytes) - 1));
    EXPECT_FALSE(loadSave.setPageModelFromFile(&page, odd, true, true));
    EXPECT_EQ(loadSave.getXmlForPageModel(&page, 0, true)->toString(), before);

    const auto good = folder.getChildFile("good.pge");
    // A file written by the writer, without the preset name, opens in another model with its
    // patterns whole.
    ASSERT_TRUE(good.replaceWithText(loadSave.getXmlForPageModel(&page, 0, false)->toString()));
    PluginModel other;
    ASSERT_TRUE(other.loadSave->setPageModelFromFile(other.getPage(0), good, true, true));
    EXPECT_EQ(patternAt(other, *other.getPage(0), 0).getPatternString(), patternAt(model, page, 0).getPatternString());
}
