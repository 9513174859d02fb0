// The page header bar of the main screen: whether a page needs a scale, the settings menu with its
// themes and the instance-wide chain, the clipboard menu, page templates and presets, and the
// preset names that must stay inside their folders. Linked for variant "0".

#include "editing/PageBorderComponent.h"
#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "persistence/LoadSave.h"
#include "widgets/PluginLookAndFeel.h"

#include "support/ChainEditorUser.h"
#include "support/FakePopupMenus.h"
#include "support/FakeTextClipboard.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

using testing_support::pumpPendingMessages;

namespace
{
    /** Chain texts: one whose actions use the scale, one in use that does not. */
    constexpr const char* scaleChain = "9,20_";
    constexpr const char* plainChain = "7,21,23_";

    /** The items of a menu, in order: id (0 for a separator), text and tick. */
    struct MenuLine
    {
        int id;
        juce::String text;
        bool ticked;
        bool operator==(const MenuLine& o) const { return id == o.id && text == o.text && ticked == o.ticked; }
    };

    // Walks the menu's items with MenuItemIterator; a separator is stored with id 0, so
    // expectations can find it by id as the two-theme test does.
    std::vector<MenuLine> linesOf(const juce::PopupMenu& menu)
    {
        std::vector<MenuLine> lines;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const auto& item = it.getItem();
            lines.push_back({item.isSeparator ? 0 : item.itemID, item.text, item.isTicked});
        }
        return lines;
    }

    // Joins the lines as "id:text" with a trailing * when ticked and " | " after each, e.g.
    // "2:Default CFX | ". It is used only in failure messages.
    std::string describe(const std::vector<MenuLine>& lines)
    {
        std::string text;
        for (const auto& l : lines)
            text += std::to_string(l.id) + ":" + l.text.toStdString() + (l.ticked ? "*" : "") + " | ";
        return text;
    }

    /** Writes `page` as a page file at `file`. */
    void writePageFile(PluginModel& model, PageModel& page, const juce::File& file)
    {
        // JUCE's createDirectory also succeeds when the folder already exists, so several files
        // can be written into one folder.
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        // A null XML or a failed write stops the calling test at once, before it goes on with a
        // missing file.
        const auto xml = model.loadSave->getXmlForPageModel(&page, 0, false);
        ASSERT_NE(xml, nullptr);
        ASSERT_TRUE(xml->writeTo(file));
    }

    // Members are built in order, so the three fakes exist before model and are destroyed after
    // it, and stay in place for every bar a test builds. page is the model's first page.
    struct PageBorder : ::testing::Test
    {
        testing_support::FakeUserDialogs dialogs;
        testing_support::FakeTextClipboard clipboard;
        testing_support::FakePopupMenus menus;
        PluginModel model;
        PageModel& page = *model.getPage(0);

        /** Opens the bar's settings menu and chooses `item` (dismisses it when empty). */
        void chooseSetting(PageBorderComponent& bar, const juce::String& item)
        {
            bar.clickOnSettings();
            // The menu's offered items are joined into the failure message, so a missing item
            // shows what was on offer.
            ASSERT_TRUE(item.isEmpty() ? menus.dismiss() : menus.choose(item)) << menus.itemsOf().joinIntoString(", ");
        }

        /** Opens the bar's clipboard menu and chooses `item`. */
        void chooseClipboard(PageBorderComponent& bar, const juce::String& item)
        {
            bar.clickOnClipboard();
            ASSERT_TRUE(menus.choose(item)) << menus.itemsOf().joinIntoString(", ");
        }

        void SetUp() override
        {
            // Every test here assumes variant "0". Pending messages are pumped so nothing queued
            // before the test runs during it.
            ASSERT_EQ(BuildFlavour::productVariant(), "0");
            pumpPendingMessages();
        }
        void TearDown() override
        {
            // Theme tests point model.lookAndFeel at a local of the test body that is already
            // destroyed by now, so the pointer is cleared before queued messages can reach it.
            model.lookAndFeel = nullptr;
            pumpPendingMessages();
        }

        // i runs from 0 to PageModel::patternsPerPage - 1.
        PatternModel& pattern(int i) { return *page.getPatternModels()[i]; }
    };
}

