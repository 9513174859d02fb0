/*
 * Checks that the plug-in model's state XML, built by its LoadSave member, has a fixed shape,
 * survives the host's binary chunk into a new instance, and is restored only where it is valid.
 * getXml builds the tree from the live model, or from a frozen copy while a snapshot taken by
 * takeStateSnapshot is held. setStateFromXml reads a tree into another PluginModel and returns
 * false when it refuses the root tag. The helpers find a page's first pattern through its pattern
 * ID, and stand in for the preview sound that LoadSave reaches through a pointer the test sets
 * before saving or loading.
 */
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "persistence/LoadSave.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    // Resolves the first ID in the page's patternIDs to its pattern; the dereference assumes the
    // page exists and the ID resolves.
    PatternModel& firstPattern(PluginModel& model, int pageNumber)
    {
        return *model.getPatternModelForId(model.getPage(pageNumber)->patternIDs[0]);
    }

    // Keeps the sound in plain public fields, starting at 3 and "Grand Piano", so a test can read
    // back what a restore set without a real sound engine.
    class FakePreviewSound : public PreviewSoundState
    {
    public:
        int getSoundNumber() const override { return number; }
        juce::String getSoundName() const override { return name; }
        void setSound(int soundNumber, const juce::String& soundName) override
        {
            number = soundNumber;
            name = soundName;
        }

        int number = 3;
        juce::String name = "Grand Piano";
    };

    /** The state as the host stores it: the framework's binary XML. */
    std::unique_ptr<juce::XmlElement> throughHostChunk(const juce::XmlElement& state)
    {
        // copyXmlToBinary and getXmlFromBinary are JUCE's pair for binary XML; the result is
        // nullptr if the block cannot be read back, which callers check before use.
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary(state, chunk);
        return juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize());
    }
}

TEST(LoadSaveStateXml, freshModelGivesGeneralAndTwelvePages)
{
    PluginModel model;
    const auto state = model.loadSave->getXml();

    EXPECT_EQ(state.getTagName(), "Morvantic");
    // The 13 children are one general element followed by one page element for each of the twelve
    // pages.
    ASSERT_EQ(state.getNumChildElements(), 13);
    const auto* general = state.getChildElement(0);
    EXPECT_EQ(general->getTagName(), "general");
    // Attributes are checked by position, so without a preview sound the general element must
    // write exactly these four, in this order.
    const juce::StringArray names{"version", "numberOfPages", "currentPageNumber", "internalChangeNumber"};
    const juce::StringArray values{"1.0", "12", "0", "0"};
    ASSERT_EQ(general->getNumAttributes(), names.size());
    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ(general->getAttributeName(i), names[i]);
        EXPECT_EQ(general->getAttributeValue(i), values[i]);
    }
    for (int i = 0; i < 12; ++i)
    {
        // Page i follows general, so it sits at child i + 1 and carries i as its index attribute.
        const auto* page = state.getChildElement(i + 1);
        EXPECT_EQ(page->getTagName(), "page");
        EXPECT_EQ(page->getIntAttribute("index", -1), i);
        EXPECT_TRUE(page->hasAttribute("presetName"));
    }
    // Page 0's first pattern is the new instance's start pattern.
    EXPECT_EQ(state.getChildElement(1)->getChildElement(0)->getIntAttribute("active"), 1);

    // Passing false to isEquivalentTo makes attribute order count, so two builds must also write
    // attributes in the same order.
    EXPECT_TRUE(model.loadSave->getXml().isEquivalentTo(&state, false)) << "building twice gives the same";
}

TEST(LoadSaveStateXml, previewSoundIsWrittenAfterTheChangeNumberAndRestored)
{
    PluginModel model;
    FakePreviewSound sound;
    // previewSound is a plain pointer, so the fake must outlive every getXml and setStateFromXml
    // call that reads it.
    model.loadSave->previewSound = &sound;
    const auto state = model.loadSave->getXml();
    const auto* general = state.getChildByName("general");
    // With a preview sound set, two attributes follow the four of a fresh model, so soundNumber is
    // at index 4 and soundName at index 5.
    ASSERT_EQ(general->getNumAttributes(), 6);
    EXPECT_EQ(general->getAttributeName(4), "soundNumber");
    EXPECT_EQ(general->getAttributeValue(4), "3");
    EXPECT_EQ(general->getAttributeName(5), "soundName");
    EXPECT_EQ(general->getAttributeValue(5), "Grand Piano");

    PluginModel other;
    FakePreviewSound otherSound;
    // The target starts on a different sound, 2 and "Sine", so the restore visibly overwrites both
    // fields.
    otherSound.setSound(2, "Sine");
    other.loadSave->previewSound = &otherSound;
    ASSERT_TRUE(other.loadSave->setStateFromXml(state));
    EXPECT_EQ(otherSound.number, 3);
    EXPECT_EQ(otherSound.name, "Grand Piano");
}

