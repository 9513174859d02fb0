// The shared widgets: arrows that step through a combo box without wrapping, the box of every view
// whose list opens on the click that asks for it, the scale chooser bound to its model, the
// caption with its triangle and the invisible overlay.

#include "RenderedWidgets.h"
#include "core/ScaleModel.h"
#include "support/MessagePump.h"
#include "ui/OverlayComponent.h"
#include "widgets/ComboBoxWithArrows.h"
#include "widgets/LabelComponent.h"
#include "widgets/OnScreenComboBox.h"
#include "widgets/ScaleChooserComponent.h"

#include "support/XTestInput.h"

#include <gtest/gtest.h>

using testing_support::near;
using testing_support::pumpMessagesUntil;
using testing_support::pumpPendingMessages;
using testing_support::render;

namespace
{
    // Three items with IDs 10, 20 and 30 in a 120-pixel widget; `changes` counts every `onChange`
    // call.
    struct ArrowBox
    {
        ArrowBox()
        {
            // The IDs are not consecutive, so a test can tell a selected ID apart from an item
            // index.
            for (auto [text, id] : {std::pair{"One", 10}, std::pair{"Two", 20}, std::pair{"Three", 30}})
                widget.comboBox->addItem(text, id);
            widget.comboBox->onChange = [this] { ++changes; };
            widget.setBounds(0, 0, 120, 20);
        }
        ComboBoxWithArrows widget;
        int changes = 0;
    };

    // Lists the combo box's root menu, with a separator written as "---" and every other entry as
    // text=ID.
    juce::StringArray menuLines(juce::ComboBox& box)
    {
        juce::StringArray lines;
        for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu()); it.next();)
            lines.add(it.getItem().isSeparator ? "---" : it.getItem().text + "=" + juce::String(it.getItem().itemID));
        return lines;
    }
}