TEST_F(PageBorder, needsAScaleOverTriggerTypesChainsAndPatternModes)
{
    struct Case
    {
        const char* name;
        int triggerType;
        const char* pageChain;
        const char* instanceChain;
        int patternMode; // of the last pattern of the page
        const char* patternChain;
        bool expected;
    } cases[] = {
        {"plain page", 1, "", "", 1, "", false},
        {"full-chord mode needs none", 1, "", "", 2, "", false},
        {"page chain with a scale action", 1, scaleChain, "", 1, "", true},
        {"instance chain with a scale action", 2, "", scaleChain, 1, "", true},
        {"page chain in use without scale actions", 1, plainChain, plainChain, 1, "", false},
        {"single notes ignore the page chain", 0, scaleChain, "", 1, "", false},
        {"single notes ignore the instance chain", 0, "", scaleChain, 1, "", false},
        {"scale mode of any pattern", 1, "", "", 3, "", true},
        {"scale mode counts on single notes", 0, "", "", 5, "", true},
        {"bass note mode", 2, "", "", 8, "", true},
        {"pattern chain with a scale action", 1, "", "", 1, scaleChain, true},
        {"pattern chain ignored on single notes", 0, "", "", 1, scaleChain, false},
        {"pattern chain without scale actions", 2, "", "", 2, plainChain, false},
    };
    // Only the last pattern is changed, so the mode cases show that a pattern other than the first
    // can make the page need a scale.
    auto& last = pattern(PageModel::patternsPerPage - 1);
    // All cases share one page, so each round sets every field the table has; a field left out
    // would carry over from the case before.
    for (const auto& c : cases)
    {
        page.setPatternTriggerType(c.triggerType);
        page.inputTransformer.setValuesFromString(c.pageChain);
        model.inputTransformer.setValuesFromString(c.instanceChain);
        last.setMode(c.patternMode);
        last.inputTransformer.setValuesFromString(c.patternChain);
        // From the table: trigger type 0 ignores page, instance and pattern chains but not a scale
        // mode. Types 1 and 2 need a scale when a chain holds scaleChain or the last pattern's
        // mode is 3, 5 or 8, but not with plainChain or modes 1 and 2.
        EXPECT_EQ(PageBorderComponent::pageNeedsAScale(page, model.inputTransformer), c.expected) << c.name;
    }
}

TEST_F(PageBorder, scaleChooserShownByNeedVariantAndProduct)
{
    struct Case
    {
        bool needsScale;
        const char* product;
        const char* variant;
        bool shown;
    } cases[] = {
        {true, "Larkmoor", "1", true}, {true, "Zantiphon", "1", true},   {false, "Larkmoor", "0", true},
        {false, "Vrenn", "0", true},   {false, "Zantiphon", "0", false}, {false, "Larkmoor", "1", false},
        {false, "Vrenn", "1", false},  {false, "Larkmoor", "3", false},
    };
    // A needed scale shows the chooser in both products listed with variant "1". Without need,
    // only variant "0" shows it, and then for two of the three products.
    for (const auto& c : cases)
        EXPECT_EQ(PageBorderComponent::isScaleChooserShown(c.needsScale, c.product, c.variant), c.shown)
            << c.needsScale << " " << c.product << " " << c.variant;

    // This build (variant "0" of Larkmoor) shows it on a page that needs none.
    PageBorderComponent bar(&page, false);
    // A new model's first page needs no scale, so here the visible chooser comes from the variant
    // rule alone, and the tonic label stays hidden.
    ASSERT_FALSE(PageBorderComponent::pageNeedsAScale(page, model.inputTransformer));
    EXPECT_TRUE(bar.scaleChooser.isVisible());
    EXPECT_FALSE(bar.tonicLabel.isVisible());
}

TEST_F(PageBorder, clipboardContainerTypeByProduct)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Zantiphon", "ztp1"}, {"Morvantic", "mvp1"}, {"Larkmoor", "theType"}, {"Vrenn", "theType"}, {"", "theType"}};
    // Two products get their own type id. Any other, the empty string included, gets "theType",
    // which the copy test also finds in this build's clipboard text.
    for (const auto& [product, typeId] : cases)
        EXPECT_EQ(PageBorderComponent::clipboardTypeIdFor(product), typeId) << product;
}

