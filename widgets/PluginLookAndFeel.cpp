/*
 * Draws the plug-in's controls on top of the framework's version-4 look. The constructor fills the
 * colour table from one fixed palette, and the drawing overrides read those colours back through
 * each component's findColour, so a colour set on a single component overrides the palette. Sizes,
 * corners, text areas and layouts come from LookAndFeelGeometry, while the drawing and framework
 * calls stay here. The folder icon is built on first request and kept for the lifetime of the
 * look. Tooltip measuring and tooltip drawing share one layout helper, so the measured size
 * matches the drawn text.
 */
#include "widgets/PluginLookAndFeel.h"

#include "app/GraphicTools.h"
#include "widgets/LookAndFeelGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** Lines a button's text is fitted into. */
    constexpr int buttonTextLines = 2;

    /** An open folder, drawn for the file browser's folder rows. */
    constexpr const char* folderIconSvg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 576 512">)"
        R"(<path fill="#c9c9c9" d="M48 64h144l48 48h208c18 0 32 14 32 32v48H136c-21 0-39 13-45 33L48 356V64z"/>)"
        R"(<path fill="#9fb3b6" d="M136 224h408c22 0 37 21 30 42l-58 176c-4 13-17 22-30 22H32c-22 0-37-21-30-42)"
        R"(l104-176c6-13 17-22 30-22z"/></svg>)";

    /** The framework's answer already includes the parents. */
    bool isEnabledWithParents(const juce::Component& c)
    {
        return c.isEnabled();
    }

    // True when the button is joined to a neighbour on either side; the button text scale depends
    // on this.
    bool connectedLeftOrRight(const juce::Button& button)
    {
        return button.isConnectedOnLeft() || button.isConnectedOnRight();
    }

    // Clamps width and height at zero, so an inset larger than the component (0 px wide minus 1
    // gives -1) yields an empty rectangle instead of a negative one.
    juce::Rectangle<float> nonNegative(float x, float y, float w, float h)
    {
        return {x, y, std::max(w, 0.0f), std::max(h, 0.0f)};
    }

    /** Whether `text`, fitted into `area` as a button's text is, loses characters (the framework
        squeezes a text only so far, then cuts it and puts in dots). */
    bool isCutWhenFitted(const juce::String& text, const juce::Font& font, juce::Rectangle<int> area)
    {
        // Lays the text out the same way drawButtonText draws it (centred, at most buttonTextLines
        // lines), then rebuilds the shown characters glyph by glyph.
        juce::GlyphArrangement fitted;
        fitted.addFittedText(font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                             (float) area.getHeight(), juce::Justification::centred, buttonTextLines);
        juce::String shown;
        for (int i = 0; i < fitted.getNumGlyphs(); ++i)
            shown << juce::String::charToString(fitted.getGlyph(i).getCharacter());
        // Spaces are dropped on both sides because line breaking can consume them; any other
        // difference, such as inserted dots or a dropped character, counts as a cut.
        return shown.removeCharacters(" ") != text.removeCharacters(" ");
    }
}

PluginLookAndFeel::PluginLookAndFeel(Theme theme)
{
    // Only a themed look sets up the theme manager; a look built with Theme::none never touches it
    // here.
    if (theme == Theme::saved)
        themeManager.setUp();

    using namespace juce;
    // Each pair maps a framework colour id to an ARGB value. Several ids share one named constant,
    // so changing a constant recolours every control that uses it; the tooltip outline is the only
    // literal entry.
    const std::pair<int, uint32> palette[] = {
        {ResizableWindow::backgroundColourId, windowBackground},
        {AlertWindow::backgroundColourId, windowBackground},
        {TooltipWindow::backgroundColourId, windowBackground},
        {BubbleComponent::backgroundColourId, windowBackground},
        {PropertyComponent::backgroundColourId, windowBackground},
        {ProgressBar::backgroundColourId, darkField},
        {ProgressBar::foregroundColourId, accent},
        {Slider::thumbColourId, accent},
        {Slider::backgroundColourId, controlFace},
        {Slider::trackColourId, accent},
        {Slider::textBoxBackgroundColourId, controlFace},
        {ScrollBar::thumbColourId, accent},
        {PopupMenu::backgroundColourId, windowBackground},
        {PopupMenu::highlightedBackgroundColourId, controlFace},
        {TextButton::buttonColourId, controlFace},
        {TextButton::buttonOnColourId, accent},
        {ComboBox::backgroundColourId, controlFace},
        {ListBox::backgroundColourId, darkField},
        {TextEditor::backgroundColourId, darkField},
        {FileBrowserComponent::currentPathBoxBackgroundColourId, darkField},
        {FileBrowserComponent::filenameBoxBackgroundColourId, darkField},
        {ComboBox::outlineColourId, outline},
        {Slider::textBoxOutlineColourId, outline},
        {ListBox::outlineColourId, outline},
        {TextEditor::outlineColourId, outline},
        {TextEditor::focusedOutlineColourId, outline},
        {Slider::rotarySliderOutlineColourId, outline},
        {TooltipWindow::outlineColourId, 0xffffffff},
    };
    for (const auto& [id, argb] : palette)
        setColour(id, Colour(argb));
}

