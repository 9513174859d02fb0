// Renders a first-start picture: a welcome line and three short steps that explain the first
// screen of a flavour, the generator's or the page sequencer's. Runs headless; the fonts are
// loaded from the given files so the picture does not depend on the machine's font configuration.
//
//   larkmoor_boardingpicture <output.png> <regular.ttf> <bold.ttf> <product name> <example name>
//   larkmoor_boardingpicture <output.png> <regular.ttf> <bold.ttf> <product name> --page-sequencer

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
    // Pixel size of the PNG. Every layout coordinate in render is fixed against these, so changing
    // them means rechecking the step boxes and the footer.
    constexpr int pictureWidth = 860;
    constexpr int pictureHeight = 480;
    // Left and right inset for the heading, intro, step row and footer; the step row's width is
    // the picture width minus twice this.
    constexpr int margin = 48;

    // Opaque ARGB colours (alpha byte ff) for the page fill, step boxes, number badges, heading
    // and number text, and body text.
    const juce::Colour background{0xff1d2128};
    const juce::Colour panel{0xff272c35};
    const juce::Colour accent{0xff586c8c};
    const juce::Colour heading{0xfff2f2f2};
    const juce::Colour body{0xffb8bfcc};

    struct Step
    {
        const char* title;
        const char* text;
    };

    /** What one picture says: its steps and the line below them. */
    struct Content
    {
        const char* intro;
        // Exactly three steps, matching the fixed loop count in render.
        Step steps[3];
        // A juce::String rather than a C string because generatorContent joins the example name
        // into it.
        juce::String footer;
    };

    Content generatorContent(const juce::String& exampleName)
    {
        // Braced initialisation in member order: the intro, the three steps as title/text pairs,
        // then the footer.
        return {
            "Three steps to your first MIDI part:",
            {{"Choose chords",
              "Pick a factory chord progression or a recent one, or drop a MIDI file with your own chords."},
             {"Browse patches", "Every patch turns your chords into a new MIDI part. Search and filter them by tags."},
             {"Play and drag",
              "Start the host's transport (in the Standalone: Space) to hear the patch in time, then drag its "
              "\"MIDI\" picture into a track."}},
            "Press \"Start with example chords\" to begin with \"" + exampleName +
                "\", or OK to choose your own chords."};
    }

    Content pageSequencerContent()
    {
        return {
            "Three steps to your first pattern:",
            {{"Play chords",
              "Start the host's transport (in the Standalone: Space) and hold a chord: the page turns it into "
              "patterns for its MIDI output."},
             {"Shape the page",
              "Each of the pages 1 to 12 has its own step patterns, scale and trigger type. Edit them row by "
              "row."},
             {"Find presets", "\"Presets\" browses page presets by tags. Drag the MIDI area into a track to keep what "
                              "played."}},
            "Press OK to begin. \"More\" opens the help pages: the quick start, how sequences work and the "
            "manual."};
    }

    // Returns nullptr when the file cannot be read, which main treats as fatal.
    juce::Typeface::Ptr loadTypeface(const juce::File& file)
    {
        juce::MemoryBlock data;
        if (!file.loadFileAsData(data))
            return nullptr;
        // Builds the typeface from the font data in memory, so no installed font is involved.
        return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    }

    juce::Image render(juce::Typeface::Ptr regular, juce::Typeface::Ptr bold, const juce::String& productName,
                       const Content& content)
    {
        // The image starts cleared, but fillAll below paints an opaque background, so the PNG has
        // no transparent pixels.
        juce::Image image(juce::Image::ARGB, pictureWidth, pictureHeight, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        const juce::Font regularFont(regular);
        const juce::Font boldFont(bold);

        g.fillAll(background);

        g.setColour(heading);
        g.setFont(boldFont.withHeight(34.0f));
        g.drawText("Welcome to " + productName, margin, 34, pictureWidth - 2 * margin, 44,
                   juce::Justification::centredLeft);
        g.setColour(body);
        g.setFont(regularFont.withHeight(17.0f));
        g.drawText(content.intro, margin, 80, pictureWidth - 2 * margin, 24, juce::Justification::centredLeft);

        constexpr int gap = 20;
        // Three boxes and two gaps share the width between the margins: (860 - 96 - 40) / 3 = 241
        // by integer division. The boxes start at x 48, 309 and 570, and the last ends at 811.
        const int stepWidth = (pictureWidth - 2 * margin - 2 * gap) / 3;
        const int stepTop = 128;
        const int stepHeight = 236;
        for (int i = 0; i < 3; ++i)
        {
            const juce::Rectangle<int> box(margin + i * (stepWidth + gap), stepTop, stepWidth, stepHeight);
            g.setColour(panel);
            g.fillRoundedRectangle(box.toFloat(), 10.0f);

            // A 44-pixel circle inset 20 pixels from the box corner. Its bottom lies at 64, so the
            // title at 78 sits just below it.
            const auto badge =
                juce::Rectangle<float>(44.0f, 44.0f).withPosition(box.getX() + 20.0f, box.getY() + 20.0f);
            g.setColour(accent);
            g.fillEllipse(badge);
            g.setColour(heading);
            g.setFont(boldFont.withHeight(22.0f));
            g.drawText(juce::String(i + 1), badge, juce::Justification::centred);

            g.setFont(boldFont.withHeight(20.0f));
            g.drawText(content.steps[i].title, box.getX() + 20, box.getY() + 78, box.getWidth() - 40, 28,
                       juce::Justification::centredLeft);
            g.setColour(body);
            g.setFont(regularFont.withHeight(16.0f));
            // The text wraps into at most five lines within 100 pixels. A minimum horizontal scale
            // of 1.0 means it is never squeezed sideways to fit.
            g.drawFittedText(content.steps[i].text, box.getX() + 20, box.getY() + 114, box.getWidth() - 40, 100,
                             juce::Justification::topLeft, 5, 1.0f);
        }

        g.setColour(body);
        g.setFont(regularFont.withHeight(16.0f));
        // Starts 28 pixels below the boxes (364 + 28 = 392) and ends at 440, inside the 480-pixel
        // picture, with up to two centred lines.
        g.drawFittedText(content.footer, margin, stepTop + stepHeight + 28, pictureWidth - 2 * margin, 48,
                         juce::Justification::centred, 2, 1.0f);
        return image;
    }
}

