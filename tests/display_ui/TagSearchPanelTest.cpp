// The tag search panel: clusters and labels, their rows at the width the side panel shows them, the
// found text, the label states, "Reset", and a search that is sent only with Return or "Search".

#include "ui/TagSearchPanel.h"
#include "PatchListFixture.h"
#include "RenderedWidgets.h"
#include "support/XTestInput.h"
#include "ui/ModificatorComponentsHolder.h"

#include <gtest/gtest.h>

using testing_support::near;
using testing_support::PatchListFixture;
using testing_support::render;

namespace
{
    // Three patches and three clusters, shared by most tests here. The first patch carries "bass"
    // and "Calm", the second "arp" and the third "drone". Selecting "bass" therefore leaves one
    // patch of three, and only "Calm" stays available next to it.
    struct TagSearch : PatchListFixture
    {
        TagSearch()
        {
            addPatches({{"bass", "Calm"}, {"arp"}, {"drone"}});
            // The clusters are given unsorted and in mixed case ("zeta", "Alpha", "beta"). This
            // lets the ordering test tell a case-insensitive sort from a plain one.
            prepareTags("zeta : drone; Alpha : bass, Calm; beta : arp;");
        }

        // Lists the tag of each label in the order of panel.labels, so a test can compare the
        // order of the labels as well as the set of tags.
        static juce::StringArray labelTags(const TagSearchPanel& panel)
        {
            juce::StringArray tags;
            for (auto* label : panel.labels)
                tags.add(label->tag);
            return tags;
        }

        // Checks count before indexing, so a tag with no label gives nullptr.
        static TagLabel* labelFor(TagSearchPanel& panel, const juce::String& tag)
        {
            return panel.tagLabels.count(tag) != 0 ? panel.tagLabels[tag] : nullptr;
        }
    };
}

// "beta" sorts between "Alpha" and "zeta" only when case is ignored. Inside Alpha, "bass" comes
// before "Calm" for the same reason, since a plain character order would put the capital "C"
// first.
TEST(TagSearchPanel, clustersAreInAlphabeticalOrderIgnoringCaseWithTheirTagsSorted)
{
    TagSearch f;
    TagSearchPanel panel(&f.pluginModel);
    // The width has to be set before getHeightCalculated is read, or the rows are not laid out at
    // the 334 pixels the side panel uses.
    panel.setWidthForCalculation(334);
    panel.setSize(334, panel.getHeightCalculated());

    EXPECT_EQ(panel.clusterNames, juce::StringArray({"Alpha", "beta", "zeta"}));
    // Labels are listed cluster by cluster: Alpha's two, then beta's "arp", then zeta's "drone".
    EXPECT_EQ(TagSearch::labelTags(panel), juce::StringArray({"bass", "Calm", "arp", "drone"}));
    int lastY = -1;
    for (const auto& cluster : panel.clusterNames)
    {
        auto* caption = panel.clusterCaptions[cluster];
        EXPECT_EQ(caption->getName(), "title" + cluster);
        EXPECT_EQ(caption->getText(), cluster + ":");
        // Each caption must lie strictly below the one before it, starting from -1 so the first
        // caption at any y of 0 or more passes.
        EXPECT_GT(caption->getY(), lastY);
        lastY = caption->getY();
    }
    // Alpha's caption at 6 + 24, its labels 45 below the cluster's start, side by side.
    EXPECT_EQ(panel.clusterCaptions["Alpha"]->getBounds(), juce::Rectangle<int>(0, 30, 334, 16));
    // Alpha starts at 6, so its caption runs from 6 + 24 = 30 to 46, and its first label row is at
    // 6 + 45 = 51, with a left margin of 5.
    EXPECT_EQ(TagSearch::labelFor(panel, "bass")->getBounds(),
              juce::Rectangle<int>(5, 51, TagSearchPanel::labelWidthFor("bass"), 16));
    // The second label follows the first after a 5-pixel gap: x = 5 + width("bass") + 5.
    EXPECT_EQ(TagSearch::labelFor(panel, "Calm")->getX(), 5 + TagSearchPanel::labelWidthFor("bass") + 5);
    // The height is a 6-pixel top, 45 for each of the three one-row clusters and 24 at the end: 6
    // + 135 + 24 = 165.
    EXPECT_EQ(panel.getHeightCalculated(), 6 + 3 * 45 + 24);
}