TEST(LoadSaveStateXml, stateReadBackIntoANewInstanceRestoresEveryPage)
{
    PluginModel model;
    // Every value is derived from the page number so that a page restored into the wrong slot
    // shows; for example page 5 gets swing 0.6, root note 5, channel 6 and pattern string "5|-|#".
    for (int pageNumber = 0; pageNumber < PluginModel::numberOfPages; ++pageNumber)
    {
        auto& page = *model.getPage(pageNumber);
        page.setSwing(0.5 + pageNumber * 0.02);
        page.setPresetName("Preset " + juce::String(pageNumber));
        page.scaleModel.setRootNote(pageNumber);
        auto& pattern = firstPattern(model, pageNumber);
        pattern.setActive(1, true);
        pattern.setFromPatternString(juce::String(pageNumber) + "|-|#");
        pattern.setChannel(1 + pageNumber);
    }
    model.setCurrentPageNumber(5, false);
    model.setInternalChangeNumber(42);
    // Going through the binary chunk checks that what the host actually stores keeps every value.
    const auto stored = throughHostChunk(model.loadSave->getXml());
    ASSERT_NE(stored, nullptr);

    PluginModel other;
    ASSERT_TRUE(other.loadSave->setStateFromXml(*stored));
    EXPECT_EQ(other.currentPageNumber.load(), 5);
    EXPECT_EQ(other.internalChangeNumber.load(), 42);
    for (int pageNumber = 0; pageNumber < PluginModel::numberOfPages; ++pageNumber)
    {
        const auto& page = *other.getPage(pageNumber);
        EXPECT_DOUBLE_EQ(page.swing, 0.5 + pageNumber * 0.02) << pageNumber;
        EXPECT_EQ(page.presetName, "Preset " + juce::String(pageNumber));
        EXPECT_EQ(page.scaleModel.getRootNote(), pageNumber);
        EXPECT_EQ(firstPattern(other, pageNumber).getPatternString(), juce::String(pageNumber) + "|-|#");
        EXPECT_EQ(firstPattern(other, pageNumber).channel, 1 + pageNumber);
    }
    // Saving the restored instance again gives a tree equivalent to the stored one, so a load
    // followed by a save loses nothing.
    EXPECT_TRUE(other.loadSave->getXml().isEquivalentTo(stored.get(), false));
}

