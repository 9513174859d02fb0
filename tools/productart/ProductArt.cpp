// Draws the product's pictures and icons: the three generator backgrounds, the help picture of the
// settings screen, the preset browser's help picture, the two package covers, the small icons of
// the pattern rows and the drag area, and the white PNG twins of the SVG icons. Everything comes
// from the drawing code below and the SVG sources given on the command line; runs headless with
// the fonts loaded from the given files.
//
//   larkmoor_productart <output folder> <regular.ttf> <semibold.ttf> <product name> <icon folder>
//                       <svg icon folder>

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>

namespace
{
    // One palette for every picture: the look and feel's greys with its teal accent, and the slate
    // blue of the generator's main buttons.
    namespace Palette
    {
        // The ground's vertical gradient starts at the top with deep brightened by 0.12 and ends
        // at the bottom with deepest.
        const juce::Colour deepest{0xff1f2124};
        const juce::Colour deep{0xff26282c};
        const juce::Colour window{0xff3a3a3a};
        const juce::Colour panel{0xff303236};
        const juce::Colour panelLight{0xff3b3e43};
        const juce::Colour line{0xff1c1c1c};
        const juce::Colour accent{0xff20828a};
        const juce::Colour accentLight{0xff4fb3b9};
        const juce::Colour slate{0xff586c8c};
        const juce::Colour heading{0xfff2f2f2};
        const juce::Colour body{0xffb9bec6};
        const juce::Colour muted{0xff80868f};
    }

    struct Fonts
    {
        // Both are built in main from the font files named on the command line; the drawing code
        // sizes them with withHeight.
        juce::Font regular, semibold;
    };

    // Reads the whole font file and makes a typeface from its bytes; an unreadable file gives
    // nullptr, which main checks before drawing anything.
    juce::Typeface::Ptr loadTypeface(const juce::File& file)
    {
        juce::MemoryBlock data;
        if (!file.loadFileAsData(data))
            return nullptr;
        return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    }

    juce::Image newImage(int width, int height)
    {
        // Cleared to transparent and held in memory as a software image, so drawing needs no
        // window; whatever a picture leaves undrawn stays transparent, such as the corners outside
        // the preset browser picture's rounded panel.
        return juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    }