TEST_F(PageBorder, controlsEditThePageAndFollowIt)
{
    PageBorderComponent bar(&page, false);
    // With sendNotificationSync the slider's listener runs before setValue returns, so the page
    // has already changed on the next line.
    bar.swingSlider.setValue(0.66, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(page.swing, 0.66);
    bar.octaveSlider.setValue(-3, juce::sendNotificationSync);
    EXPECT_EQ(page.octaveShift, -3);
    bar.swingType8Button.onClick();
    EXPECT_EQ(page.swingType, 8);

    // Changes made on the page side are followed by a pump, so any queued update has reached the
    // bar before its controls are read.
    page.setSwing(0.7);
    page.setSwingType(16);
    page.setOctaveShift(2);
    pumpPendingMessages();
    EXPECT_DOUBLE_EQ(bar.swingSlider.getValue(), 0.7);
    EXPECT_TRUE(bar.swingType16Button.getToggleState());
    EXPECT_FALSE(bar.swingType8Button.getToggleState());
    EXPECT_EQ((int) bar.octaveSlider.getValue(), 2);

    // "Paste" waits for the first page copy.
    EXPECT_FALSE(bar.pasteButton.isEnabled());
    // Paste is enabled once a copy has been made, and the pump lets that state reach the bar.
    bar.copyButton.onClick();
    pumpPendingMessages();
    EXPECT_TRUE(bar.pasteButton.isEnabled());

    // Re-pointed, it shows the other page and edits that one.
    auto& other = *model.getPage(3);
    other.setSwing(0.55);
    other.scaleModel.setRootNote(4);
    pumpPendingMessages();
    // After setNewPageModel the bar reads and edits only the other page, while page keeps octave
    // shift 2 from above.
    bar.setNewPageModel(&other);
    pumpPendingMessages();
    EXPECT_DOUBLE_EQ(bar.swingSlider.getValue(), 0.55);
    // Root note 4 shows as id 5, so the box's ids are the root note plus one.
    EXPECT_EQ(bar.scaleChooser.rootNoteBox.getSelectedId(), 5);
    bar.octaveSlider.setValue(1, juce::sendNotificationSync);
    EXPECT_EQ(other.octaveShift, 1);
    EXPECT_EQ(page.octaveShift, 2);
}

TEST_F(PageBorder, settingsMenuWithOneThemeChoosesItAndSavesTheChoice)
{
    PluginLookAndFeel look;
    auto& themes = look.getThemeManager();
    ASSERT_TRUE(themes.getThemesFolder().createDirectory());
    // A 4x4 transparent PNG is enough for scanThemeNames to list the theme under its file name
    // without extension: Dusk.png becomes "Dusk".
    juce::Image picture(juce::Image::ARGB, 4, 4, true);
    {
        juce::FileOutputStream out(themes.getThemesFolder().getChildFile("Dusk.png"));
        ASSERT_TRUE(out.openedOk());
        juce::PNGImageFormat().writeImageToStream(picture, out);
    }
    themes.scanThemeNames();
    ASSERT_EQ(themes.getThemeNames(), juce::StringArray("Dusk"));
    model.lookAndFeel = &look;

    PageBorderComponent bar(&page, false);
    // With one theme there is no separator, so the default chain item follows at id 2. With two
    // themes it moves to id 3 after a separator.
    EXPECT_EQ(bar.defaultChainItemId(), 2);
    const std::vector<MenuLine> expected{{1, "Theme: Dusk", false}, {2, "Default CFX", false}};
    // The menu is built a second time only for the failure message.
    EXPECT_EQ(linesOf(bar.buildSettingsMenu()), expected) << describe(linesOf(bar.buildSettingsMenu()));

    chooseSetting(bar, "Theme: Dusk");
    EXPECT_EQ(themes.getCurrentThemeName(), "Dusk");
    // Parsing the theme file back from the settings folder proves the choice was written to disk,
    // not only held by the theme manager.
    const auto saved = juce::parseXML(themes.getSettingsFolder().getChildFile(ThemeManager::themeFileName));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->getStringAttribute(ThemeManager::themeNameAttribute), "Dusk");
    // Each rebuild ticks the current theme.
    EXPECT_TRUE(linesOf(bar.buildSettingsMenu())[0].ticked);

    // Nothing chosen changes nothing.
    chooseSetting(bar, {});
    EXPECT_EQ(themes.getCurrentThemeName(), "Dusk");
}

TEST_F(PageBorder, settingsMenuSeparatesTwoThemesFromDefaultChain)
{
    PluginLookAndFeel look;
    auto& themes = look.getThemeManager();
    ASSERT_TRUE(themes.getThemesFolder().createDirectory());
    for (auto* name : {"Dawn.png", "Dusk.png"})
    {
        juce::FileOutputStream out(themes.getThemesFolder().getChildFile(name));
        juce::PNGImageFormat().writeImageToStream(juce::Image(juce::Image::ARGB, 2, 2, true), out);
    }
    themes.scanThemeNames();
    model.lookAndFeel = &look;
    // A non-empty instance chain is what ticks the default chain item below.
    model.inputTransformer.setValuesFromString(plainChain);

    PageBorderComponent bar(&page, false);
    const auto lines = linesOf(bar.buildSettingsMenu());
    ASSERT_EQ(lines.size(), 4u) << describe(lines);
    // The two themes take ids 1 and 2 and a separator follows with id 0, so the default chain
    // becomes id 3 and is ticked.
    EXPECT_EQ(lines[2].id, 0);
    EXPECT_EQ(lines[3], (MenuLine{3, "Default CFX", true}));
}

