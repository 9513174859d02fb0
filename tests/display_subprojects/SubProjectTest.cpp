/*
 * Tests for the sub-project's per-page parameter storage, checksums, seeds, page switching, view
 * layout and change detection. Each fixture builds a model and a TestSubProject bound to it, then
 * drains queued messages so that recorders only see what a test causes. Parameters keep one value
 * per page in a 12-slot array: -1 addresses the shown page, and indexes outside 0..11 are ignored.
 * Change notifications travel as action messages and only arrive after pumpPendingMessages. The
 * change-check tests drive the sub-project's timer by hand on a ManualClock, calling timerCallback
 * directly instead of waiting for real time.
 */
#include "TestSubProject.h"

#include "core/PageModel.h"
#include "subprojects/ResetClickLabel.h"

#include "support/ManualClock.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <juce_cryptography/juce_cryptography.h>

#include <locale>

using testing_support::MessageRecorder;
using testing_support::pumpPendingMessages;
using testing_support::TestSubProject;

namespace
{
    // Hashes the UTF-8 bytes of the text and returns lower-case hex, the form
    // getChecksumForParameters is compared against.
    juce::String md5(const juce::String& text)
    {
        return juce::MD5(text.toUTF8()).toHexString();
    }

    struct SubProjectFixture : ::testing::Test
    {
        // Members are built before this body runs, so this delivers the messages queued while
        // constructing the model and sub-project.
        SubProjectFixture() { pumpPendingMessages(); }

        PluginModel model;
        TestSubProject subProject{model};
    };

    /** A locale that writes numbers with a decimal comma, as many users' locales do. */
    struct CommaDecimals : std::numpunct<char>
    {
        // Only the decimal point is overridden; the rest comes from the base numpunct.
        char do_decimal_point() const override { return ','; }
    };
}

// The checksum text is one "name: value; " entry per counted parameter. An excluded parameter is
// never counted. A parameter that is not excluded and is alwaysCounted is always counted.
// Otherwise it is counted only when its value differs from the default of 4.
TEST_F(SubProjectFixture, checksumCountsEachParameterByItsFlags)
{
    struct Case
    {
        bool excluded;
        bool alwaysCounted;
        int count;
        const char* text;
    };
    const Case cases[] = {
        {false, true, 4, "count: 4; "},  // counted at its default
        {false, false, 4, ""},           // not counted at its default
        {false, false, 7, "count: 7; "}, // counted once it differs
        {true, true, 7, ""},             // never counted
        {true, false, -3, ""},
        {false, true, -3, "count: -3; "},
    };
    // Amount and mode are excluded so that only count's flags decide the text in each case.
    subProject.amount.excludedFromChecksum = true;
    subProject.mode.excludedFromChecksum = true;
    for (const auto& c : cases)
    {
        subProject.count.excludedFromChecksum = c.excluded;
        subProject.count.alwaysCounted = c.alwaysCounted;
        subProject.count.setValue(c.count, -1, false);
        EXPECT_EQ(subProject.getChecksumForParameters(-1), md5(c.text)) << c.text;
        // Page 0 is the shown page, so it must give the same checksum as -1.
        EXPECT_EQ(subProject.getChecksumForParameters(0), md5(c.text)) << c.text;
    }

    // Nothing counted: the checksum of the empty text.
    subProject.count.excludedFromChecksum = true;
    EXPECT_EQ(subProject.getChecksumForParameters(-1), "d41d8cd98f00b204e9800998ecf8427e");

    // Every parameter, in list order.
    subProject.amount.excludedFromChecksum = false;
    subProject.count.excludedFromChecksum = false;
    subProject.mode.excludedFromChecksum = false;
    subProject.amount.setValue(0.25, -1, false);
    subProject.mode.setValue("B", -1, false);
    EXPECT_EQ(subProject.getChecksumForParameters(-1), md5("amount: 0.25; count: -3; mode: B; "));
    // Another page has its own values.
    EXPECT_EQ(subProject.getChecksumForParameters(3), md5("amount: 0.5; count: 4; mode: A; "));
}

