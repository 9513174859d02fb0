/*
 * Tests for writing one page of the sub-project to an XML element and loading it back. getXml
 * emits a childless subProject element with a fixed attribute order. setFromXml accepts or refuses
 * an element by tag, project name and version, and on success fills the target page, falling back
 * to defaults for missing values. Scratch-page loads store and announce nothing. A loaded checksum
 * decides what the next change check reports. The last test embeds the element in LoadSave's page
 * XML and loads it through the page loader.
 */
#include "TestSubProject.h"

#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "persistence/LoadSave.h"

#include "support/ManualClock.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using testing_support::MessageRecorder;
using testing_support::pumpPendingMessages;
using testing_support::TestSubProject;

namespace
{
    struct SubProjectXmlFixture : ::testing::Test
    {
        // Delivers messages queued while constructing the members, so recorders start empty.
        SubProjectXmlFixture() { pumpPendingMessages(); }

        /** Page 3 with values of its own and a seed and checksum. */
        void fillPage3()
        {
            subProject.amount.setValue(0.125, 3, false);
            subProject.count.setValue(11, 3, false);
            // The ampersand and angle brackets test that attribute escaping survives a round trip.
            subProject.mode.setValue("B & <C>", 3, false);
            subProject.setSeedForPage(3, -12345);
            // The stored checksum is computed from page 3's own values, so it matches that page.
            subProject.setChecksumForPage(3, subProject.getChecksumForParameters(3));
        }

        PluginModel model;
        TestSubProject subProject{model};
    };

    juce::StringArray attributeNames(const juce::XmlElement& xml)
    {
        juce::StringArray names;
        for (int i = 0; i < xml.getNumAttributes(); ++i)
            names.add(xml.getAttributeName(i));
        return names;
    }
}

TEST_F(SubProjectXmlFixture, theElementHoldsThePagesStateInAFixedAttributeOrder)
{
    fillPage3();
    const auto xml = subProject.getXml(3);
    // The tag name is checked separately because it is not one of the attributes.
    EXPECT_EQ(xml->getTagName(), "subProject");
    EXPECT_EQ(xml->getNumChildElements(), 0);
    EXPECT_EQ(attributeNames(*xml), juce::StringArray({"versionCode", "projectName", "index", "rndSeed",
                                                       "parametersChecksum", "amount", "count", "mode"}));
    EXPECT_EQ(xml->getStringAttribute("versionCode"), "1.0");
    EXPECT_EQ(xml->getStringAttribute("projectName"), "tester");
    // index is the page the element was written from.
    EXPECT_EQ(xml->getStringAttribute("index"), "3");
    EXPECT_EQ(xml->getStringAttribute("rndSeed"), "-12345");
    EXPECT_EQ(xml->getStringAttribute("parametersChecksum"), subProject.getChecksumForParameters(3));
    EXPECT_EQ(xml->getStringAttribute("count"), "11");
    EXPECT_EQ(xml->getStringAttribute("mode"), "B & <C>");
    EXPECT_DOUBLE_EQ(xml->getDoubleAttribute("amount"), 0.125);

    // -1 is the shown page; a page outside the 12 gives 0 and empty texts.
    EXPECT_EQ(subProject.getXml(-1)->getStringAttribute("index"), "0");
    // Page 42 lies outside the 12 pages, so reads fall back to 0 and empty texts.
    const auto scratch = subProject.getXml(42);
    EXPECT_EQ(scratch->getStringAttribute("rndSeed"), "0");
    EXPECT_EQ(scratch->getStringAttribute("count"), "0");
    EXPECT_EQ(scratch->getStringAttribute("mode"), "");
}