TEST(TagSearchPanel, aLabelTooWideForTheRowStartsANewRowAlsoAsTheFirstOfItsCluster)
{
    TagSearch f;
    TagSearchPanel panel(&f.pluginModel);
    // A row needs 5 + width + 5 = width + 10 pixels, so a width of width + 9 misses by one pixel.
    const int narrow = TagSearchPanel::labelWidthFor("bass") + 9; // 5 + width + 5 does not fit
    panel.positionTagElementsAndSetCalculatedHeight(false, narrow);
    // Even as the first label of its cluster, "bass" drops to a new row at 6 + 45 + 21 = 72
    // instead of 51. "Calm" goes one more row of 21 down, to 93.
    EXPECT_EQ(TagSearch::labelFor(panel, "bass")->getY(), 6 + 45 + 21);
    EXPECT_EQ(TagSearch::labelFor(panel, "Calm")->getY(), 6 + 45 + 42);

    const auto before = TagSearch::labelFor(panel, "arp")->getBounds();
    // Passing true only calculates. The labels keep their narrow-width bounds, while the height is
    // worked out again for a width of 1000.
    panel.positionTagElementsAndSetCalculatedHeight(true, 1000);
    EXPECT_EQ(TagSearch::labelFor(panel, "arp")->getBounds(), before); // calculating moves nothing
    EXPECT_EQ(panel.getHeightCalculated(), 6 + 3 * 45 + 24);
}

TEST(TagSearchPanel, inTheSidePanelEveryLabelIsWhollyShownAndNoTwoOverlap)
{
    // Tags as the patch library carries them: the shipped clusters (read from the settings before
    // the fixture replaces them) plus a tag of no cluster, rows of long tags, and one tag wider
    // than a whole row.
    const struct
    {
        // Shown by SCOPED_TRACE so a failure names its case.
        const char* name;
        // An empty text means the fixture's own cluster setting is used.
        juce::String clusters;
        // Tags put on the patch that belong to no cluster.
        juce::StringArray extraTags;
    } cases[] = {
        {"shipped clusters", {}, {"busy"}},
        // Rows that a layout for a wider panel would fill past the shown width.
        {"long tags",
         "Long : atmosphericSwells, brokenChordFigures, cascades, doubleTimeFeel, echoingPlucks, fingerpickedRiffs, "
         "glassyBells, halfTimeGroove, heldPedalTones;",
         {}},
        {"a tag wider than a row",
         "Wide : short, anUnusuallyLongTagNameThatNoRowOfTheSidePanelCanHoldInOnePiece, after;",
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, so the shipped cluster setting is read before prepareTags
        // overwrites it.
        PatchListFixture f;
        const auto clusters =
            c.clusters.isNotEmpty() ? c.clusters : f.pluginModel.stringSettings[GeneratorModel::tagClustersVariable];
        juce::StringArray tags(c.extraTags);
        // Each ";" entry gives the text after its first ":", split at ",". The tags are then
        // trimmed and emptied tokens removed, so spaces around names and an empty last entry add
        // nothing.
        for (const auto& entry : juce::StringArray::fromTokens(clusters, ";", ""))
            tags.addTokens(entry.fromFirstOccurrenceOf(":", false, false), ",", "");
        tags.trim();
        tags.removeEmptyStrings();
        // At least three tags, so the overlap check below has pairs to compare.
        ASSERT_GE(tags.size(), 3);
        // A single patch carries every tag, so every label is available.
        f.addPatches({tags});
        f.prepareTags(clusters);

        ModificatorComponentsHolder holder(&f.pluginModel);
        holder.setSize(350, 483); // as the patch list shows it
        auto* frame = holder.panels[0];
        auto* panel = dynamic_cast<TagSearchPanel*>(frame->content.get());
        ASSERT_NE(panel, nullptr);
        // The expected count includes the extra tags, so a tag of no cluster still gets a label.
        ASSERT_EQ(panel->labels.size(), tags.size());
        // The panel sits at x 8 and y 30 inside the 350-wide holder, which leaves 334 = 350 - 16
        // for the rows.
        EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(8, 30, 334, panel->getHeightCalculated()));
        // The frame is the panel's height plus 38, so growing rows grow the frame too.
        EXPECT_EQ(frame->getHeight(), panel->getHeight() + 38); // the frame follows the rows

        juce::Array<juce::Component*> placed;
        for (auto* caption : panel->captions)
            placed.add(caption);
        for (auto* label : panel->labels)
        {
            SCOPED_TRACE(label->tag);
            // Every label must lie wholly inside the panel's own bounds and must have some width.
            EXPECT_TRUE(panel->getLocalBounds().contains(label->getBounds())) << label->getBounds().toString();
            EXPECT_GT(label->getWidth(), 0);
            placed.add(label);
        }
        // Every pair is checked, captions against labels as well as labels against each other.
        for (int i = 0; i < placed.size(); ++i)
            for (int j = i + 1; j < placed.size(); ++j)
                EXPECT_FALSE(placed[i]->getBounds().intersects(placed[j]->getBounds()))
                    << placed[i]->getName() << placed[i]->getBounds().toString() << " / " << placed[j]->getName()
                    << placed[j]->getBounds().toString();

        // Only a label that no row can hold is shortened; it keeps a row of its own.
        for (auto* label : panel->labels)
        {
            // A row holds 334 - 10 = 324 pixels of label. A label wider than that is cut to 324
            // and starts at x 5, and no other label shares its y.
            const bool fitsARow = TagSearchPanel::labelWidthFor(label->tag) <= 334 - 10;
            EXPECT_EQ(label->getWidth(), fitsARow ? TagSearchPanel::labelWidthFor(label->tag) : 334 - 10) << label->tag;
            if (fitsARow)
                continue;
            EXPECT_EQ(label->getX(), 5) << label->tag;
            for (auto* other : panel->labels)
                EXPECT_TRUE(other == label || other->getY() != label->getY()) << other->tag;
        }
    }
}