// The global locale is switched to decimal commas, and formatValue must still write a point. It
// keeps the stream's default six significant digits: 0.123456789 becomes 0.123457, 1234567 becomes
// 1.23457e+06, and 0.1 + 0.2 rounds to 0.3.
TEST(SubProjectParameterDouble, valueTextIsTheStreamFormatWhateverTheUsersLocale)
{
    const std::pair<double, const char*> cases[] = {
        {1.0, "1"}, {0.25, "0.25"},     {0.123456789, "0.123457"}, {-0.5, "-0.5"}, {1234567.0, "1.23457e+06"},
        {0.0, "0"}, {0.1 + 0.2, "0.3"},
    };
    // The locale takes ownership of the facet created with new. The previous global locale is
    // returned so it can be restored below.
    const auto previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    for (const auto& [value, text] : cases)
        EXPECT_EQ(SubProjectParameterDouble::formatValue(value), text) << text;
    // EXPECT_EQ does not abort the test, so this restore runs even when a case fails.
    std::locale::global(previous);
}

TEST_F(SubProjectFixture, aPressOnTheNameLabelResetsDrawsANewSeedAndCountsAsAChange)
{
    MessageRecorder messages(subProject.count);
    subProject.count.setValue(9, -1, false);
    ASSERT_EQ(subProject.rndSeed, SubProject::defaultSeed);

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto& label = subProject.count.displayLabel;
    const auto now = juce::Time::getCurrentTime();
    // A single click (count 1) whose event and originating component are both the count
    // parameter's name label.
    const juce::MouseEvent press(source, {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &label, &label, now, {}, now, 1, false);

    // Also when the value already is the default.
    for (int expectedChanges : {1, 2})
    {
        // The first press resets 9 to the default 4. The second press finds 4 already there but
        // must still post a change message, which is why the expected total goes 1, then 2.
        label.mouseDown(press);
        EXPECT_EQ(subProject.count.getValue(-1), 4);
        pumpPendingMessages();
        EXPECT_EQ(messages.count(SubProjectParameter::valueChangeMessage), expectedChanges);
        EXPECT_NE(subProject.rndSeed, SubProject::defaultSeed);
        EXPECT_EQ(subProject.getSeedForPage(0), subProject.rndSeed);
        // The seed is put back to the default so that the next press must draw a new one for
        // EXPECT_NE to pass.
        subProject.rndSeed = SubProject::defaultSeed;
    }
    // The other pages keep their seeds.
    EXPECT_EQ(subProject.getSeedForPage(1), SubProject::defaultSeed);
}

TEST_F(SubProjectFixture, setValueStoresPerPageAndTellsOnlyAboutTheShownPage)
{
    struct Case
    {
        int page;
        int value;
        bool notify;
        int storedOnPage; // -1: nothing stored anywhere
        int changeMessages;
    };
    const Case cases[] = {
        {-1, 7, true, 0, 1},  // the shown page, by the user
        {-1, 7, true, 0, 0},  // the same value again: nothing
        {0, 8, false, 0, 0},  // silent by request
        {3, 9, true, 3, 0},   // another page: stored silently
        {42, 5, true, -1, 0}, // a scratch page: ignored
        {-5, 5, true, -1, 0}, {12, 5, true, -1, 0},
    };
    for (const auto& c : cases)
    {
        MessageRecorder messages(subProject.count);
        // A snapshot of all 12 page slots, used to prove that an ignored write left every slot
        // unchanged.
        const std::array<int, 12> before = subProject.count.values;
        subProject.count.setValue(c.value, c.page, c.notify);
        pumpPendingMessages();
        // Only a notifying write to the shown page posts a message. Repeating the same value posts
        // none, and so does a write to page 3 even with notify set.
        EXPECT_EQ(messages.count(SubProjectParameter::valueChangeMessage), c.changeMessages) << c.page;
        if (c.storedOnPage >= 0)
            EXPECT_EQ(subProject.count.getValue(c.storedOnPage), c.value) << c.page;
        else
            EXPECT_EQ(subProject.count.values, before) << c.page;
    }
    // Reading a page outside the 12 gives 0 rather than failing.
    EXPECT_EQ(subProject.count.getValue(42), 0);
    EXPECT_EQ(subProject.count.getValue(-5), 0);

    // Reads and writes of seeds and checksums outside the 12 pages.
    subProject.setSeedForPage(42, 7);
    subProject.setChecksumForPage(42, "x");
    EXPECT_EQ(subProject.getSeedForPage(42), 0);
    EXPECT_EQ(subProject.getChecksumForPage(42), "");
    EXPECT_EQ(subProject.getSeedForPage(-1), 0);
}

TEST_F(SubProjectFixture, setPageNumberMovesTheParametersAndFillsAnUnmarkedPageOnce)
{
    MessageRecorder messages(subProject.count);
    subProject.setSeedForPage(5, 555);

    subProject.setPageNumber(0, false); // already shown: nothing
    // generated is a map from page to fill count. empty() checks it without inserting an entry.
    EXPECT_TRUE(subProject.generated.empty());
    EXPECT_FALSE(model.getPage(0)->subProjectGeneratedDataBefore);

    // Forcing runs the first-visit test even though page 0 is already shown. Because the page is
    // unmarked, it is filled once and marked.
    subProject.setPageNumber(0, true); // forced: the first-visit test runs
    EXPECT_EQ(subProject.generated[0], 1);
    EXPECT_TRUE(model.getPage(0)->subProjectGeneratedDataBefore);
    subProject.setPageNumber(0, true); // marked now: not again
    EXPECT_EQ(subProject.generated[0], 1);

    subProject.setPageNumber(5, false);
    EXPECT_EQ(subProject.pageNumber, 5);
    // Switching pages loads that page's stored seed, set to 555 above, into rndSeed, and moves
    // every parameter to the page.
    EXPECT_EQ(subProject.rndSeed, 555);
    for (auto* parameter : subProject.parameters)
        EXPECT_EQ(parameter->pageNumber, 5);
    pumpPendingMessages();
    EXPECT_EQ(messages.count(SubProjectParameter::changePageNumberMessage), 1);
    // The first-visit test looks at the model's current page, which is still 0 and already marked,
    // so nothing new is filled for page 5.
    EXPECT_EQ(subProject.generated[0], 1); // the model's current page (0) is marked

    // A page the model shows that was restored with its flag set is not filled again.
    model.getPage(7)->subProjectGeneratedDataBefore = true;
    model.setCurrentPageNumber(7, false);
    subProject.setPageNumber(7, false);
    // count(7) avoids inserting an entry for page 7, which operator[] would do.
    EXPECT_EQ(subProject.generated.count(7), 0u);
    model.setCurrentPageNumber(8, false);
    subProject.setPageNumber(8, false);
    EXPECT_EQ(subProject.generated[8], 1);
}

TEST_F(SubProjectFixture, theGenerateButtonFollowsTheRandomizeConditions)
{
    subProject.withView();
    struct Case
    {
        const char* operation;
        const char* conditionValue;
        const char* parameterValue;
        bool enabled;
    };
    const Case cases[] = {
        {"contains", "", "A", true}, {"contains", "B", "A", false}, {"contains", "B", "xBy", true},
        {"isNot", "A", "A", false},  {"isNot", "A", "B", true},     {"equals", "A", "A", false},
    };

    // With no randomize conditions at all, the button stays disabled.
    subProject.calculateGenerateButtonActiveState();
    EXPECT_FALSE(subProject.button.isEnabled()); // no condition at all

    for (const auto& c : cases)
    {
        // Conditions are cleared per case, so each row is judged on its own single condition. The
        // expected states come from the table.
        subProject.randomizeConditions.clear();
        subProject.addRandomizeCondition(&subProject.mode, c.operation, c.conditionValue);
        subProject.mode.setValue(c.parameterValue, -1, false);
        subProject.calculateGenerateButtonActiveState();
        EXPECT_EQ(subProject.button.isEnabled(), c.enabled) << c.operation << " " << c.parameterValue;
    }

    // One condition that holds is enough.
    subProject.mode.setValue("A", -1, false);
    // The last table condition is still in the list, and the added isNot B holds for A. This shows
    // the button is enabled when any one condition holds.
    subProject.addRandomizeCondition(&subProject.mode, "isNot", "B");
    subProject.calculateGenerateButtonActiveState();
    EXPECT_TRUE(subProject.button.isEnabled());
}

TEST_F(SubProjectFixture, theViewGetsItsControlsLabelsAndAHeaderStripAlongTheBottom)
{
    subProject.count.showDisplayName = true;
    // The label goes 5 below the control and is 15 high. With the control at y 40 and height 20,
    // that puts the label at y 65 (40 + 20 + 5).
    subProject.count.placeLabelBelowControl(5, 15);
    subProject.mode.controlVisible = false;
    subProject.withView();

    EXPECT_EQ(subProject.count.control->getParentComponent(), &subProject.view);
    EXPECT_TRUE(subProject.count.control->isVisible());
    EXPECT_FALSE(subProject.mode.control->isVisible());
    EXPECT_EQ(subProject.count.displayLabel.getParentComponent(), &subProject.view);
    // Only count was given showDisplayName, and amount's label gets no parent.
    EXPECT_EQ(subProject.amount.displayLabel.getParentComponent(), nullptr);
    ASSERT_NE(subProject.header, nullptr);

    const std::pair<int, juce::Rectangle<int>> cases[] = {
        {200, {0, 150, 300, 50}}, // a strip 50 high
        {30, {0, 0, 300, 30}},    // a view lower than that: all of it
    };
    for (const auto& [height, headerBounds] : cases)
    {
        // The header strip takes the bottom 50 pixels: a 200-high view puts it at y 150, and a
        // 30-high view gives it the whole height. The control and label bounds stay fixed either
        // way.
        subProject.view.setSize(300, height);
        subProject.mainComponentWasResized();
        EXPECT_EQ(subProject.header->getBounds(), headerBounds);
        EXPECT_EQ(subProject.count.control->getBounds(), juce::Rectangle<int>(10, 40, 100, 20));
        EXPECT_EQ(subProject.count.displayLabel.getBounds(), juce::Rectangle<int>(10, 65, 100, 15));
    }
}

TEST_F(SubProjectFixture, comboBoxItemsKeepTheirOptionPositionsAndToggleButtonsLightForTheOnValue)
{
    ASSERT_NE(subProject.mode.comboBox, nullptr);
    auto& box = *subProject.mode.comboBox;
    EXPECT_EQ(box.getNumItems(), 2);
    EXPECT_EQ(box.getItemId(0), 1);
    EXPECT_EQ(box.getItemText(0), "A");
    // Item ids are not renumbered: B keeps id 3, leaving a gap at 2.
    EXPECT_EQ(box.getItemId(1), 3);
    EXPECT_EQ(box.getItemText(1), "B");

    struct Case
    {
        const char* type;
        const char* value;
        bool lit;
    };
    const Case cases[] = {
        {"buttonInv", "On", true}, {"buttonInv", "Off", false}, {"button", "On", false}, {"button", "Off", true}};
    for (const auto& c : cases)
    {
        // The table expects buttonInv to light for On and button to light for Off.
        SubProjectParameterString toggle(&subProject, "solo", "Solo", 20, 20, 0, 0, {"On", "Off"}, "On", c.type);
        toggle.setValue(c.value, -1, false);
        pumpPendingMessages();
        // This message is what makes the toggle refresh its state from the value.
        toggle.sendActionMessage(SubProjectParameter::valueChangeWithoutNewRndGenerateMessage);
        pumpPendingMessages();
        EXPECT_EQ(toggle.toggleButton->getToggleState(), c.lit) << c.type << " " << c.value;
        EXPECT_FALSE(toggle.showsDisplayName());
        // The toggle is a loop-local object, so its pointer is taken out of the sub-project's list
        // before it is destroyed.
        subProject.parameters.removeFirstMatchingValue(&toggle);
    }
}

//==================================================================================================
// The change check, on a clock the test moves

struct ChangeCheckFixture : SubProjectFixture
{
    // generate brings page 0 up to date, and settle flushes any check it started, so each test
    // begins with nothing pending.
    ChangeCheckFixture()
    {
        subProject.withView();
        subProject.generate(); // page 0 is up to date
        settle();
    }

    /** Delivers the parameters' messages, then runs every check that is due by now. */
    void settle()
    {
        pumpPendingMessages();
        // Ten seconds is longer than any check interval in these tests, so every pending check is
        // due.
        clock.advance(10000.0);
        subProject.timerCallback();
        pumpPendingMessages();
    }

    /** Lets the timer's check run at the current clock time (the juce timer may fire meanwhile,
        but it never runs a check that is not yet due). */
    void check()
    {
        subProject.timerCallback();
        pumpPendingMessages();
    }

    testing_support::ManualClock clock;
};

// A text parameter's change is reported 2 ms after the change. At 1 ms nothing has been sent yet,
// and once the message is sent the timer stops.
TEST_F(ChangeCheckFixture, aTextChangeGivesOneMessageAfterTwoMilliseconds)
{
    MessageRecorder messages(subProject);
    subProject.mode.setValue("B", -1, true);
    pumpPendingMessages(); // the parameter hears its own change and starts the check
    EXPECT_TRUE(subProject.isTimerRunning());

    clock.advance(1.0);
    check();
    EXPECT_TRUE(messages.messages.isEmpty());
    clock.advance(1.0);
    check();
    EXPECT_EQ(messages.messages, juce::StringArray(SubProject::changedParametersMessage));
    EXPECT_FALSE(subProject.isTimerRunning());
}

// Each numeric change comes 300 ms after the previous one and restarts the countdown. The single
// message arrives 400 ms (300 + 99 + 1) after the last change, not at 399.
TEST_F(ChangeCheckFixture, quickNumericChangesGiveOneMessageAfterTheCheckInterval)
{
    MessageRecorder messages(subProject);
    for (int value : {5, 6, 7})
    {
        subProject.count.setValue(value, -1, true);
        pumpPendingMessages();
        clock.advance(300.0); // each change restarts the countdown
        check();
    }
    EXPECT_TRUE(messages.messages.isEmpty());
    clock.advance(99.0);
    check();
    EXPECT_TRUE(messages.messages.isEmpty());
    clock.advance(1.0);
    check();
    EXPECT_EQ(messages.messages, juce::StringArray(SubProject::changedParametersMessage));
    EXPECT_NE(subProject.rndSeed, SubProject::defaultSeed); // a change by the user draws a seed
}

TEST_F(ChangeCheckFixture, afterGenerateTheCheckReportsNoChange)
{
    MessageRecorder messages(subProject);
    subProject.amount.setValue(0.75, -1, true);
    pumpPendingMessages();
    // generate runs before the check is due, so the check finds the stored checksum matching and
    // reports no change.
    subProject.generate();
    clock.advance(SubProject::defaultCheckIntervalMs);
    check();
    EXPECT_EQ(messages.messages, juce::StringArray(SubProject::noChangedParametersMessage));

    // Without a view no check runs at all.
    subProject.mainComponent = nullptr;
    subProject.amount.setValue(0.25, -1, true);
    pumpPendingMessages();
    EXPECT_FALSE(subProject.isTimerRunning());
}