PluginLookAndFeel::~PluginLookAndFeel() = default;

void PluginLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width,
                                      int height, bool isVertical, int thumbStart, int thumbSize, bool isMouseOver,
                                      bool)
{
    // Fills the whole track first, then the thumb as a plain rectangle across the full cross size
    // of the bar. Negative sizes are clamped so a tiny scroll bar draws nothing rather than a
    // flipped rectangle. The mouse-down flag is ignored; only hovering brightens the thumb.
    g.fillAll(scrollbar.findColour(juce::ScrollBar::backgroundColourId));

    const auto thumb = isVertical ? juce::Rectangle<int>(x, thumbStart, std::max(width, 0), std::max(thumbSize, 0))
                                  : juce::Rectangle<int>(thumbStart, y, std::max(thumbSize, 0), std::max(height, 0));
    auto colour = scrollbar.findColour(juce::ScrollBar::thumbColourId);
    if (isMouseOver)
        colour = LookAndFeelGeometry::brightenedThumb(colour);
    g.setColour(colour);
    g.fillRect(thumb);
}

void PluginLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    const bool enabled = isEnabledWithParents(button);
    // A disabled button ignores the colour it is given and uses disabledButtonFace, later at half
    // alpha.
    auto colour = enabled ? backgroundColour : juce::Colour(disabledButtonFace);
    // hasKeyboardFocus(true) also counts a focused child; focus raises saturation by 30 %,
    // otherwise it is lowered to 90 %.
    colour = colour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                 .withMultipliedAlpha(enabled ? 1.0f : 0.5f);
    // Pressing contrasts more strongly (0.2) than hovering (0.05); when both flags are set, the
    // pressed value is used.
    if (highlighted || down)
        colour = colour.contrasting(down ? 0.2f : 0.05f);

    // The face is inset by half a pixel on every side, so the outline stroke is centred on whole
    // pixel rows.
    const auto face = nonNegative(0.5f, 0.5f, (float) button.getWidth() - 1.0f, (float) button.getHeight() - 1.0f);
    // Buttons take their frame colour from the combo box outline id, so buttons and combo boxes
    // share one frame colour.
    const auto outlineColour = button.findColour(juce::ComboBox::outlineColourId);
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();

    // The corner flags are topLeft, topRight, bottomLeft, bottomRight, so only the free sides are
    // rounded: a button joined on the left gets square left corners.
    if (left || right)
    {
        juce::Path path;
        path.addRoundedRectangle(face.getX(), face.getY(), face.getWidth(), face.getHeight(),
                                 LookAndFeelGeometry::cornerRadius, LookAndFeelGeometry::cornerRadius, !left, !right,
                                 !left, !right);
        g.setColour(colour);
        g.fillPath(path);
        g.setColour(outlineColour);
        g.strokePath(path, juce::PathStrokeType(0.98f));
    }
    else
    {
        g.setColour(colour);
        g.fillRoundedRectangle(face, LookAndFeelGeometry::cornerRadius);
        g.setColour(outlineColour);
        g.drawRoundedRectangle(face, LookAndFeelGeometry::cornerRadius, 1.4f);
    }
}

void PluginLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const float scale = LookAndFeelGeometry::buttonTextScale(button.getHeight(), connectedLeftOrRight(button));
    // Any scale other than 1 switches to black text that ignores the text colour ids and the
    // enabled state; toggled text is opaque, untoggled text is 90 % alpha.
    const bool largeDarkText = scale != 1.0f;
    // The font height is the button height times the scale, truncated to whole pixels.
    auto font = getTextButtonFont(button, (int) ((float) button.getHeight() * scale));
    g.setFont(font);

    juce::Colour colour;
    if (largeDarkText)
        colour = button.getToggleState() ? juce::Colours::black : juce::Colours::black.withAlpha(0.9f);
    else
        colour = button
                     .findColour(button.getToggleState() ? juce::TextButton::textColourOnId
                                                         : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha(isEnabledWithParents(button) ? 1.0f : 0.5f);
    g.setColour(colour);

    const auto text = button.getButtonText();
    auto area =
        LookAndFeelGeometry::buttonTextArea(button.getWidth(), button.getHeight(), font.getHeight(),
                                            button.isConnectedOnLeft(), button.isConnectedOnRight(), largeDarkText);
    // If the text would lose characters in the normal area, the wider outline area is used
    // instead; that second area is not checked again.
    if (area.getWidth() > 0 && isCutWhenFitted(text, font, area))
        area = LookAndFeelGeometry::outlineTextArea(button.getWidth(), area);
    // A zero or negative width, as on a very narrow button, draws no text at all.
    if (area.getWidth() > 0)
        g.drawFittedText(text, area, juce::Justification::centred, buttonTextLines);
}

const juce::Drawable* PluginLookAndFeel::getDefaultFolderImage()
{
    // Created once and then reused; if creation yields null, it is tried again on the next call,
    // and null is returned meanwhile.
    if (folderImage == nullptr)
        folderImage = GraphicTools::createDrawableFromSVG(folderIconSvg);
    return folderImage.get();
}

void PluginLookAndFeel::layoutFileBrowserComponent(juce::FileBrowserComponent& browser,
                                                   juce::DirectoryContentsDisplayComponent* fileListComponent,
                                                   juce::FilePreviewComponent* previewComp,
                                                   juce::ComboBox* currentPathBox, juce::TextEditor* filenameBox,
                                                   juce::Button* goUpButton)
{
    // One geometry call produces every rectangle; it is told whether a preview exists so the
    // layout can give the preview its own area. Each part is placed only when the browser passes
    // it.
    const auto layout =
        LookAndFeelGeometry::fileBrowserLayout(browser.getWidth(), browser.getHeight(), previewComp != nullptr);
    if (currentPathBox != nullptr)
        currentPathBox->setBounds(layout.pathBox);
    if (goUpButton != nullptr)
        goUpButton->setBounds(layout.goUpButton);
    if (filenameBox != nullptr)
        filenameBox->setBounds(layout.filenameBox);
    if (previewComp != nullptr)
        previewComp->setBounds(layout.preview);
    // The display interface is not itself a Component, so it is cross-cast; an implementation that
    // is not a Component is left unplaced.
    if (auto* listAsComponent = dynamic_cast<juce::Component*>(fileListComponent))
        listAsComponent->setBounds(layout.fileList);
}

void PluginLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                          bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                          const juce::String& text, const juce::String& shortcutKeyText,
                                          const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (!isSeparator)
    {
        // Ordinary items are drawn entirely by the version-4 look; only separators are drawn here.
        LookAndFeel_V4::drawPopupMenuItem(g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                          shortcutKeyText, icon, textColour);
        return;
    }
    // A separator is a single 1 px line, 12 px in from each side, at the vertical middle; for
    // example, a 9 px item removes 4 rows, so the line lands on row 4 of rows 0 to 8.
    constexpr int sideInset = 12;
    auto r = area.reduced(sideInset, 0);
    r.removeFromTop(juce::roundToInt((float) r.getHeight() * 0.5f - 0.5f));
    g.setColour(juce::Colour(popupSeparator));
    g.fillRect(r.removeFromTop(1));
}

void PluginLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                                  int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    auto font = getPopupMenuFont();
    // The font height is first adapted to the standard item height; that adapted height and the
    // text width measured in the adapted font then determine the size.
    font.setHeight(LookAndFeelGeometry::popupMenuItemFontHeight(standardMenuItemHeight, font.getHeight()));
    const auto size = LookAndFeelGeometry::idealPopupMenuItemSize(isSeparator, standardMenuItemHeight, font.getHeight(),
                                                                  font.getStringWidthFloat(text));
    idealWidth = size.x;
    idealHeight = size.y;
}

void PluginLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                     juce::ComboBox& box)
{
    // Boxes inside a ChoicePropertyComponent get square corners so they line up with the rows of
    // the property panel.
    const bool inPropertyPanel = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr;
    const float corner = inPropertyPanel ? 0.0f : LookAndFeelGeometry::cornerRadius;

    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, (float) width, (float) height, corner);
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    // The 0.7 px inset is half the 1.4 px stroke, so the frame stays inside the box bounds.
    g.drawRoundedRectangle(nonNegative(0.7f, 0.7f, (float) width - 1.4f, (float) height - 1.4f), corner, 1.4f);

    // Boxes too narrow for the arrow, as judged by the geometry, draw only the face and the frame.
    if (!LookAndFeelGeometry::comboBoxShowsArrow(width))
        return;
    // Integer division puts the middle on a whole pixel: a height of 25 gives 12.
    const float middle = (float) (height / 2);
    juce::Path arrow;
    // The chevron is 10 px wide and 5 px tall, with its tip 14 px from the right edge.
    arrow.startNewSubPath((float) width - 19.0f, middle - 2.0f);
    arrow.lineTo((float) width - 14.0f, middle + 3.0f);
    arrow.lineTo((float) width - 9.0f, middle - 2.0f);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId).withAlpha(box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath(arrow, juce::PathStrokeType(2.0f));
}

juce::Font PluginLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // The height depends on both dimensions of the box; positionComboBoxText applies the same font
    // to the label.
    return juce::Font(LookAndFeelGeometry::comboBoxFontHeight(box.getWidth(), box.getHeight()), juce::Font::plain);
}

void PluginLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(LookAndFeelGeometry::comboBoxLabelBounds(box.getWidth(), box.getHeight()));
    label.setFont(getComboBoxFont(box));
}

juce::PopupMenu::Options PluginLookAndFeel::getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label)
{
    // The menu is anchored to the box, scrolls to the selected item, is at least as wide as the
    // box and keeps to a single column. Item height uses the label's current height, which
    // positionComboBoxText sets.
    return juce::PopupMenu::Options()
        .withTargetComponent(&box)
        .withItemThatMustBeVisible(box.getSelectedId())
        .withMinimumWidth(box.getWidth())
        .withMaximumNumColumns(1)
        .withStandardItemHeight(LookAndFeelGeometry::comboBoxPopupItemHeight(box.getWidth(), label.getHeight()));
}

void PluginLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    // The framework's own label drawing; listed here because the look of labels is part of the
    // palette's contract.
    LookAndFeel_V4::drawLabel(g, label);
}

void PluginLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    // Only bar sliders are drawn here; every other style uses the version-4 drawing.
    if (!slider.isBar())
    {
        LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const bool horizontal = slider.isHorizontal();
    const auto fx = (float) x;
    const auto fy = (float) y;
    const auto fw = (float) width;
    const auto fh = (float) height;

    g.setColour(slider.findColour(juce::Slider::textBoxBackgroundColourId));
    // The background is filled from the component's origin, not from x and y.
    g.fillRect(juce::Rectangle<float>(0.5f, 0.5f, fw + 1.0f, fh + 1.0f));

    const auto track = slider.findColour(juce::Slider::trackColourId);
    // A range symmetric around zero fills from the middle towards the value; any other range fills
    // from the minimum end, which is the left edge when horizontal and the bottom when vertical.
    const bool fromMiddle = LookAndFeelGeometry::isSymmetricRange(slider.getMinimum(), slider.getMaximum());
    g.setColour(track);
    if (horizontal)
    {
        // For example, x 0, width 100 and a value drawn at 30 on a symmetric range give start 50
        // and a fill from 30 that is 20 px wide.
        const float start = fromMiddle ? fx + fw / 2.0f : fx;
        g.fillRect(
            juce::Rectangle<float>(std::min(start, sliderPos), fy + 0.5f, std::abs(sliderPos - start), fh - 1.0f));
    }
    else
    {
        const float start = fromMiddle ? fy + fh / 2.0f : fy + fh;
        g.fillRect(
            juce::Rectangle<float>(fx + 0.5f, std::min(start, sliderPos), fw - 1.0f, std::abs(start - sliderPos)));
    }

    // The 2 px value line moves back by 2 px whenever minSliderPos is less than sliderPos + 2. For
    // example, a horizontal slider with its minimum at 0 and the value at 40 draws the line from
    // 38 to 40. In the horizontal case, std::max keeps the line from starting left of x.
    const float offset = minSliderPos < sliderPos + 2.0f ? 2.0f : 0.0f;
    g.setColour(track.withMultipliedBrightness(1.25f));
    if (horizontal)
        g.fillRect(juce::Rectangle<float>(std::max(sliderPos - offset, fx), fy + 0.5f, 2.0f, fh - 1.0f));
    else
        g.fillRect(juce::Rectangle<float>(fx + 0.5f, sliderPos - offset, fw - 1.0f, 2.0f));

    g.setColour(slider.findColour(juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle(nonNegative(0.95f, 0.95f, fw + 0.1f, fh + 0.1f), 0.0f, 0.9f);
}

void PluginLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float startAngle, float endAngle, juce::Slider& slider)
{
    // The knob is a circle of this radius centred in the given area, whatever that area's aspect
    // ratio.
    const float radius = LookAndFeelGeometry::rotaryKnobRadius(width, height);
    const float centreX = (float) x + (float) width / 2.0f;
    const float centreY = (float) y + (float) height / 2.0f;
    const auto knob = juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre({centreX, centreY});

    g.setColour(slider.findColour(juce::Slider::rotarySliderFillColourId));
    g.fillEllipse(knob);
    g.setColour(slider.findColour(juce::Slider::rotarySliderOutlineColourId));
    g.drawEllipse(knob, 1.0f);

    constexpr float pointerThickness = 2.0f;
    juce::Path pointer;
    // The pointer is 2 px wide, centred on x 0, and runs from the rim inward over 53 % of the
    // radius, so rotating about the origin and then translating pivots it at the knob's centre.
    pointer.addRectangle(-pointerThickness / 2.0f, -radius, pointerThickness, radius * 0.53f);
    // The angle is interpolated linearly: a sliderPos of 0.5 points halfway between startAngle and
    // endAngle.
    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    pointer.applyTransform(juce::AffineTransform::rotation(angle).translated(centreX, centreY));
    g.setColour(slider.findColour(juce::Slider::thumbColourId));
    g.fillPath(pointer);
}

juce::TextLayout PluginLookAndFeel::layoutTooltipText(const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification(juce::Justification::left);
    s.setWordWrap(juce::AttributedString::byWord);
    s.append(text, juce::Font(LookAndFeelGeometry::tooltipFontHeight, juce::Font::bold), colour);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(s, LookAndFeelGeometry::tooltipMaxLineWidth);
    return layout;
}

juce::Rectangle<int> PluginLookAndFeel::getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                                         juce::Rectangle<int> parentArea)
{
    // The colour does not affect the size, so black is used for measuring; drawTooltip builds the
    // same layout with the real text colour.
    const auto layout = layoutTooltipText(tipText, juce::Colours::black);
    return LookAndFeelGeometry::tooltipBounds(layout.getWidth(), layout.getHeight(), screenPos, parentArea);
}

void PluginLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour(findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRect(0, 0, width, height);
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    // Stroked along the half-pixel line: a crisp frame on the outermost pixels.
    g.drawRoundedRectangle(nonNegative(0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f), 0.0f, 1.0f);

    // The text has a 5 px margin on the left, top and right; its area reaches the bottom edge.
    layoutTooltipText(text, findColour(juce::TooltipWindow::textColourId))
        .draw(g, juce::Rectangle<float>(5.0f, 5.0f, (float) width - 10.0f, (float) height - 5.0f));
}

juce::Rectangle<int> PluginLookAndFeel::getPropertyComponentContentPosition(juce::PropertyComponent& component)
{
    // The content area depends only on the component's width and height.
    return LookAndFeelGeometry::propertyContentBounds(component.getWidth(), component.getHeight());
}