TEST_F(PageBorder, defaultChainFromTheSettingsMenuIsSavedUnlessCancelled)
{
    PageBorderComponent bar(&page, false);
    const auto settingsFile = LoadSave::settingsDirectory().getChildFile("settings.xml");
    // Deleted first, so the cancelled round can show that no settings file was written.
    settingsFile.deleteFile();
    {
        // ChainEditorUser answers the chain editor window. This one presses Cancel, and the next
        // presses OK with action codes 9 and 20.
        auto user = testing_support::ChainEditorUser::pressingCancel();
        chooseSetting(bar, "Default CFX");
        EXPECT_EQ(user.window.timesShown, 1);
        EXPECT_TRUE(user.window.chordChangeShown);
        EXPECT_TRUE(model.inputTransformer.getDataString().isEmpty());
        EXPECT_FALSE(settingsFile.exists());
    }
    {
        auto user = testing_support::ChainEditorUser::pressingOk({9, 20});
        // Trigger type 1 lets the instance chain count, as the first test's table shows, so the
        // saved chain can make the page need a scale.
        page.setPatternTriggerType(1);
        pumpPendingMessages();
        chooseSetting(bar, "Default CFX");
        ASSERT_TRUE(user.result.isNotEmpty());
        EXPECT_EQ(model.inputTransformer.getDataString(), user.result);
        ASSERT_TRUE(settingsFile.existsAsFile());
        // The chain text itself is written into settings.xml.
        EXPECT_TRUE(settingsFile.loadFileAsString().contains(user.result));
        // The page now needs a scale through the instance-wide chain.
        pumpPendingMessages();
        EXPECT_TRUE(PageBorderComponent::pageNeedsAScale(page, model.inputTransformer));
        EXPECT_TRUE(bar.scaleChooser.isVisible());
    }
    {
        // Opened again, the editor shows the saved chain.
        auto user = testing_support::ChainEditorUser::pressingCancel();
        chooseSetting(bar, "Default CFX");
        // The reopened editor starts from the saved chain: its first two boxes show the names of
        // action codes 9 and 20.
        ASSERT_GE(user.window.boxesAtOpening.size(), 2);
        EXPECT_EQ(user.window.boxesAtOpening[0], InputTransformerEditor::actionNameForCode(9));
        EXPECT_EQ(user.window.boxesAtOpening[1], InputTransformerEditor::actionNameForCode(20));
    }
}

TEST_F(PageBorder, developerPreambleCountsBeatsOfTheLongestActivePattern)
{
    page.setTags({});
    page.setPatternTriggerType(PageModel::triggerChordsSequence);
    for (auto* p : page.getPatternModels())
        p->setActive(0, false);
    // Only this pattern is set active, with note length 24; pattern 5 is made longer but, being
    // inactive, must not change the count.
    auto& longest = pattern(2);
    longest.setActive(1, false);
    longest.setNoteLength(24);
    // A longer pattern that is not active does not count.
    pattern(5).setLength(64);

    struct Case
    {
        int steps;
        const char* beats;
    } cases[] = {{16, "4"}, {17, "5"}, {1, "1"}};
    for (const auto& c : cases)
    {
        longest.setLength(c.steps);
        const auto preamble = PageBorderComponent::developerPreamble(page);
        const auto tags = LoadSave::generateTags(&page, false);
        const juce::String beatsLine = juce::String("NumberOfBeats: ") + c.beats;
        // With no tags the preamble is the beats line alone; otherwise a "Tags: a, b" line comes
        // first, joined to it by a newline.
        if (tags.isEmpty())
            EXPECT_EQ(preamble, beatsLine) << c.steps;
        else
            EXPECT_EQ(preamble, "Tags: " + tags.joinIntoString(", ") + "\n" + beatsLine) << c.steps;
    }

    // Other trigger types count no beats.
    page.setPatternTriggerType(PageModel::triggerChordsRestart);
    EXPECT_FALSE(PageBorderComponent::developerPreamble(page).contains("NumberOfBeats"));
}