TEST(ComboBoxWithArrows, arrowsStepThroughTheItemsWithoutWrapping)
{
    const struct
    {
        const char* name;
        int selectedId;
        const char* arrow;
        int expectedId;
        int expectedChanges;
    } cases[] = {
        {"left on the first item", 10, "arrowLeft", 10, 0}, {"right on the last item", 30, "arrowRight", 30, 0},
        {"right in the middle", 20, "arrowRight", 30, 1},   {"left in the middle", 20, "arrowLeft", 10, 1},
        {"right from the first", 10, "arrowRight", 20, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArrowBox box;
        box.widget.comboBox->setSelectedId(c.selectedId, juce::dontSendNotification);
        // Each case picks its button by its component name, and the next check confirms that the
        // name matches.
        auto& button = juce::String(c.arrow) == "arrowLeft" ? box.widget.arrowLeft : box.widget.arrowRight;
        EXPECT_EQ(button.getName(), c.arrow);
        button.triggerClick();
        // Anything the click posted is delivered before the selection is checked.
        pumpPendingMessages();
        EXPECT_EQ(box.widget.comboBox->getSelectedId(), c.expectedId);
        EXPECT_EQ(box.changes, c.expectedChanges) << "the owner hears a step as a user's choice";
    }
}

TEST(ComboBoxWithArrows, typedTextThatNamesAnItemIsTheStartingPoint)
{
    const struct
    {
        const char* typed;
        int delta;
        int expectedId;
    } cases[] = {{"Two  ", 1, 30}, {"Two\t", -1, 10}, {"One ", -1, 0},
                 {"Three ", 1, 0}, {"Nothing", 1, 0}, {"two ", 1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        ArrowBox box;
        box.widget.comboBox->setEditableText(true);
        box.widget.comboBox->setText(c.typed, juce::dontSendNotification);
        // Setting the text selects no item, so only the typed text can give a starting point.
        ASSERT_EQ(box.widget.comboBox->getSelectedItemIndex(), -1);
        box.widget.goUpOrDown(c.delta);
        pumpPendingMessages();
        EXPECT_EQ(box.widget.comboBox->getSelectedId(), c.expectedId);
    }
}

TEST(ComboBoxWithArrows, layoutAndIcons)
{
    ArrowBox box;
    // 120 pixels split into a 13-pixel arrow, a 2-pixel gap, a 90-pixel box, a 2-pixel gap and a
    // 13-pixel arrow.
    EXPECT_EQ(box.widget.comboBox->getBounds(), juce::Rectangle<int>(15, 0, 90, 20));
    EXPECT_EQ(box.widget.arrowLeft.getBounds(), juce::Rectangle<int>(0, 0, 13, 20));
    EXPECT_EQ(box.widget.arrowRight.getBounds(), juce::Rectangle<int>(107, 0, 13, 20));
    EXPECT_NE(box.widget.arrowLeft.getNormalImage(), nullptr);
    EXPECT_NE(box.widget.arrowRight.getNormalImage(), nullptr);

    // The left chevron's tip is at the left, the right one's at the right.
    for (auto* svg : {ComboBoxWithArrows::leftArrowSvg, ComboBoxWithArrows::rightArrowSvg})
    {
        // Each chevron is stretched over 64×128: the tip column is opaque on the middle row, the
        // opposite column is empty there but opaque at row 31 where an arm passes, and the top
        // centre stays empty.
        auto drawable = ComboBoxWithArrows::createDrawableFromSVG(svg);
        ASSERT_NE(drawable, nullptr);
        juce::Image image(juce::Image::ARGB, 64, 128, true);
        {
            juce::Graphics g(image);
            drawable->drawWithin(g, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
        }
        const bool isLeft = svg == ComboBoxWithArrows::leftArrowSvg;
        const int tipX = isLeft ? 14 : 49;
        const int armX = isLeft ? 49 : 14;
        EXPECT_GT(image.getPixelAt(tipX, 64).getAlpha(), 200);
        EXPECT_EQ(image.getPixelAt(armX, 64).getAlpha(), 0);
        EXPECT_GT(image.getPixelAt(armX, 31).getAlpha(), 200);
        EXPECT_EQ(image.getPixelAt(32, 10).getAlpha(), 0);
    }
    // Null and text that is not SVG both give no drawable.
    EXPECT_EQ(ComboBoxWithArrows::createDrawableFromSVG(nullptr), nullptr);
    EXPECT_EQ(ComboBoxWithArrows::createDrawableFromSVG("not svg"), nullptr);
}

TEST(OnScreenComboBox, aClickAfterAPressWhoseListFoundTheBoxHiddenOpensTheList)
{
    testing_support::XTestInput input;
    // The test drives real pointer input and is skipped, with the stated reason, where that input
    // is not available.
    if (const auto why = input.unavailable(); why.isNotEmpty())
        GTEST_SKIP() << why;

    // A window with one box; the box hides as its press is handled, before the opening the press
    // posted runs, as a row whose pattern a page-switch note made inactive does.
    juce::Component window;
    window.setSize(200, 60);
    OnScreenComboBox box;
    box.addItem("One", 1);
    box.addItem("Two", 2);
    box.setBounds(20, 20, 120, 20);
    window.addAndMakeVisible(box);
    ASSERT_TRUE(input.showAsFocusedWindow(window));

    // Hides the box on the first press only; `std::exchange` clears `armed`, so later presses do
    // nothing.
    struct HidesOnPress final : juce::MouseListener
    {
        explicit HidesOnPress(juce::Component& c) : hidden(c) {}
        void mouseDown(const juce::MouseEvent&) override
        {
            if (std::exchange(armed, false))
                hidden.setVisible(false);
        }
        juce::Component& hidden;
        bool armed = true;
    } hider(box);
    // The box's text takes the press and hands it to the box.
    box.addMouseListener(&hider, true);
    const auto centre = box.getLocalBounds().getCentre();
    ASSERT_TRUE(input.pressButton(box, centre));
    ASSERT_TRUE(input.releaseButton());
    pumpPendingMessages();
    box.removeMouseListener(&hider);
    // A press whose list would open over a hidden box must leave no modal component behind.
    EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0) << "a list opened over a hidden box";

    box.setVisible(true);
    ASSERT_TRUE(input.click(box, centre));
    // With the box visible again, an ordinary click must open the list, waited for by pumping
    // messages until a modal component appears or the pump gives up.
    EXPECT_TRUE(pumpMessagesUntil([] { return juce::Component::getNumCurrentlyModalComponents() > 0; }, 10000))
        << "the click after it opened no list";
    EXPECT_TRUE(box.isPopupActive());
    // Closing the list and waiting until no modal component is left keeps the menu from outliving
    // the window.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesUntil([] { return juce::Component::getNumCurrentlyModalComponents() == 0; });
    window.removeFromDesktop();
}

TEST(ScaleChooserComponent, menuGroupsTheOfferedScales)
{
    ScaleModel model;
    ScaleChooserComponent chooser(&model, 0);
    // IDs 4 and 6 are absent, so separators and IDs both show which scales are offered.
    EXPECT_EQ(menuLines(chooser.scaleBox).joinIntoString(", "),
              "Major=1, Minor=2, Chromatic=3, ---, Harmonic Minor=5, Major Pentatonic=7, Minor Pentatonic=8, "
              "Blues=9, ---, Ionian=10, Dorian=11, Phrygian=12, Lydian=13, Mixolydian=14, Aeolian=15, Locrian=16, "
              "Dorian Pentatonic=17, Mixolydian Pentatonic=18");
    EXPECT_EQ(chooser.rootNoteBox.getNumItems(), 12);
    EXPECT_EQ(chooser.rootNoteBox.getItemText(1), "C#");
}

TEST(ScaleChooserComponent, displayModesLayOutTheBoxes)
{
    ScaleModel model;
    ScaleChooserComponent both(&model, 0);
    both.setBounds(0, 0, 200, 24);
    // In display mode 0 the root box takes 60 pixels, a 5-pixel gap follows, and the scale box
    // takes the remaining 135 of 200.
    EXPECT_EQ(both.rootNoteBox.getBounds(), juce::Rectangle<int>(0, 0, 60, 24));
    EXPECT_EQ(both.scaleBox.getBounds(), juce::Rectangle<int>(65, 0, 135, 24));
    EXPECT_TRUE(both.scaleBox.isVisible());

    // Display mode 1 gives the whole width to the root box and hides the scale box with empty
    // bounds.
    ScaleChooserComponent rootOnly(&model, 1);
    rootOnly.setBounds(0, 0, 80, 24);
    EXPECT_EQ(rootOnly.rootNoteBox.getBounds(), juce::Rectangle<int>(0, 0, 80, 24));
    EXPECT_FALSE(rootOnly.scaleBox.isVisible());
    EXPECT_TRUE(rootOnly.scaleBox.getBounds().isEmpty());
}

TEST(ScaleChooserComponent, followsTheModelWithoutSendingBackAndSendsTheUsersChoice)
{
    ScaleModel model;
    model.init();
    ScaleChooserComponent chooser(&model, 0);
    // Each box's ID is its model value plus one: after `init`, root ID 1 and scale ID 3.
    EXPECT_EQ(chooser.rootNoteBox.getSelectedId(), 1);
    EXPECT_EQ(chooser.scaleBox.getSelectedId(), 3);

    // The same edits on a model without a chooser: the chooser must add no message of its own.
    ScaleModel alone;
    alone.init();
    // Equal message lists for the two models show that the chooser's own updates never send a
    // change back to its model.
    testing_support::MessageRecorder recorder(model), aloneRecorder(alone);
    for (auto* m : {&model, &alone})
    {
        m->setRootNote(7);
        m->setScaleNumber(10);
    }
    pumpPendingMessages();
    // Root 7 shows as "G" (ID 8) and scale number 10 as "Dorian" (ID 11), following the same
    // plus-one rule.
    EXPECT_EQ(chooser.rootNoteBox.getText(), "G");
    EXPECT_EQ(chooser.scaleBox.getText(), "Dorian");
    EXPECT_EQ(recorder.messages, aloneRecorder.messages);
    EXPECT_EQ(model.getRootNote(), 7);
    EXPECT_EQ(model.getScaleNumber(), 10);

    // Synchronous notification runs the boxes' handlers at once, so the model holds scale 0 and
    // root 2 (ID minus one) with no pumping.
    chooser.scaleBox.setSelectedId(1, juce::sendNotificationSync);
    chooser.rootNoteBox.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(model.getScaleNumber(), 0);
    EXPECT_EQ(model.getRootNote(), 2);
}

TEST(LabelComponent, captionWithTriangleIsFivePixelsNarrower)
{
    const juce::Colour box(LabelComponent::boxColour);
    for (bool triangle : {false, true})
    {
        SCOPED_TRACE(triangle);
        LabelComponent label("Tags", triangle);
        label.setBounds(0, 0, 60, 20);
        const auto image = render(label);
        // With the triangle the box is 5 pixels narrower; at (56, 10) the triangle's point, or the
        // box itself when there is no triangle, has the box colour.
        EXPECT_EQ(LabelComponent::boxBounds(60, 20, triangle).getWidth(), triangle ? 55 : 60);
        // Just right of the box's edge, in the middle: the triangle (or the box itself).
        EXPECT_TRUE(near(image.getPixelAt(56, 10), box, 6)) << image.getPixelAt(56, 10).toDisplayString(true);
        // Above the triangle there is nothing when it is drawn.
        EXPECT_EQ(image.getPixelAt(57, 3).getAlpha() == 0, triangle);
        // Some grey text pixels.
        EXPECT_GT(testing_support::countPixels(image, {10, 3, 40, 14},
                                               [](juce::Colour c) { return c.getBrightness() > 0.4f; }),
                  5);
    }
    // A width of 3 minus the 5-pixel triangle gives a box width of 0, not a negative width.
    EXPECT_EQ(LabelComponent::boxBounds(3, 10, true).getWidth(), 0);
}

TEST(OverlayComponent, invisibleClickAreaWithPointingHand)
{
    // 0.5 gives 127 rather than 128, while values below 0 give 0 and values above 1 give 255.
    const std::pair<float, int> alphas[] = {{0.0f, 0}, {-1.0f, 0}, {0.5f, 127}, {1.0f, 255}, {3.0f, 255}};
    for (const auto& [opacity, alpha] : alphas)
        EXPECT_EQ(OverlayComponent::fillAlpha(opacity), alpha) << opacity;

    OverlayComponent overlay(0.0f);
    overlay.setBounds(0, 0, 30, 20);
    EXPECT_EQ(overlay.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
    const auto image = render(overlay);
    // At zero opacity the overlay paints no pixel, yet it keeps the pointing-hand cursor.
    EXPECT_EQ(testing_support::countPixels(image, image.getBounds(), [](juce::Colour c) { return c.getAlpha() > 0; }),
              0);

    int clicks = 0;
    overlay.onClick = [&clicks] { ++clicks; };
    // A click reaches `onClick` exactly once after pending messages are delivered.
    overlay.triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(clicks, 1);
}