    bool writePng(const juce::Image& image, const juce::File& file)
    {
        // FileOutputStream writes at the end of a file that already exists, so the old picture is
        // deleted first; otherwise a second run would append the new PNG after the old one.
        file.deleteFile();
        juce::FileOutputStream out(file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
    }

    std::unique_ptr<juce::Drawable> loadSvg(const juce::File& file)
    {
        // A file that cannot be read or parsed as XML gives nullptr; the icon jobs turn a null
        // drawable into an invalid image, which main reports.
        if (auto xml = juce::parseXML(file))
            return juce::Drawable::createFromSVG(*xml);
        return nullptr;
    }

    /** Fills the picture with the shared dark ground: a soft vertical gradient and a vignette. */
    void drawGround(juce::Graphics& g, int width, int height)
    {
        // Vertical fill from deep, brightened, at the top to deepest at the bottom.
        g.setGradientFill(
            juce::ColourGradient::vertical(Palette::deep.brighter(0.12f), 0.0f, Palette::deepest, (float) height));
        g.fillAll();
        // Radial gradient, clear at half the width and 0.4 of the height, reaching 35% black at
        // the distance to (0, 1.1 height); for 900 x 510 that is the centre (450, 204) and a
        // radius of about 574, so the corners darken while the middle stays untouched.
        juce::ColourGradient vignette(juce::Colours::transparentBlack, (float) width * 0.5f, (float) height * 0.4f,
                                      juce::Colours::black.withAlpha(0.35f), 0.0f, (float) height * 1.1f, true);
        g.setGradientFill(vignette);
        g.fillAll();
    }

    /** The motif of the product: a row of step cells, some lit, like a pattern being played. */
    void drawStepRow(juce::Graphics& g, juce::Rectangle<float> area, int steps, const juce::String& lit, float alpha)
    {
        // The gap is 18% of one step's share of the width and the cells take the rest; for 198
        // wide and 8 steps, gap = 24.75 × 0.18 ≈ 4.46 and cell = (198 − 7 × 4.46) / 8 ≈ 20.85, so
        // 8 cells and 7 gaps end exactly at the right edge.
        const float gap = area.getWidth() / (float) steps * 0.18f;
        const float cell = (area.getWidth() - gap * (float) (steps - 1)) / (float) steps;
        for (int i = 0; i < steps; ++i)
        {
            // The lit string repeats when it is shorter than steps; 'x' marks a lit step drawn in
            // accent, any other character an unlit one in panelLight.
            const bool on = lit[i % lit.length()] == 'x';
            const juce::Rectangle<float> r(area.getX() + (float) i * (cell + gap), area.getY(), cell, area.getHeight());
            g.setColour((on ? Palette::accent : Palette::panelLight).withMultipliedAlpha(alpha));
            g.fillRoundedRectangle(r, cell * 0.18f);
        }
    }

    /** Gentle rising and falling lines: a melody drawn as a horizon. */
    void drawMelodyLines(juce::Graphics& g, juce::Rectangle<float> area, int lines, float alpha, int seed)
    {
        // A fixed seed gives the same curves on every run, so the same arguments always draw the
        // same picture.
        juce::Random random(seed);
        for (int l = 0; l < lines; ++l)
        {
            juce::Path path;
            // Bases spread from 35% of the height downwards over half the height; with 3 lines
            // they sit at 35%, about 52% and about 68%.
            const float baseY = area.getY() + area.getHeight() * (0.35f + 0.5f * (float) l / (float) lines);
            // Each line gets its own random amplitude, 8% to 14% of the height, and its own phase.
            const float amplitude = area.getHeight() * (0.08f + 0.06f * random.nextFloat());
            const float phase = random.nextFloat() * juce::MathConstants<float>::twoPi;
            for (int i = 0; i <= 60; ++i)
            {
                const float t = (float) i / 60.0f;
                const float x = area.getX() + t * area.getWidth();
                // Sixty-one points per line; the sine covers 5 radians across the width and its
                // swing grows from 40% at the left edge to full size at the right.
                const float y = baseY + amplitude * std::sin(phase + t * 5.0f) * (0.4f + 0.6f * t);
                if (i == 0)
                    path.startNewSubPath(x, y);
                else
                    path.lineTo(x, y);
            }
            // Each further line is a quarter fainter: with alpha 0.22 and 3 lines, 0.22, 0.165 and
            // 0.11.
            g.setColour(Palette::accent.withAlpha(alpha * (1.0f - 0.25f * (float) l)));
            g.strokePath(path, juce::PathStrokeType(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }

    void drawCard(juce::Graphics& g, juce::Rectangle<float> area, float alpha = 1.0f)
    {
        g.setColour(Palette::panel.withMultipliedAlpha(alpha));
        g.fillRoundedRectangle(area, 6.0f);
        // A faint white edge, inset by half a pixel so the 1-pixel stroke lies inside the area.
        g.setColour(juce::Colours::white.withAlpha(0.05f * alpha));
        g.drawRoundedRectangle(area.reduced(0.5f), 6.0f, 1.0f);
    }

    /** The wordmark: the product name with a lit step beside it. */
    void drawWordmark(juce::Graphics& g, const Fonts& fonts, const juce::String& name, juce::Point<float> at,
                      float height, float alpha)
    {
        const auto font = fonts.semibold.withHeight(height);
        // The step square is 42% of the text height and sits 32% down; for height 24 that is a
        // 10.08 square at y + 7.68, a half-width bar 1.25 cells along, and the name starting 2.1
        // cells (about 21.2) right of at.x.
        const float cell = height * 0.42f;
        g.setColour(Palette::accent.withMultipliedAlpha(alpha));
        g.fillRoundedRectangle(at.x, at.y + height * 0.32f, cell, cell, cell * 0.2f);
        g.setColour(Palette::accentLight.withMultipliedAlpha(alpha * 0.6f));
        g.fillRoundedRectangle(at.x + cell * 1.25f, at.y + height * 0.32f, cell * 0.5f, cell, cell * 0.15f);
        g.setColour(Palette::heading.withMultipliedAlpha(alpha));
        g.setFont(font);
        // The text box is the measured width plus 4, so the name is not cut short at its end.
        g.drawText(name,
                   juce::Rectangle<float>(at.x + cell * 2.1f, at.y, font.getStringWidthFloat(name) + 4.0f, height),
                   juce::Justification::centredLeft);
    }

    /** Text wrapped at word boundaries into the area's width, from its top. */
    void drawWrapped(juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                     juce::Rectangle<float> area)
    {
        juce::AttributedString s;
        s.setWordWrap(juce::AttributedString::byWord);
        // Adds 3 pixels between wrapped lines.
        s.setLineSpacing(3.0f);
        s.append(text, font, colour);
        juce::TextLayout layout;
        layout.createLayout(s, area.getWidth());
        layout.draw(g, area);
    }

    void drawNumberBadge(juce::Graphics& g, const Fonts& fonts, int number, juce::Rectangle<float> area)
    {
        g.setColour(Palette::accent);
        g.fillEllipse(area);
        g.setColour(Palette::heading);
        // Digits at 60% of the circle's height, centred in it; for the 30-pixel badges that is 18.
        g.setFont(fonts.semibold.withHeight(area.getHeight() * 0.6f));
        g.drawText(juce::String(number), area, juce::Justification::centred);
    }

    //==============================================================================================
    // The generator backgrounds (900 x 510)

    constexpr int generatorWidth = 900;
    // Shared by the three generator backgrounds, whose cards frame the screen areas named in their
    // comments.
    constexpr int generatorHeight = 510;

    juce::Image drawGeneratorMain(const Fonts& fonts, const juce::String& productName)
    {
        auto image = newImage(generatorWidth, generatorHeight);
        juce::Graphics g(image);
        drawGround(g, generatorWidth, generatorHeight);
        // The column of the side panel (15, 17, 350, 483) sits on a quiet card.
        drawCard(g, {9.0f, 11.0f, 362.0f, 492.0f}, 0.7f);
        // Behind the patch list, which fills from the top: a melody over the lower part.
        drawMelodyLines(g, {380.0f, 250.0f, 520.0f, 250.0f}, 3, 0.22f, 11);
        // Faint, at 0.25, in the lower right: height 24 at y 470 ends at 494, inside the 510
        // height.
        drawWordmark(g, fonts, productName, {700.0f, 470.0f}, 24.0f, 0.25f);
        return image;
    }

    // Both arguments go unused: this background draws no text, but it takes the same arguments as
    // the other two generator backgrounds.
    juce::Image drawGeneratorEdit(const Fonts&, const juce::String&)
    {
        auto image = newImage(generatorWidth, generatorHeight);
        juce::Graphics g(image);
        drawGround(g, generatorWidth, generatorHeight);
        // Frame round the chord display (15, 20, 870, 422) and a bar under it for the controls.
        drawCard(g, {9.0f, 14.0f, 882.0f, 432.0f}, 0.8f);
        drawCard(g, {9.0f, 452.0f, 882.0f, 46.0f}, 0.6f); // the row of controls at y 460, 30 high
        // Two faint lines across the lower part of the chord frame.
        drawMelodyLines(g, {15.0f, 300.0f, 870.0f, 140.0f}, 2, 0.10f, 7);
        return image;
    }

    juce::Image drawGeneratorChoose(const Fonts& fonts, const juce::String& productName)
    {
        auto image = newImage(generatorWidth, generatorHeight);
        juce::Graphics g(image);
        drawGround(g, generatorWidth, generatorHeight);

        // Melody over the whole width, above the divider at y 290.
        drawMelodyLines(g, {0.0f, 20.0f, 900.0f, 260.0f}, 3, 0.22f, 3);
        // At height 64 the step square is about 26.9 wide and the name starts about 56.4 to the
        // right of x 26.
        drawWordmark(g, fonts, productName, {26.0f, 92.0f}, 64.0f, 1.0f);
        g.setColour(Palette::body);
        g.setFont(fonts.regular.withHeight(19.0f));
        // The tagline starts at x 30, under the wordmark.
        g.drawText("Patterns for your chords, ready to drag into your song.", 30, 172, 600, 28,
                   juce::Justification::centredLeft);
        // Above the version label (676, 209): a pattern playing.
        drawStepRow(g, {676.0f, 110.0f, 198.0f, 20.0f}, 8, "x-xx-x-x", 0.9f);
        // The three rows sit 30 apart and fade from 0.9 through 0.6 to 0.35; the last ends at y
        // 190, above the version label at 209.
        drawStepRow(g, {676.0f, 140.0f, 198.0f, 20.0f}, 8, "-x--x-xx", 0.6f);
        drawStepRow(g, {676.0f, 170.0f, 198.0f, 20.0f}, 8, "x---x---", 0.35f);

        // A 1-pixel divider 848 wide from x 26 at y 290 parts the heading half from the three
        // cards below, which stand at x 20, 315 and 610, each 270 wide with 25 between, so the
        // last ends at 880, 20 from the right edge.
        g.setColour(juce::Colours::white.withAlpha(0.08f));
        g.fillRect(26, 290, 848, 1);
        // The three ways to load chords: buttons, the drop area and the recent list.
        for (float x : {20.0f, 315.0f, 610.0f})
            drawCard(g, {x, 348.0f, 270.0f, 150.0f}, 0.85f);
        return image;
    }

    //==============================================================================================
    // The settings screen's help picture (1100 x 610); the screen lays click areas over the link
    // boxes at (29, 169), (29, 245), (29, 326), each 294 x 56, and over the quick-start guide's
    // picture at (389, 38, 316, 344).

    juce::Image drawSettingsPicture(const Fonts& fonts, const juce::String& productName)
    {
        // The link boxes and the guide below use the same coordinates as the click areas the
        // settings screen lays over the picture, so moving one here means moving the other there.
        constexpr int width = 1100;
        constexpr int height = 610;
        auto image = newImage(width, height);
        juce::Graphics g(image);
        drawGround(g, width, height);
        // A faint melody low in the picture, under the link boxes.
        drawMelodyLines(g, {0.0f, 380.0f, 1100.0f, 200.0f}, 3, 0.12f, 5);

        g.setColour(Palette::heading);
        g.setFont(fonts.semibold.withHeight(30.0f));
        // The heading carries the product name given on the command line.
        g.drawText("Learn " + productName, 29, 60, 330, 40, juce::Justification::centredLeft);
        g.setColour(Palette::body);
        g.setFont(fonts.regular.withHeight(15.0f));
        g.drawText("Short guides to get the most out of it:", 29, 104, 330, 24, juce::Justification::centredLeft);

        // Each card names its help page and says where it opens.
        struct Link
        {
            // Top edge of a link box; the three values equal the screen's click areas.
            int y;
            const char* title;
            const char* note;
        };
        const Link links[] = {{169, "Quick-start guide", "Opens in your web browser"},
                              {245, "How sequences work", "Opens in your web browser"},
                              {326, "Manual", "Opens in your web browser"}};
        for (const auto& link : links)
        {
            const juce::Rectangle<float> box(29.0f, (float) link.y, 294.0f, 56.0f);
            drawCard(g, box);
            g.setColour(Palette::accent);
            // A 4-pixel accent strip on the box's left edge, 8 short of top and bottom: 40 tall on
            // the 56-pixel box.
            g.fillRoundedRectangle(box.withWidth(4.0f).reduced(0.0f, 8.0f), 2.0f);
            g.setColour(Palette::heading);
            g.setFont(fonts.semibold.withHeight(16.0f));
            // Title and note share the box reduced by 18 sideways and 8 vertically (258 x 40): the
            // title takes its top 20 pixels, the note its bottom 18.
            g.drawText(link.title, box.reduced(18.0f, 8.0f).removeFromTop(20.0f), juce::Justification::centredLeft);
            g.setColour(Palette::accentLight);
            g.setFont(fonts.regular.withHeight(13.0f));
            g.drawText(link.note, box.reduced(18.0f, 8.0f).removeFromBottom(18.0f), juce::Justification::centredLeft);
            // An arrow at the right: this opens a page.
            juce::Path arrow;
            // A chevron 6 wide and 12 tall whose point sits 20 pixels in from the box's right
            // edge, at its vertical centre.
            arrow.startNewSubPath(box.getRight() - 26.0f, box.getCentreY() - 6.0f);
            arrow.lineTo(box.getRight() - 20.0f, box.getCentreY());
            arrow.lineTo(box.getRight() - 26.0f, box.getCentreY() + 6.0f);
            g.setColour(Palette::muted);
            g.strokePath(arrow,
                         juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // The quick-start page, shown as the page it is: a sheet with a heading, lines of text
        // and a pattern row, and the same note as the cards.
        const juce::Rectangle<float> guide(389.0f, 38.0f, 316.0f, 344.0f);
        // Diagonal gradient from darkened slate at the guide's top left to darkened accent at its
        // bottom right.
        g.setGradientFill(juce::ColourGradient(Palette::slate.darker(0.5f), guide.getX(), guide.getY(),
                                               Palette::accent.darker(0.6f), guide.getRight(), guide.getBottom(),
                                               false));
        g.fillRoundedRectangle(guide, 8.0f);
        // The sheet starts 58 in from the guide's left (389 + 58 = 447) and leaves 316 − 58 − 200
        // = 58 on the right, so it is centred sideways, 30 below the guide's top.
        const juce::Rectangle<float> sheet(guide.getX() + 58.0f, guide.getY() + 30.0f, 200.0f, 212.0f);
        // The sheet without its top right corner, which is folded over.
        juce::Path outline;
        outline.startNewSubPath(sheet.getX(), sheet.getY());
        // The outline cuts the top right corner off along a 30-pixel diagonal.
        outline.lineTo(sheet.getRight() - 30.0f, sheet.getY());
        outline.lineTo(sheet.getRight(), sheet.getY() + 30.0f);
        outline.lineTo(sheet.getRight(), sheet.getBottom());
        outline.lineTo(sheet.getX(), sheet.getBottom());
        outline.closeSubPath();
        g.setColour(juce::Colours::black.withAlpha(0.25f));
        // The shadow is the same outline shifted 4 right and 5 down, drawn first so the sheet
        // covers all but its offset edge.
        g.fillPath(outline, juce::AffineTransform::translation(4.0f, 5.0f));
        g.setColour(Palette::heading.withAlpha(0.94f));
        g.fillPath(outline);
        juce::Path corner;
        // The fold: the triangle under the cut corner, filled a darker grey than the sheet.
        corner.addTriangle(sheet.getRight() - 30.0f, sheet.getY(), sheet.getRight(), sheet.getY() + 30.0f,
                           sheet.getRight() - 30.0f, sheet.getY() + 30.0f);
        g.setColour(Palette::body);
        g.fillPath(corner);
        // A working rectangle (467, 90, 160, 168) from which each block below takes its height
        // with removeFromTop, so the blocks stack in drawing order.
        auto text = sheet.reduced(20.0f, 22.0f);
        g.setColour(Palette::accent.darker(0.2f));
        // A heading bar 12 tall and 112 wide, then 16 of space.
        g.fillRoundedRectangle(text.removeFromTop(12.0f).withWidth(112.0f), 3.0f);
        text.removeFromTop(16.0f);
        // Fractions of the 160-pixel width: 160, about 147, about 155 and 96; each line is 6 tall
        // and followed by 9 of space.
        const float lineWidths[] = {1.0f, 0.92f, 0.97f, 0.6f};
        for (float share : lineWidths)
        {
            g.setColour(Palette::muted.withAlpha(0.55f));
            g.fillRoundedRectangle(text.removeFromTop(6.0f).withWidth(text.getWidth() * share), 3.0f);
            text.removeFromTop(9.0f);
        }
        text.removeFromTop(4.0f);
        g.setColour(Palette::deepest.withAlpha(0.85f));
        // A dark band 30 tall, from y 182 to 212.
        g.fillRoundedRectangle(text.removeFromTop(30.0f), 4.0f);
        // Once the band is removed the rectangle starts at its bottom, so moving up 22 and keeping
        // 14 places the step row at 190 to 204: 8 pixels of band above and below it, and 6 in from
        // each side.
        drawStepRow(g, text.withY(text.getY() - 22.0f).withHeight(14.0f).reduced(6.0f, 0.0f), 8, "x-x-xx-x", 1.0f);
        // Two more text lines follow, at 224 and 239.
        text.removeFromTop(12.0f);
        for (float share : {0.95f, 0.7f})
        {
            g.setColour(Palette::muted.withAlpha(0.55f));
            g.fillRoundedRectangle(text.removeFromTop(6.0f).withWidth(text.getWidth() * share), 3.0f);
            text.removeFromTop(9.0f);
        }
        g.setColour(Palette::heading);
        g.setFont(fonts.semibold.withHeight(19.0f));
        // Title 260 below the guide's top (y 298), under the sheet, which ends at 280; the note
        // follows 28 further down at 326.
        g.drawText("Quick-start guide", guide.reduced(20.0f, 0.0f).withTrimmedTop(260.0f).withHeight(26.0f),
                   juce::Justification::centredLeft);
        g.setColour(Palette::body);
        g.setFont(fonts.regular.withHeight(14.0f));
        g.drawText("A one-page guide. Opens in your web browser.",
                   guide.reduced(20.0f, 0.0f).withTrimmedTop(288.0f).withHeight(22.0f),
                   juce::Justification::centredLeft);

        // Two getting-started hints.
        struct Hint
        {
            const char* title;
            const char* text;
        };
        // Texts of the two numbered cards at the right; each text wraps into 290 x 96 below its
        // title.
        const Hint hints[] = {
            {"Play a page", "Hold a chord while the transport runs (in the Standalone: Space): the current page turns "
                            "it into a pattern. The lowest twelve MIDI notes switch pages."},
            {"Find a preset", "Open the preset browser above, filter by tags or packages and click a preset to load "
                              "it into the current page."}};
        // Cards at y 38 and 216, 166 tall with 12 between, so the second ends at 382, level with
        // the guide's bottom; at x 745 and 326 wide each ends 29 from the right edge, the same
        // margin the link boxes keep on the left.
        float y = 38.0f;
        for (int i = 0; i < 2; ++i)
        {
            const juce::Rectangle<float> card(745.0f, y, 326.0f, 166.0f);
            drawCard(g, card);
            // The 30-pixel badge sits 18 in from the card's top left; the title starts beside it
            // at 60.
            drawNumberBadge(g, fonts, i + 1, {card.getX() + 18.0f, card.getY() + 18.0f, 30.0f, 30.0f});
            g.setColour(Palette::heading);
            g.setFont(fonts.semibold.withHeight(17.0f));
            g.drawText(hints[i].title, card.getX() + 60.0f, card.getY() + 18.0f, 240.0f, 30.0f,
                       juce::Justification::centredLeft);
            // The wrapped text starts 60 below the card's top, under the badge and title row.
            drawWrapped(g, hints[i].text, fonts.regular.withHeight(16.0f), Palette::body,
                        {card.getX() + 18.0f, card.getY() + 60.0f, 290.0f, 96.0f});
            y += 178.0f;
        }
        return image;
    }

    //==============================================================================================
    // The preset browser's help picture (368 x 186)

    juce::Image drawPresetBrowserHelp(const Fonts& fonts)
    {
        constexpr int width = 368;
        constexpr int height = 186;
        auto image = newImage(width, height);
        juce::Graphics g(image);
        g.setColour(Palette::panel);
        // A rounded panel on the transparent image, so the corners outside the 6-pixel radius stay
        // transparent.
        g.fillRoundedRectangle(0.0f, 0.0f, (float) width, (float) height, 6.0f);

        const char* hints[] = {"Click a preset to load it into the current page.", "Double-click it to open the page.",
                               "Point at a package cover to read about it.",
                               "Click a cover to see only that package's presets."};
        g.setFont(fonts.regular.withHeight(13.5f));
        for (int i = 0; i < 4; ++i)
        {
            // Rows 42 apart from y 14 (14, 56, 98, 140); the last ends at 172, within the 186
            // height.
            const float y = 14.0f + 42.0f * (float) i;
            // A 22-pixel badge 5 below the row's top, centred in the 32-pixel row.
            drawNumberBadge(g, fonts, i + 1, {14.0f, y + 5.0f, 22.0f, 22.0f});
            g.setColour(Palette::body);
            g.setFont(fonts.regular.withHeight(13.5f));
            // Each hint may take two lines within 310 x 32, right of its badge.
            g.drawFittedText(hints[i], juce::Rectangle<int>(46, (int) y, 310, 32), juce::Justification::centredLeft, 2);
        }
        return image;
    }

    //==============================================================================================
    // Package covers (376 x 190)

    juce::Image drawCover(const Fonts& fonts, const juce::String& text, bool allPackages)
    {
        constexpr int width = 376;
        constexpr int height = 190;
        auto image = newImage(width, height);
        juce::Graphics g(image);
        // Vertical gradient from panelLight at the top to deep at the bottom.
        g.setGradientFill(juce::ColourGradient::vertical(Palette::panelLight, 0.0f, Palette::deep, (float) height));
        g.fillAll();

        if (allPackages)
        {
            // A small stack of covers.
            for (int i = 2; i >= 0; --i)
            {
                // i runs from 2 down to 0 so the front cover (i = 0) is drawn last, on top;
                // centres move 14 right and 8 up per step back: (188, 70), (202, 62), (216, 54).
                const auto r = juce::Rectangle<float>(96.0f, 54.0f)
                                   .withCentre({188.0f + 14.0f * (float) i, 70.0f - 8.0f * (float) i});
                // The front cover is accent; the two behind it are slate dimmed to 80% and 60%
                // brightness.
                g.setColour(
                    (i == 0 ? Palette::accent : Palette::slate.withMultipliedBrightness(1.0f - 0.2f * (float) i)));
                g.fillRoundedRectangle(r, 5.0f);
                g.setColour(Palette::deep.withAlpha(0.6f));
                g.drawRoundedRectangle(r, 5.0f, 1.5f);
            }
            // Lines of text on the front cover.
            g.setColour(Palette::heading.withAlpha(0.75f));
            // Three text lines at x 154, 14 inside the front cover's left edge at 140, 9 apart
            // from y 60; the last is shorter, 38 instead of 66.
            for (int line = 0; line < 3; ++line)
                g.fillRoundedRectangle(154.0f, 60.0f + 9.0f * (float) line, line == 2 ? 38.0f : 66.0f, 4.0f, 2.0f);
        }
        else
        {
            // An empty picture frame.
            const auto frame = juce::Rectangle<float>(96.0f, 66.0f).withCentre({188.0f, 70.0f});
            // The frame is 96 x 66 centred at (188, 70), spanning x 140 to 236 and y 37 to 103.
            g.setColour(Palette::muted.withAlpha(0.7f));
            // Dashes 6 long with gaps of 5.
            const float dashes[] = {6.0f, 5.0f};
            juce::Path outline;
            outline.addRoundedRectangle(frame, 6.0f);
            juce::Path dashed;
            // createDashedStroke turns the outline into dash shapes, which are then filled rather
            // than stroked.
            juce::PathStrokeType(2.0f).createDashedStroke(dashed, outline, dashes, 2);
            g.fillPath(dashed);
            juce::Path hills;
            // A zigzag with two peaks inside the frame, stroked in the same muted colour.
            hills.startNewSubPath(frame.getX() + 14.0f, frame.getBottom() - 14.0f);
            hills.lineTo(frame.getX() + 38.0f, frame.getY() + 30.0f);
            hills.lineTo(frame.getX() + 54.0f, frame.getBottom() - 26.0f);
            hills.lineTo(frame.getX() + 64.0f, frame.getY() + 38.0f);
            hills.lineTo(frame.getRight() - 14.0f, frame.getBottom() - 14.0f);
            g.strokePath(hills,
                         juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            // A 10-pixel sun near the frame's top right.
            g.fillEllipse(frame.getRight() - 30.0f, frame.getY() + 12.0f, 10.0f, 10.0f);
        }

        g.setColour(Palette::heading);
        g.setFont(fonts.semibold.withHeight(20.0f));
        // The caption is centred across the full 376 width, 30 tall from y 122.
        g.drawText(text, 0, 122, width, 30, juce::Justification::centred);
        g.setColour(Palette::accent);
        // A 40-pixel accent underline centred under the caption at y 158.
        g.fillRect(width / 2 - 20, 158, 40, 2);
        return image;
    }

    //==============================================================================================
    // Icons

    /** Draws an SVG icon into a picture of exactly that size, keeping its proportions. */
    juce::Image renderIcon(const juce::Drawable& icon, int width, int height)
    {
        auto image = newImage(width, height);
        juce::Graphics g(image);
        // Centred placement scales the icon to fit the picture without distortion and centres it,
        // so an icon of other proportions leaves transparent margins.
        icon.drawWithin(g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        return image;
    }

    struct Job
    {
        // Name of the PNG in the output folder.
        juce::String fileName;
        // Produces the picture when main runs the job; an invalid image counts as a failure.
        std::function<juce::Image()> draw;
    };
}

int main(int argc, char** argv)
{
    // The program name plus six arguments.
    if (argc != 7)
    {
        std::cerr << "usage: larkmoor_productart <output folder> <regular.ttf> <semibold.ttf> <product name> "
                     "<icon folder> <svg icon folder>\n";
        return 2;
    }
    // Sets up JUCE's GUI support for the whole of main and shuts it down on return.
    juce::ScopedJuceInitialiser_GUI juce;
    // Every path argument is taken relative to the working directory.
    const juce::File output(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const auto regular = loadTypeface(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    const auto semibold = loadTypeface(juce::File::getCurrentWorkingDirectory().getChildFile(argv[3]));
    const juce::String productName(argv[4]);
    const juce::File iconFolder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[5]));
    const juce::File svgFolder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[6]));
    // Both font files are checked before anything is drawn or created.
    if (regular == nullptr || semibold == nullptr)
    {
        std::cerr << "cannot read the fonts\n";
        return 1;
    }
    // createDirectory also succeeds when the folder already exists.
    if (!output.createDirectory())
    {
        std::cerr << "cannot create " << output.getFullPathName() << "\n";
        return 1;
    }
    const Fonts fonts{juce::Font(regular), juce::Font(semibold)};

    // Each job names its file and draws its picture; the background names embed the product name,
    // so "Foo" gives "bgFooMain.png". The lambdas capture by reference, which holds because every
    // job runs before main returns.
    std::vector<Job> jobs = {
        {"bg" + productName + "Main.png", [&] { return drawGeneratorMain(fonts, productName); }},
        {"bg" + productName + "Edit.png", [&] { return drawGeneratorEdit(fonts, productName); }},
        {"bg" + productName + "Choose.png", [&] { return drawGeneratorChoose(fonts, productName); }},
        {"settingsHelp.png", [&] { return drawSettingsPicture(fonts, productName); }},
        {"presetBrowserHelp.png", [&] { return drawPresetBrowserHelp(fonts); }},
        {"coverAllPackages.png", [&] { return drawCover(fonts, "View all packages", true); }},
        {"coverMissing.png", [&] { return drawCover(fonts, "No cover available.", false); }},
    };

    // The small icons at their pixel sizes, white on transparent (the buttons tint them).
    const struct
    {
        // Pixel size of the PNG; the SVG is fitted into it.
        const char* source;
        int width, height;
    } smallIcons[] = {{"dragMidi", 11, 11},
                      {"repeatBothWays", 12, 12},
                      {"repeatToBar", 15, 12},
                      {"repeatArrow", 14, 16},
                      {"chainLink", 21, 12}};
    for (const auto& icon : smallIcons)
        jobs.push_back({juce::String(icon.source) + ".png", [&iconFolder, icon]
                        {
                            auto drawable = loadSvg(iconFolder.getChildFile(juce::String(icon.source) + ".svg"));
                            // A missing or unreadable SVG gives an invalid image, which the loop
                            // below reports.
                            return drawable != nullptr ? renderIcon(*drawable, icon.width, icon.height) : juce::Image();
                        }});

    // White 500 x 500 twins of the black SVG icons.
    for (const char* name : {"powerIcon", "leaveIcon", "speakerIcon"})
        jobs.push_back({juce::String(name) + ".png", [&svgFolder, name]
                        {
                            auto drawable = loadSvg(svgFolder.getChildFile(juce::String(name) + ".svg"));
                            if (drawable == nullptr)
                                return juce::Image();
                            // Black in the drawable becomes white before rendering.
                            drawable->replaceColour(juce::Colours::black, juce::Colours::white);
                            return renderIcon(*drawable, 500, 500);
                        }});

    // Jobs run in order; the first failure ends the run with 1 and leaves the pictures already
    // written in place.
    for (const auto& job : jobs)
    {
        const auto image = job.draw();
        // A picture counts as made only when it is valid and its PNG was written.
        if (!image.isValid() || !writePng(image, output.getChildFile(job.fileName)))
        {
            std::cerr << "cannot make " << job.fileName << "\n";
            return 1;
        }
    }
    return 0;
}