TEST(TagSearchPanel, foundTextLabelStatesAndResetFollowTheFilter)
{
    TagSearch f;
    TagSearchPanel panel(&f.pluginModel);
    EXPECT_EQ(panel.foundText.getText(), "");
    // Before any filter, the reset button has no colour of its own.
    EXPECT_FALSE(panel.resetButton.isColourSpecified(juce::TextButton::buttonColourId));

    TagSearch::labelFor(panel, "bass")->clicked();
    // The click only changes the model; the panel shows the result once setDisplayFromModel is
    // called with the tag message.
    panel.setDisplayFromModel(GeneratorModel::selectTagMessage);
    EXPECT_EQ(f.generator->selectedTags, juce::StringArray({"bass"}));
    // Only the first of the three patches carries "bass".
    EXPECT_EQ(panel.foundText.getText(), "Found: 1 of 3");
    // While a filter is active, the reset button gets this colour.
    EXPECT_EQ(panel.resetButton.findColour(juce::TextButton::buttonColourId), juce::Colour(0xff586c8c));

    const struct
    {
        const char* tag;
        bool selected, available;
    } states[] = {{"bass", true, true}, {"Calm", false, true}, {"arp", false, false}, {"drone", false, false}};
    for (const auto& s : states)
    {
        SCOPED_TRACE(s.tag);
        auto* label = TagSearch::labelFor(panel, s.tag);
        EXPECT_EQ(label->selected, s.selected);
        EXPECT_EQ(label->available, s.available);
        // Only an available label shows the pointing-hand cursor.
        EXPECT_EQ(label->getMouseCursor() == juce::MouseCursor(juce::MouseCursor::PointingHandCursor), s.available);
    }

    // A greyed label does nothing; an available one selects, a selected one deselects.
    TagSearch::labelFor(panel, "arp")->clicked();
    EXPECT_EQ(f.generator->selectedTags, juce::StringArray({"bass"}));
    TagSearch::labelFor(panel, "Calm")->clicked();
    EXPECT_EQ(f.generator->selectedTags, juce::StringArray({"bass", "Calm"}));
    TagSearch::labelFor(panel, "bass")->clicked();
    EXPECT_EQ(f.generator->selectedTags, juce::StringArray({"Calm"}));

    // The search text is set as well, so the check below shows that Reset clears both the text and
    // the selected tags.
    f.generator->setSearchString("p");
    panel.resetButton.onClick();
    // An empty message still refreshes the found text and the reset colour.
    panel.setDisplayFromModel({});
    EXPECT_TRUE(f.generator->selectedTags.isEmpty());
    EXPECT_EQ(f.generator->searchString, "");
    EXPECT_EQ(panel.foundText.getText(), "");
    EXPECT_FALSE(panel.resetButton.isColourSpecified(juce::TextButton::buttonColourId));
}

TEST(TagSearchPanel, labelsArePaintedSelectedAvailableOrGreyed)
{
    TagSearch f;
    // The tag is selected before the panel is built, so the labels are created already in the
    // selected state.
    f.generator->selectTag("bass", true);
    TagSearchPanel panel(&f.pluginModel);
    const auto panelTag = f.pluginModel.getColourVariable("cModificatorPanelTag");

    auto* bass = TagSearch::labelFor(panel, "bass");
    auto* calm = TagSearch::labelFor(panel, "Calm");
    auto* arp = TagSearch::labelFor(panel, "arp");
    // The labels get a real size, because they are only drawn once they have one.
    for (auto* label : {bass, calm, arp})
        label->setSize(60, 16);
    // Pixel (58, 1) is near the top right corner of the 60 × 16 label. A selected label is filled
    // there with its tag colour.
    EXPECT_TRUE(near(render(*bass).getPixelAt(58, 1), bass->tagColour));
    const auto available = render(*calm);
    // An available label shows the panel-tag colour at that corner and its tag colour at the left
    // edge.
    EXPECT_TRUE(near(available.getPixelAt(58, 1), panelTag));
    EXPECT_TRUE(near(available.getPixelAt(1, 8), calm->tagColour));
    const auto greyed = render(*arp).getPixelAt(58, 1);
    // A greyed label is drawn with an alpha near 0x4c, give or take 2.
    EXPECT_NEAR(greyed.getAlpha(), 0x4c, 2);
}