TEST_F(PageBorder, clipboardCopyWritesThePageOfTheCurrentNumberWithPreambleInDeveloperMode)
{
    auto& other = *model.getPage(5);
    other.setPresetName("Bright/Morning");
    other.setPatternTriggerType(PageModel::triggerChordsSequence);
    other.getPatternModels()[0]->setActive(1, false);
    PageBorderComponent bar(&other, false);
    // The bar shows page 5 while the model's current page is 0, and the copied XML takes its index
    // from the model.
    ASSERT_EQ(model.getCurrentPageNumber(), 0);

    chooseClipboard(bar, "Copy to clipboard");
    const auto plain = clipboard.text;
    EXPECT_EQ(LoadSave::getTypeIdFromDatastring(plain), "theType");
    // Spaces, tabs and line breaks are removed before convertDatastringToString turns the
    // container back into XML.
    const auto payload = LoadSave::convertDatastringToString(plain.removeCharacters(" \t\r\n"));
    const auto xml = juce::parseXML(payload);
    ASSERT_NE(xml, nullptr) << plain;
    EXPECT_EQ(xml->getIntAttribute("index", -1), 0) << "the model's current page number, not the bar's page";
    EXPECT_EQ(xml->getStringAttribute("presetName"), "Bright/Morning");
    EXPECT_TRUE(payload.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // In developer mode the preamble of the bar's page comes first, then a blank line, then
    // exactly the container copied before.
    model.devMode = true;
    chooseClipboard(bar, "Copy to clipboard");
    const auto preamble = PageBorderComponent::developerPreamble(other);
    ASSERT_TRUE(preamble.contains("NumberOfBeats: "));
    EXPECT_EQ(clipboard.text, preamble + "\n\n" + plain);
}

TEST_F(PageBorder, clipboardCopyOfAPageOfMegabytesIsWrittenInOnePass)
{
    // Tags of two megabytes, as a page file may carry them, that hardly compress: a container
    // of megabytes, whose groups are cut from the body in one pass (cut by characters, each
    // counted from the start of the body, they took many minutes).
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";
    std::string tags(2 * 1024 * 1024, ' ');
    // A fixed seed gives the same text on every run. Each step is a 64-bit linear congruential
    // update, and the top six bits (state >> 58, 0 to 63) pick one of the 64 alphabet characters.
    std::uint64_t state = 3;
    for (auto& c : tags)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        c = alphabet[state >> 58];
    }
    page.setTags(juce::String(tags));
    PageBorderComponent bar(&page, false);

    chooseClipboard(bar, "Copy to clipboard");
    // More than 2 MiB of clipboard text shows the tags were not dropped, and the round trip below
    // shows they were not changed.
    ASSERT_GT(clipboard.text.length(), 2 * 1024 * 1024);
    const auto payload = LoadSave::convertDatastringToString(clipboard.text.removeCharacters(" "));
    const auto xml = juce::parseXML(payload);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->getStringAttribute("tags").toStdString() == tags);
}

TEST_F(PageBorder, clipboardPasteLoadsACopiedPageAndRefusesOtherText)
{
    pattern(0).setFromPatternString("0|2|4|#");
    page.setPatternTriggerType(PageModel::triggerSingleNotes);
    PageBorderComponent source(&page, false);
    // Copying through one bar and pasting through a second bar on page 1 shows that paste reads
    // the clipboard, not the source bar.
    chooseClipboard(source, "Copy to clipboard");

    auto& target = *model.getPage(1);
    PageBorderComponent bar(&target, false);
    chooseClipboard(bar, "Paste from clipboard");
    EXPECT_EQ(target.getPatternModels()[0]->getPatternString(), "0|2|4|#");
    EXPECT_EQ(target.patternTriggerType, PageModel::triggerSingleNotes);
    // A successful paste shows no notice.
    EXPECT_TRUE(dialogs.notices.empty());

    // Text that holds no page changes nothing and says so.
    const auto before = target.getPatternModels()[0]->getPatternString();
    // Plain words, empty text, and even raw page XML outside the copied container are refused.
    // Each must leave the pattern and give exactly one "No Data" notice.
    for (const char* text : {"hello", "", "odxstheType_zz_odxe", "<page index=\"0\"/>"})
    {
        dialogs.notices.clear();
        clipboard.text = text;
        chooseClipboard(bar, "Paste from clipboard");
        EXPECT_EQ(target.getPatternModels()[0]->getPatternString(), before) << text;
        ASSERT_EQ(dialogs.notices.size(), 1u) << text;
        EXPECT_EQ(dialogs.notices[0].title, "No Data") << text;
    }
}

