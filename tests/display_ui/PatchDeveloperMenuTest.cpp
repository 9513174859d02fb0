// The developer menu of a patch tile: what each item copies to the clipboard, and that a
// background render is stopped before the patch's page is loaded.

#include "ui/PatchDeveloperMenu.h"
#include "core/PatternModel.h"
#include "generator/RenderFixture.h"
#include "support/FakeTextClipboard.h"
#include "support/FakeUserDialogs.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
    // Each test builds its own fixture, so patches, clipboard text and recorded notices from one
    // case never reach the next; the fake clipboard and dialogs receive what the menu copies and
    // shows.
    struct DeveloperMenu : RenderFixture
    {
        /** A patch whose first page plays `pattern` (and an inactive second pattern). */
        PatchModel* patchPlaying(const juce::String& pattern, int noteLength)
        {
            // The patch joins the generator's own list, so the menu and any background render see
            // it like every other patch.
            auto* patch = generator->patchModels.add(new PatchModel(&pluginModel, generator));
            patch->pages.add(new PatchPageModel(patch, 0, "Page 1:"));
            // The page's container holds the pattern in input mode with the given note length; the
            // cases treat 24 as sixteenth steps and 12 as thirty-second steps.
            patch->pages[0]->odxString = containerFor({{pattern}, PatternModel::modeInput, noteLength});
            patch->pages[0]->isGenerated = true;
            return patch;
        }

        // Runs the whole flow a user would: prepare, then choose `item`, then read what reached
        // the clipboard.
        juce::String run(const juce::String& pattern, int noteLength, int item)
        {
            PatchDeveloperMenu menu(&pluginModel, generator, patchPlaying(pattern, noteLength));
            // This sentinel differs from every expected clipboard text, so a failed prepare shows
            // up plainly in the assertion message.
            if (!menu.prepare())
                return "(nothing to work on)";
            menu.finish(item);
            return clipboard.text;
        }

        FakeTextClipboard clipboard;
        FakeUserDialogs dialogs;
    };

    // Trimming lets the values be compared as bare numbers, whatever spacing the menu puts after
    // each comma.
    juce::StringArray valuesOf(const juce::String& text)
    {
        auto values = juce::StringArray::fromTokens(text, ",", "");
        values.trim();
        return values;
    }
}