TEST(LoadSaveStateXml, restoreAcceptsOnlyItsRootTagAndPageNumbersOfThePages)
{
    PluginModel model;
    model.setCurrentPageNumber(2, false);
    model.setInternalChangeNumber(7);
    firstPattern(model, 0).setFromPatternString("9|9");

    // Each case restores its XML into a target set to page 2, change number 7 and page 0 pattern
    // "9|9"; accepted is what setStateFromXml returns. The cases show that the root tag is matched
    // without regard to case, that a refused root changes nothing, that an out-of-range
    // currentPageNumber is ignored while internalChangeNumber is still taken, and that a missing
    // change number becomes 0.
    const struct
    {
        const char* name;
        const char* xml;
        bool accepted;
        int currentPage;
        int changeNumber;
        const char* page0Pattern;
    } cases[] = {
        {"another root tag", R"(<Larkmoor><general currentPageNumber="4" internalChangeNumber="9"/></Larkmoor>)", false,
         2, 7, "9|9"},
        {"root tag in other case",
         R"(<MORVANTIC><general currentPageNumber="4" internalChangeNumber="9"/></MORVANTIC>)", true, 4, 9, "9|9"},
        {"page number above 11", R"(<Morvantic><general currentPageNumber="12" internalChangeNumber="9"/></Morvantic>)",
         true, 2, 9, "9|9"},
        {"negative page number, no change number", R"(<Morvantic><general currentPageNumber="-1"/></Morvantic>)", true,
         2, 0, "9|9"},
        {"pages outside 0 to 11 and without index",
         R"(<Morvantic><page index="12" tags="x"/><page index="-1"/><page/><page index="1234"/></Morvantic>)", true, 2,
         7, "9|9"},
        {"page 0 by its index", R"(<Morvantic><page index="0"><pattern versionCode="1.0" index="0" version="1.0"
           active="1" length="2"/></page></Morvantic>)",
         true, 2, 7, "0|-"},
        // Each "general" sets all it stands for and each page or pattern load resets what it loads
        // into: the last of each counts, a refused one not.
        {"the last general counts",
         R"(<Morvantic><general currentPageNumber="4" internalChangeNumber="9"/><general currentPageNumber="5"/></Morvantic>)",
         true, 5, 0, "9|9"},
        {"the last page of an index counts",
         R"(<Morvantic><page index="0"><pattern index="0" active="1" length="5"/></page>
           <page index="0"><pattern index="0" active="1" length="3"/></page></Morvantic>)",
         true, 2, 7, "0|-|-"},
        {"the last pattern of an index that is not newer counts",
         R"(<Morvantic><page index="0"><pattern index="0" active="1" length="2"/>
           <pattern index="0" active="1" length="3"/><pattern index="1" active="1" length="6"/>
           <pattern index="0" versionCode="9.0" active="1" length="5"/></page></Morvantic>)",
         true, 2, 7, "0|-|-"},
    };
    for (const auto& c : cases)
    {
        // A fresh target for each case keeps one case's changes from leaking into the next.
        PluginModel target;
        target.setCurrentPageNumber(2, false);
        target.setInternalChangeNumber(7);
        firstPattern(target, 0).setFromPatternString("9|9");
        const auto xml = juce::parseXML(juce::String(c.xml));
        ASSERT_NE(xml, nullptr) << c.name;
        EXPECT_EQ(target.loadSave->setStateFromXml(*xml), c.accepted) << c.name;
        EXPECT_EQ(target.currentPageNumber.load(), c.currentPage) << c.name;
        EXPECT_EQ(target.internalChangeNumber.load(), c.changeNumber) << c.name;
        EXPECT_EQ(firstPattern(target, 0).getPatternString(), juce::String(c.page0Pattern)) << c.name;
        // Pages 1 to 11 must keep empty tags, which catches a page element with a bad or missing
        // index being loaded into some other page.
        for (int pageNumber = 1; pageNumber < PluginModel::numberOfPages; ++pageNumber)
            EXPECT_EQ(target.getPage(pageNumber)->tags, "") << c.name;
    }
}

TEST(LoadSaveStateXml, snapshotFreezesTheStateUntilItIsCleared)
{
    PluginModel model;
    auto& loadSave = *model.loadSave;
    auto& pattern = firstPattern(model, 0);
    EXPECT_FALSE(loadSave.hasStateSnapshot());

    // From here on, getXml returns the state as it was at this call and ignores later edits to
    // patterns and page tags.
    loadSave.takeStateSnapshot();
    const auto frozen = loadSave.getXml();
    pattern.setFromPatternString("5|5|5");
    model.getPage(3)->setTags("edited while the editor is open");
    EXPECT_TRUE(loadSave.getXml().isEquivalentTo(&frozen, false)) << "a host save stores the state from before";

    // Clearing makes getXml read the live model again.
    loadSave.clearStateSnapshot();
    EXPECT_FALSE(loadSave.hasStateSnapshot());
    const auto live = loadSave.getXml();
    EXPECT_FALSE(live.isEquivalentTo(&frozen, false)) << "after the editor closed, later edits are saved";
    // Child 4 is page 3, because the general element is child 0.
    EXPECT_EQ(live.getChildElement(4)->getStringAttribute("tags"), "edited while the editor is open");

    // A second opening takes a fresh snapshot of the state at that moment.
    loadSave.takeStateSnapshot();
    pattern.setFromPatternString("6");
    EXPECT_TRUE(loadSave.getXml().isEquivalentTo(&live, false));
    // Taking a snapshot while one is held replaces it with the current state, so the "6" pattern
    // edit now shows.
    loadSave.takeStateSnapshot();
    EXPECT_FALSE(loadSave.getXml().isEquivalentTo(&live, false));
}