TEST_F(PageBorder, presetNamesStayInsideTheirFolder)
{
    const auto folder = LoadSave::presetsDirectory();
    ASSERT_TRUE(folder.getChildFile("Pack").createDirectory());
    const auto outside = folder.getParentDirectory().getChildFile("outside");
    ASSERT_TRUE(outside.createDirectory());
    ASSERT_TRUE(outside.getChildFile("Secret.pge").replaceWithText("<page/>"));
    // Link is a symbolic link inside the presets folder that leads to a folder outside it, so a
    // name through it must be refused although its text stays inside.
    ASSERT_TRUE(outside.createSymbolicLink(folder.getChildFile("Link"), true));

    struct Case
    {
        const char* name;
        const char* expected; // relative to the folder; null: refused
    } cases[] = {
        {"Plain", "Plain.pge"},         {"Pack/Deep", "Pack/Deep.pge"},
        {"../outside/Secret", nullptr}, {"Pack/../../outside/Secret", nullptr},
        {"/etc/passwd", nullptr},       {"~/Secret", nullptr},
        {"Link/Secret", nullptr},       {"", nullptr},
    };
    for (const auto& c : cases)
    {
        // From the table: a name resolves to folder/name.pge. A name is refused with juce::File()
        // when it leaves the folder through "..", is absolute, starts with '~', passes through
        // Link, or is empty.
        const auto file = PageBorderComponent::resolvePresetFile(folder, c.name);
        if (c.expected == nullptr)
            EXPECT_EQ(file, juce::File()) << c.name;
        else
            EXPECT_EQ(file, folder.getChildFile(c.expected)) << c.name;
    }
}

TEST_F(PageBorder, presetListLoadsTheChosenPresetAndShowsTheStoredName)
{
    auto& scratch = *model.getPage(7);
    scratch.getPatternModels()[0]->setActive(1, true);
    scratch.getPatternModels()[0]->setFromPatternString("5|-|7|-");
    scratch.setSwing(0.8);
    writePageFile(model, scratch, LoadSave::presetsDirectory().getChildFile("Pack/Warm.pge"));
    // This file sits beside the presets folder, not in it, so it must not be listed.
    writePageFile(model, scratch, LoadSave::presetsDirectory().getParentDirectory().getChildFile("Outside.pge"));

    page.setSwing(0.6);
    PageBorderComponent bar(&page, true);
    auto& box = *bar.presetList.comboBox;
    // The list holds the header and the one preset inside the folder, shown by its path relative
    // to the folder without extension.
    ASSERT_EQ(box.getNumItems(), 2);
    EXPECT_EQ(box.getItemText(0), PageBorderComponent::presetsHeaderText);
    EXPECT_EQ(box.getItemText(1), "Pack/Warm");
    EXPECT_EQ(box.getSelectedId(), PageBorderComponent::presetsHeaderId);

    // The header loads nothing.
    bar.loadPresetFromList(PageBorderComponent::presetsHeaderId);
    // The pattern is still the one a new model starts with, so choosing the header loaded nothing.
    EXPECT_EQ(pattern(0).getPatternString(), PluginModel::firstPagePatternString);

    box.setSelectedId(2, juce::dontSendNotification);
    bar.loadPresetFromList(2);
    EXPECT_EQ(pattern(0).getPatternString(), "5|-|7|-");
    EXPECT_EQ(page.presetName, "Pack/Warm");
    // The file holds swing 0.8, yet the page keeps 0.6, so a preset load does not take page-wide
    // values.
    EXPECT_DOUBLE_EQ(page.swing, 0.6) << "page-wide values stay";
    // After the pump, the box shows the stored preset name.
    pumpPendingMessages();
    EXPECT_EQ(box.getText(), "Pack/Warm");

    // A stored name that is no item shows the header; a name leading out of the folder loads nothing.
    page.setPresetName("../Outside");
    pumpPendingMessages();
    EXPECT_EQ(box.getSelectedId(), PageBorderComponent::presetsHeaderId);
    pattern(0).setFromPatternString("1|1|1|1");
    box.setText("../Outside", juce::dontSendNotification);
    // Id 2 is still Pack/Warm, yet nothing loads, so the name comes from the box's text. The
    // folder rule refuses it without a notice.
    bar.loadPresetFromList(2);
    EXPECT_EQ(pattern(0).getPatternString(), "1|1|1|1");
    EXPECT_TRUE(dialogs.notices.empty());
}