// Typed into the side panel's search field on the screen, key by key through the X server: the
// text filters nothing until Return (or "Search") sends it.
TEST(TagSearchPanel, typingFiltersNothingUntilReturnOrSearch)
{
    testing_support::XTestInput input;
    // An empty string means X test input can be used; otherwise the assertion shows the returned
    // text.
    ASSERT_EQ(input.unavailable(), "");
    TagSearch f;
    ModificatorComponentsHolder sidePanel(&f.pluginModel);
    ASSERT_GE(sidePanel.panels.size(), 1);
    auto* found = dynamic_cast<TagSearchPanel*>(sidePanel.panels[0]->content.get());
    ASSERT_NE(found, nullptr);
    auto& panel = *found;
    sidePanel.setBounds(20, 20, 350, 483);
    // The holder goes on the desktop, so key and click events reach it through a real window.
    sidePanel.addToDesktop(0);
    sidePanel.setVisible(true);
    // Events sent before the field is showing would be lost.
    ASSERT_TRUE(testing_support::pumpMessagesUntil([&] { return panel.searchField.isShowing(); }));
    ASSERT_TRUE(input.focusWindowOf(sidePanel));

    ASSERT_TRUE(input.click(panel.searchField, panel.searchField.getLocalBounds().getCentre()));
    ASSERT_TRUE(panel.searchField.hasKeyboardFocus(false)) << "the click gave the field the keys";
    ASSERT_TRUE(input.type("arp"));
    EXPECT_EQ(panel.searchField.getText(), "arp");
    // Pending messages run first, so a search posted by typing would already have reached the
    // model here.
    testing_support::pumpPendingMessages();
    EXPECT_EQ(f.generator->searchString, "");
    // All three patches are still available, so nothing was filtered.
    EXPECT_EQ(f.generator->getAvailablePatchModels().size(), 3);

    const auto enter = input.press(panel.searchField, "Return");
    ASSERT_TRUE(enter.handled);
    // handled and passedOn tell whether the field used the key or let it go on to its parents.
    EXPECT_FALSE(enter.passedOn) << "the field takes Return";
    // The field reports Return from the message loop.
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return f.generator->searchString == "arp"; }))
        << f.generator->searchString;

    panel.searchField.setText("drone");
    // setText alone sends nothing to the model.
    EXPECT_EQ(f.generator->searchString, "arp");
    panel.searchButton.onClick();
    EXPECT_EQ(f.generator->searchString, "drone");

    // A refresh shows the model's text, not what was typed since.
    panel.searchField.setText("typed");
    // A refresh writes the model's search string back into the field, replacing unsent text.
    panel.setDisplayFromModel({});
    EXPECT_EQ(panel.searchField.getText(), "drone");
    // The window comes off the desktop before sidePanel and the fixture are destroyed.
    sidePanel.removeFromDesktop();
}

TEST(TagSearchPanel, aTagInTwoClustersHasALabelInEachAndBothFollowTheModel)
{
    PatchListFixture f;
    // "shared" and "x" are on one patch and "y" on the other, so selecting "shared" leaves only
    // the first patch.
    f.addPatches({{"shared", "x"}, {"y"}});
    f.prepareTags("One : shared, x; Two : shared, y;");
    TagSearchPanel panel(&f.pluginModel);
    ASSERT_EQ(panel.labels.size(), 4);
    EXPECT_EQ(panel.clusterLabels["One"].size(), 2);
    EXPECT_EQ(panel.clusterLabels["Two"].size(), 2);
    EXPECT_EQ(panel.clusterLabels["One"][0]->tag, "shared");
    EXPECT_EQ(panel.clusterLabels["Two"][0]->tag, "shared");
    // Each cluster gets its own label object for the shared tag.
    EXPECT_NE(panel.clusterLabels["One"][0], panel.clusterLabels["Two"][0]);

    f.generator->selectTag("shared", true);
    panel.setDisplayFromModel(GeneratorModel::selectTagMessage);
    EXPECT_TRUE(panel.clusterLabels["One"][0]->selected);
    // Both labels of the shared tag follow the model's selection.
    EXPECT_TRUE(panel.clusterLabels["Two"][0]->selected);
    EXPECT_FALSE(panel.clusterLabels["Two"][1]->available); // "y" is not on the selected patch
}