TEST_F(SubProjectXmlFixture, foreignAndNewerElementsAreRefusedWithTheirTextAndChangeNothing)
{
    struct Case
    {
        const char* tag;
        const char* projectName; // nullptr: no attribute
        const char* version;     // nullptr: no attribute
        const char* error;       // nullptr: accepted
    };
    const Case cases[] = {
        {"subProject", "tester", "1.0", nullptr},
        {"SUBPROJECT", "tester", "1.0", nullptr},
        {"subProject", nullptr, nullptr, nullptr},
        {"subProject", "tester", "1.0.0", nullptr},
        {"subProject", "tester", "0.9", nullptr},
        {"subProject", "tester", "1", nullptr},
        {"subProject", "tester", "1.1", SubProject::newerVersionMessage},
        {"subProject", "tester", "1.0.1", SubProject::newerVersionMessage},
        {"subProject", "tester", "2", SubProject::newerVersionMessage},
        {"subProject", "vrenn", "1.0", SubProject::differentProductMessage},
        {"subProject", "Tester", "1.0", SubProject::differentProductMessage},
        {"page", "tester", "1.0", SubProject::differentProductMessage},
    };
    for (const auto& c : cases)
    {
        juce::XmlElement xml(c.tag);
        if (c.projectName != nullptr)
            xml.setAttribute("projectName", c.projectName);
        if (c.version != nullptr)
            xml.setAttribute("versionCode", c.version);
        xml.setAttribute("rndSeed", 99);
        xml.setAttribute("count", 13);

        // These values are set before each load, so a refused load can be shown to leave page 4's
        // value, seed and errorMessage as they were, apart from the new error text.
        subProject.errorMessage = "earlier";
        subProject.count.setValue(2, 4, false);
        subProject.setSeedForPage(4, 7);
        juce::String seamError;
        // The error text is reported both in errorMessage and in this out parameter.
        const bool taken = subProject.setFromXml(xml, 4, seamError);

        EXPECT_EQ(taken, c.error == nullptr) << c.tag << " " << (c.version ? c.version : "-");
        if (c.error != nullptr)
        {
            EXPECT_EQ(subProject.errorMessage, c.error);
            EXPECT_EQ(seamError, c.error);
            EXPECT_EQ(subProject.count.getValue(4), 2);
            EXPECT_EQ(subProject.getSeedForPage(4), 7);
        }
        else
        {
            EXPECT_EQ(subProject.errorMessage, "earlier"); // a success does not clear it
            EXPECT_EQ(subProject.count.getValue(4), 13);
            EXPECT_EQ(subProject.getSeedForPage(4), 99);
        }
    }
}

TEST_F(SubProjectXmlFixture, anElementLoadsIntoAnyPageAndMissingValuesReturnToTheirDefaults)
{
    fillPage3();
    subProject.setSeedForPage(0, 1000);
    subProject.rndSeed = 1000;
    const auto written = subProject.getXml(3);

    // Loading ignores the element's index: page 3's data goes into page 5, including the seed and
    // checksum.
    ASSERT_TRUE(subProject.setFromXml(*written, 5));
    EXPECT_DOUBLE_EQ(subProject.amount.getValue(5), 0.125);
    EXPECT_EQ(subProject.count.getValue(5), 11);
    EXPECT_EQ(subProject.mode.getValue(5), "B & <C>");
    EXPECT_EQ(subProject.getSeedForPage(5), -12345);
    EXPECT_EQ(subProject.getChecksumForPage(5), subProject.getChecksumForPage(3));
    // Only a load into the shown page copies the seed into rndSeed.
    EXPECT_EQ(subProject.rndSeed, 1000); // the shown page keeps its seed

    // An element loaded into the shown page sets the current seed too.
    ASSERT_TRUE(subProject.setFromXml(*written, -1));
    EXPECT_EQ(subProject.rndSeed, -12345);

    juce::XmlElement bare("subProject");
    // 12abc loads as 12, so only the leading digits are read.
    bare.setAttribute("count", "12abc");
    ASSERT_TRUE(subProject.setFromXml(bare, 5));
    EXPECT_DOUBLE_EQ(subProject.amount.getValue(5), 0.5);
    EXPECT_EQ(subProject.count.getValue(5), 12);
    EXPECT_EQ(subProject.mode.getValue(5), "A");
    EXPECT_EQ(subProject.getSeedForPage(5), SubProject::defaultSeed);
    // Values absent from the element return to the defaults 0.5 and A, the default seed, and an
    // empty checksum.
    EXPECT_EQ(subProject.getChecksumForPage(5), "");
}