TEST_F(PageBorder, templatesFromNewKeepPageWideValuesAndReportRefusals)
{
    {
        PageBorderComponent bar(&page, false);
        EXPECT_FALSE(bar.newButton.isVisible()) << "no templates";
    }
    auto& scratch = *model.getPage(7);
    scratch.getPatternModels()[0]->setActive(1, true);
    scratch.getPatternModels()[0]->setFromPatternString("3|3|-|-");
    scratch.setPatternTriggerType(PageModel::triggerChordsSequence);
    scratch.setSwing(0.75);
    writePageFile(model, scratch, LoadSave::presetsNewDirectory().getChildFile("Arp.pge"));
    // Broken.pge is XML but not a page, so it is listed in the menu yet fails to load.
    ASSERT_TRUE(LoadSave::presetsNewDirectory().getChildFile("Broken.pge").replaceWithText("<notAPage/>"));

    PageBorderComponent bar(&page, false);
    EXPECT_TRUE(bar.newButton.isVisible());
    const std::vector<MenuLine> expected{{1, "Arp", false}, {2, "Broken", false}};
    // The two files appear by name without extension, with ids from 1.
    const auto menu = PageBorderComponent::buildNewMenu(LoadSave::getPresetsNew());
    EXPECT_EQ(linesOf(menu), expected) << describe(linesOf(menu));

    page.setSwing(0.55);
    bar.clickOnNew();
    ASSERT_TRUE(menus.choose("Arp"));
    EXPECT_EQ(pattern(0).getPatternString(), "3|3|-|-");
    EXPECT_EQ(page.patternTriggerType, PageModel::triggerChordsSequence);
    // The template's patterns and trigger type are taken, but swing stays 0.55 instead of the
    // file's 0.75.
    EXPECT_DOUBLE_EQ(page.swing, 0.55);
    EXPECT_TRUE(dialogs.notices.empty());

    bar.clickOnNew();
    ASSERT_TRUE(menus.choose("Broken"));
    ASSERT_EQ(dialogs.notices.size(), 1u);
    EXPECT_EQ(dialogs.notices[0].title, "Attention");
    // The refusal notice is the fixed prefix followed by a non-empty reason, and the pattern keeps
    // the last loaded template.
    EXPECT_TRUE(dialogs.notices[0].message.startsWith("Couldn't load file. Reason:\n"));
    EXPECT_GT(dialogs.notices[0].message.length(), juce::String("Couldn't load file. Reason:\n").length());
    EXPECT_EQ(pattern(0).getPatternString(), "3|3|-|-");

    // A template that is gone by the time it is chosen does nothing, and says nothing.
    bar.clickOnNew();
    // The file is deleted after the menu was opened, so the choice names a file that is gone. The
    // notice count stays at 1 from the refusal above.
    ASSERT_TRUE(LoadSave::presetsNewDirectory().getChildFile("Broken.pge").deleteFile());
    ASSERT_TRUE(menus.choose("Broken"));
    EXPECT_EQ(dialogs.notices.size(), 1u);
    EXPECT_EQ(pattern(0).getPatternString(), "3|3|-|-");
}

TEST_F(PageBorder, layoutOfTheMainScreenBar)
{
    PageBorderComponent bar(&page, false);
    // At width 1100 every control has fixed bounds. With false as the second argument, the preset
    // list stays hidden.
    bar.setSize(1100, PageBorderComponent::barHeight);
    EXPECT_EQ(bar.scaleChooser.getBounds(), juce::Rectangle<int>(276, 11, 200, 27));
    EXPECT_EQ(bar.swingSlider.getBounds(), juce::Rectangle<int>(134, 13, 66, 11));
    EXPECT_EQ(bar.octaveSlider.getBounds(), juce::Rectangle<int>(134, 27, 101, 11));
    EXPECT_EQ(bar.settingsButton.getBounds(), juce::Rectangle<int>(780, 11, 35, 27));
    EXPECT_EQ(bar.saveButton.getBounds(), juce::Rectangle<int>(1025, 11, 53, 27));
    EXPECT_FALSE(bar.presetList.isVisible());
}