// A sixteenth pattern converted to thirty-seconds gets a rest after every step, so "0|1|-|2"
// becomes eight steps; thirty-seconds to sixteenths keeps every second step, so "0|-|1|-" becomes
// "0|1"; a pattern already at the item's resolution is copied unchanged.
TEST(PatchDeveloperMenu, patternItemsChangeOnlyTheStepResolutionTheyConvertFrom)
{
    const struct
    {
        const char* name;
        const char* pattern;
        int noteLength;
        int item;
        const char* copied;
    } cases[] = {
        {"sixteenths to thirty-seconds", "0|1|-|2", 24, PatchDeveloperMenu::get32ndPattern, "0|-|1|-|-|-|2|-"},
        {"thirty-seconds stay for the 32nd item", "0|1|-|2", 12, PatchDeveloperMenu::get32ndPattern, "0|1|-|2"},
        {"thirty-seconds to sixteenths", "0|-|1|-", 12, PatchDeveloperMenu::get16thPattern, "0|1"},
        {"sixteenths stay for the 16th item", "0|-|1|-", 24, PatchDeveloperMenu::get16thPattern, "0|-|1|-"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeveloperMenu f;
        EXPECT_EQ(f.run(c.pattern, c.noteLength, c.item), c.copied);
    }
}

TEST(PatchDeveloperMenu, curvesCoverTheRepeatedPatternAndInterpolateBetweenNotes)
{
    DeveloperMenu f;
    // Four thirty-second steps repeated 32 times: 128 positions.
    const auto plain = valuesOf(f.run("0|-|10|-", 12, PatchDeveloperMenu::curveVariation1));
    ASSERT_EQ(plain.size(), 128);
    EXPECT_EQ(plain[0] + " " + plain[1] + " " + plain[2] + " " + plain[3] + " " + plain[4], "0 0 2 2 0");

    DeveloperMenu g;
    // Variation 2 has one value fewer than variation 1 and puts the midpoint 1 between 0 and 2;
    // the last value, index 126, is still 2.
    const auto sloped = valuesOf(g.run("0|-|10|-", 12, PatchDeveloperMenu::curveVariation2));
    ASSERT_EQ(sloped.size(), 127);
    EXPECT_EQ(sloped[0] + " " + sloped[1] + " " + sloped[2] + " " + sloped[3] + " " + sloped[4], "0 1 2 1 0");
    EXPECT_EQ(sloped[126], "2");
}

TEST(PatchDeveloperMenu, theVelocityCurveHas127ValuesAndNothingWithoutNotes)
{
    DeveloperMenu f;
    // One note every four steps gives a flat curve of 127 ones.
    const auto curve = valuesOf(f.run("0|-|-|-", 12, PatchDeveloperMenu::velocityCurve));
    ASSERT_EQ(curve.size(), 127);
    for (const auto& v : curve)
        EXPECT_EQ(v, "1");

    DeveloperMenu g;
    // Seeding the clipboard shows that a pattern made only of rests writes nothing at all.
    g.clipboard.text = "untouched";
    EXPECT_EQ(g.run("-|-|-|-", 12, PatchDeveloperMenu::velocityCurve), "untouched");
}

TEST(PatchDeveloperMenu, theNoteAverageIsShownCopiedAndInTheMenu)
{
    DeveloperMenu f;
    // The menu is built directly rather than through `run`, so its state and popup can be checked
    // before an item is chosen.
    PatchDeveloperMenu menu(&f.pluginModel, f.generator, f.patchPlaying("0|-|2|4", 24));
    ASSERT_TRUE(menu.prepare());
    // The notes 0, 2 and 4 average to (0+2+4)/3 = 2; counting the rest as a zero over four steps
    // would give 1.5.
    EXPECT_DOUBLE_EQ(menu.noteAverage, 2.0);
    juce::StringArray items;
    const auto popup = menu.buildMenu();
    // The item IDs run 1 to 6 in menu order, and the average is written into the text of item 5.
    for (juce::PopupMenu::MenuItemIterator it(popup); it.next();)
        items.add(juce::String(it.getItem().itemID) + " " + it.getItem().text);
    EXPECT_EQ(items, juce::StringArray({"1 Dev: Get 32nd pattern", "2 Dev: Get 16th pattern",
                                        "3 Dev: Get curve variation 1", "4 Dev: Get curve variation 2",
                                        "5 Dev: Note average = 2", "6 Dev: Get velocity curve"}));
    menu.finish(PatchDeveloperMenu::noteAverageItem);
    EXPECT_EQ(f.clipboard.text, "2");
    ASSERT_EQ(f.dialogs.notices.size(), 1u);
    EXPECT_EQ(f.dialogs.notices[0].title, "NoteAverage");
    EXPECT_EQ(f.dialogs.notices[0].message, "2");
}

TEST(PatchDeveloperMenu, dismissingCopiesNothingAndAPatchWithoutPagesOffersNoMenu)
{
    DeveloperMenu f;
    f.clipboard.text = "untouched";
    EXPECT_EQ(f.run("0|1", 24, PatchDeveloperMenu::dismissed), "untouched");
    EXPECT_TRUE(f.dialogs.notices.empty());

    // A patch with no pages gives prepare nothing to load, so it returns false and no menu is
    // offered.
    auto* pageless = f.generator->patchModels.add(new PatchModel(&f.pluginModel, f.generator));
    PatchDeveloperMenu menu(&f.pluginModel, f.generator, pageless);
    EXPECT_FALSE(menu.prepare());
}

TEST(PatchDeveloperMenu, aRunningBackgroundRenderIsStoppedBeforeThePageIsLoaded)
{
    ManualClock clock;
    DeveloperMenu f;
    // Six libraries, with every patch marked as showing, give the render started below work of its
    // own; the assertion confirms it is still running when the menu is prepared.
    for (int i = 0; i < 6; ++i)
        f.addLibrary();
    for (auto* patch : f.generator->patchModels)
        patch->setIsShowing(true);
    auto* patch = f.patchPlaying("0|1|2|3", 24);
    f.generator->generatePatchesOutput(true, true, false, {});
    clock.advance(300.0);
    f.generator->serviceBackgroundRendering();
    ASSERT_TRUE(f.generator->isGenerating.load());

    PatchDeveloperMenu menu(&f.pluginModel, f.generator, patch);
    ASSERT_TRUE(menu.prepare());
    // Preparing stops the render first, then loads the page's pattern into `workingPattern`.
    EXPECT_FALSE(f.generator->isGenerating.load());
    EXPECT_EQ(menu.workingPattern->getPatternString(), "0|1|2|3");
}