TEST_F(SubProjectXmlFixture, aLoadIntoAScratchPageStoresNothingAndAnnouncesNothing)
{
    fillPage3();
    const auto written = subProject.getXml(3);
    // Copies of every page's seeds, checksums and counts, to prove that the scratch load wrote
    // nothing anywhere.
    const auto seedsBefore = subProject.rndSeeds;
    const auto checksumsBefore = subProject.parametersChecksums;
    const auto countsBefore = subProject.count.values;

    MessageRecorder amountMessages(subProject.amount);
    MessageRecorder countMessages(subProject.count);
    MessageRecorder modeMessages(subProject.mode);
    ASSERT_TRUE(subProject.setFromXml(*written, PageModel::scratchPageIndex));
    pumpPendingMessages();

    EXPECT_EQ(subProject.rndSeeds, seedsBefore);
    EXPECT_EQ(subProject.parametersChecksums, checksumsBefore);
    EXPECT_EQ(subProject.count.values, countsBefore);
    EXPECT_TRUE(amountMessages.messages.isEmpty());
    EXPECT_TRUE(countMessages.messages.isEmpty());
    EXPECT_TRUE(modeMessages.messages.isEmpty());

    // A foreign element is still refused there.
    juce::XmlElement foreign("subProject");
    foreign.setAttribute("projectName", "vrenn");
    // The identity check still runs even though nothing would be stored.
    EXPECT_FALSE(subProject.setFromXml(foreign, PageModel::scratchPageIndex));
}

TEST_F(SubProjectXmlFixture, aLoadedChecksumDecidesWhatTheNextChangeCheckReports)
{
    testing_support::ManualClock clock;
    subProject.withView();
    MessageRecorder messages(subProject);

    // Page 0 now differs from what the fixture last saw, so the reported result depends only on
    // the loaded checksum.
    subProject.count.setValue(9, 0, false);
    for (const bool withChecksum : {true, false})
    {
        auto xml = subProject.getXml(0);
        // In the first pass, the checksum of page 0's current values makes the check report no
        // change. In the second pass the attribute is removed, leaving no checksum to match, so a
        // change is reported.
        xml->setAttribute("parametersChecksum", withChecksum ? subProject.getChecksumForParameters(0) : "");
        if (!withChecksum)
            xml->removeAttribute("parametersChecksum");
        messages.messages.clear();
        ASSERT_TRUE(subProject.setFromXml(*xml, 0));
        pumpPendingMessages(); // every parameter announces itself and starts the check
        clock.advance(SubProject::defaultCheckIntervalMs);
        subProject.timerCallback();
        pumpPendingMessages();
        EXPECT_EQ(messages.messages, juce::StringArray(withChecksum ? SubProject::noChangedParametersMessage
                                                                    : SubProject::changedParametersMessage));
    }
}

TEST_F(SubProjectXmlFixture, pageXmlCarriesTheElementLastAndAScratchPageLoadGrowsNothing)
{
    fillPage3();
    auto& loadSave = *model.loadSave;
    loadSave.subProjectXml = &subProject;

    auto* page = model.getPage(3);
    page->subProjectGeneratedDataBefore = true;
    // The page element has its own versionCode, 1.0.0, separate from the sub-project's 1.0.
    const auto pageXml = loadSave.getXmlForPageModel(page, 3, true);
    EXPECT_EQ(pageXml->getStringAttribute("versionCode"), "1.0.0");
    EXPECT_EQ(pageXml->getStringAttribute("subProjectGeneratedDataBefore"), "1");
    // One child per pattern, with the sub-project element appended after them.
    ASSERT_EQ(pageXml->getNumChildElements(), PageModel::patternsPerPage + 1);
    EXPECT_EQ(pageXml->getChildElement(PageModel::patternsPerPage)->getTagName(), "subProject");

    // Into page 6 through the page loader.
    ASSERT_TRUE(loadSave.setPageModelFromXml(model.getPage(6), *pageXml, true, true));
    EXPECT_EQ(subProject.count.getValue(6), 11);
    EXPECT_TRUE(model.getPage(6)->subProjectGeneratedDataBefore);

    // Into a scratch page (concept files, previews): the patterns load, the sub-project keeps all.
    PageModel scratch(&model, PageModel::scratchPageIndex);
    const auto seedsBefore = subProject.rndSeeds;
    const auto countsBefore = subProject.count.values;
    ASSERT_TRUE(loadSave.setPageModelFromXml(&scratch, *pageXml, true, true));
    EXPECT_EQ(subProject.rndSeeds, seedsBefore);
    EXPECT_EQ(subProject.count.values, countsBefore);

    // A foreign element fails the load with its text.
    pageXml->getChildByName("subProject")->setAttribute("projectName", "vrenn");
    EXPECT_FALSE(loadSave.setPageModelFromXml(model.getPage(7), *pageXml, true, true));
    // The sub-project's refusal text becomes the loader's error message.
    EXPECT_EQ(loadSave.lastErrorMessage, SubProject::differentProductMessage);
    // The pointer is cleared because subProject is declared after model and so is destroyed before
    // it.
    loadSave.subProjectXml = nullptr;
}