int main(int argc, char* argv[])
{
    // Five arguments besides the program name; the fifth is either the example name or the
    // page-sequencer flag.
    if (argc != 6)
    {
        std::cerr << "usage: larkmoor_boardingpicture <output.png> <regular.ttf> <bold.ttf> <product name> "
                     "<example name> | --page-sequencer\n";
        return 1;
    }
    // Sets up JUCE's GUI support for the rest of main, before any typeface or image is made, and
    // shuts it down when main returns.
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File output(juce::String::fromUTF8(argv[1]));
    auto regular = loadTypeface(juce::File(juce::String::fromUTF8(argv[2])));
    auto bold = loadTypeface(juce::File(juce::String::fromUTF8(argv[3])));
    if (regular == nullptr || bold == nullptr)
    {
        std::cerr << "larkmoor_boardingpicture: cannot load the fonts\n";
        return 1;
    }

    const auto last = juce::String::fromUTF8(argv[5]);
    // Only the exact text "--page-sequencer" selects the sequencer content; any other value
    // becomes the example name quoted in the generator's footer.
    const auto content = last == "--page-sequencer" ? pageSequencerContent() : generatorContent(last);
    const auto image = render(regular, bold, juce::String::fromUTF8(argv[4]), content);
    // Encoding into memory first means nothing is written to disk when PNG encoding fails.
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (!format.writeImageToStream(image, png))
    {
        std::cerr << "larkmoor_boardingpicture: cannot encode the picture\n";
        return 1;
    }
    output.getParentDirectory().createDirectory();
    // The data goes to a temporary file beside the target, which then replaces the target, so an
    // existing picture is only overwritten by a completely written one.
    juce::TemporaryFile temp(output);
    if (!temp.getFile().replaceWithData(png.getData(), png.getDataSize()) || !temp.overwriteTargetFileWithTemporary())
    {
        std::cerr << "larkmoor_boardingpicture: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