TEST_F(PageBorder, aBarWithoutAPageDoesNothingUntilItGetsOne)
{
    // Built without a page, the bar gets the model from its third argument. Until it has a page,
    // slider moves change nothing and the clipboard button opens no menu.
    PageBorderComponent bar(nullptr, true, &model);
    bar.swingSlider.setValue(0.7, juce::sendNotificationSync);
    bar.clickOnClipboard();
    EXPECT_EQ(menus.shown(), 0u) << "a menu for no page";
    EXPECT_TRUE(clipboard.text.isEmpty());

    bar.setNewPageModel(&page);
    pumpPendingMessages();
    // After setNewPageModel and a pump, the same slider move reaches the page.
    bar.swingSlider.setValue(0.7, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(page.swing, 0.7);
}

namespace
{
    /** A sub-project as far as its page header bar sees it. */
    struct HeaderFlags : SubProjectServices
    {
        // Returns the given flags to the bar. callBeforePresetLoad only counts its calls, so a
        // test can see whether the bar announced a preset load.
        HeaderFlags(bool octave, bool swing, int tonic) : showOctave(octave), showSwing(swing), tonicLayout(tonic) {}
        void showBoardingInstructions() override {}
        void callBeforePresetLoad() override { ++presetLoadsAnnounced; }
        bool headerShowsOctave() const override { return showOctave; }
        bool headerShowsSwing() const override { return showSwing; }
        int getHeaderTonicLayout() const override { return tonicLayout; }

        bool showOctave, showSwing;
        int tonicLayout;
        int presetLoadsAnnounced = 0;
    };
}

TEST_F(PageBorder, layoutOfASubProjectBarFollowsItsHeaderFlags)
{
    // A default Rectangle is all zeros, the bounds of a control the layout never places.
    const juce::Rectangle<int> unplaced;
    struct Case
    {
        const char* name;
        bool octave, swing;
        int tonicLayout;
        juce::Rectangle<int> octaveSlider, swingSlider, eightButton, scaleChooser;
    } cases[] = {
        {"octave and swing", true, true, 0, {80, 27, 101, 11}, {80, 13, 66, 11}, {149, 13, 16, 11}, {222, 11, 200, 27}},
        {"octave alone", true, false, 0, {80, 20, 101, 11}, unplaced, {149, 1000, 16, 11}, {222, 11, 200, 27}},
        {"swing alone", false, true, 0, unplaced, {80, 20, 66, 11}, {149, 20, 16, 11}, {222, 11, 200, 27}},
        {"narrow tonic chooser",
         true,
         true,
         1,
         {80, 27, 101, 11},
         {80, 13, 66, 11},
         {149, 13, 16, 11},
         {191, 11, 30, 14}},
    };
    // From the table: a sub-project bar starts its sliders at x 80 and its chooser at x 222, 54
    // less than the main bar's 134 and 276. A lone slider sits at y 20 instead of 13 or 27.
    // Without swing, the 8 button goes to y 1000. Tonic layout 1 narrows the chooser to 30x14 with
    // the tonic label below it.
    for (const auto& c : cases)
    {
        // Each case gets a new sub-project, set before its bar is built and sized.
        model.subProject = std::make_unique<HeaderFlags>(c.octave, c.swing, c.tonicLayout);
        PageBorderComponent bar(&page, true);
        bar.setSize(1100, PageBorderComponent::barHeight);
        EXPECT_EQ(bar.octaveSlider.getBounds(), c.octaveSlider) << c.name;
        EXPECT_EQ(bar.swingSlider.getBounds(), c.swingSlider) << c.name;
        EXPECT_EQ(bar.swingType8Button.getBounds(), c.eightButton) << c.name;
        EXPECT_EQ(bar.scaleChooser.getBounds(), c.scaleChooser) << c.name;
        EXPECT_EQ(bar.presetList.getBounds(), juce::Rectangle<int>(457, 11, 290, 27)) << c.name;
        EXPECT_TRUE(bar.presetList.isVisible()) << c.name;
        if (c.tonicLayout == 1)
        {
            EXPECT_EQ(bar.tonicLabel.getBounds(), juce::Rectangle<int>(191, 27, 30, 12)) << c.name;
        }
    }
    model.subProject.reset();
}

TEST_F(PageBorder, aSubProjectHearsOfAPresetLoadBeforeIt)
{
    // A reference is kept before ownership moves into the model, so the counter can still be read
    // afterwards.
    auto flags = std::make_unique<HeaderFlags>(true, true, 0);
    auto& subProject = *flags;
    model.subProject = std::move(flags);
    auto& scratch = *model.getPage(7);
    scratch.getPatternModels()[0]->setActive(1, true);
    scratch.getPatternModels()[0]->setFromPatternString("2|-|2|-");
    writePageFile(model, scratch, LoadSave::presetsDirectory().getChildFile("One.pge"));

    PageBorderComponent bar(&page, true);
    bar.presetList.comboBox->setSelectedId(2, juce::dontSendNotification);
    bar.loadPresetFromList(2);
    // One announcement for the one load, which took the pattern and the file's name.
    EXPECT_EQ(subProject.presetLoadsAnnounced, 1);
    EXPECT_EQ(pattern(0).getPatternString(), "2|-|2|-");
    EXPECT_EQ(page.presetName, "One");

    // A missing file is ignored without a word, and the sub-project hears nothing.
    ASSERT_TRUE(LoadSave::presetsDirectory().getChildFile("One.pge").deleteFile());
    // With the file gone, loading the same item announces nothing and shows no notice, and the
    // pattern stays as loaded.
    bar.loadPresetFromList(2);
    EXPECT_EQ(subProject.presetLoadsAnnounced, 1);
    EXPECT_TRUE(dialogs.notices.empty());
    model.subProject.reset();
}
