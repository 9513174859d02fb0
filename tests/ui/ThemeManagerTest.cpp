// Themes: the list of pictures, the saved choice in "theme.xml", the fall-back to "Standard", and
// theme names that must not reach outside the themes folder.

#include "widgets/ThemeManager.h"
#include "core/BuildFlavour.h"
#include "core/Tools.h"
#include "support/CraftedPng.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Every path below derives from this one product folder, so the single recursive delete in
    // SetUp and TearDown removes every picture and settings file a test could leave behind.
    juce::File productFolder()
    {
        return Tools::getBaseDirectory(BuildFlavour::productName(), false);
    }
    juce::File themesFolder()
    {
        return productFolder().getChildFile("themes");
    }
    juce::File themeFile()
    {
        // The settings file lives beside the themes folder, inside the product folder, which lets
        // a crafted name such as "../settings/x" point at a picture there.
        return productFolder().getChildFile("settings").getChildFile("theme.xml");
    }

    /** Writes a small valid PNG. */
    void writePicture(const juce::File& file, juce::Colour colour = juce::Colours::orange)
    {
        // A 4 x 3 picture; the width of 4 is what the first-set-up test checks to tell that this
        // very picture was loaded.
        juce::Image image(juce::Image::RGB, 4, 3, true);
        image.clear(image.getBounds(), colour);
        file.getParentDirectory().createDirectory();
        // JUCE's FileOutputStream appends to an existing file, so the old file is deleted first to
        // make each call write a fresh, valid PNG.
        file.deleteFile();
        juce::FileOutputStream out(file);
        // An ASSERT inside a void helper only returns from the helper; the calling test carries
        // on.
        ASSERT_TRUE(out.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, out);
    }

    void writeThemeXml(const juce::String& text)
    {
        themeFile().getParentDirectory().createDirectory();
        ASSERT_TRUE(themeFile().replaceWithText(text));
    }

    class ThemeManagerTest : public ::testing::Test
    {
    protected:
        // Wiping both before and after keeps a theme.xml or picture left by another test or an
        // aborted run from changing what setUp finds.
        void SetUp() override { productFolder().deleteRecursively(); }
        void TearDown() override { productFolder().deleteRecursively(); }
    };
}

TEST_F(ThemeManagerTest, withoutPicturesNothingIsAppliedAndNothingWritten)
{
    // The folder is not wiped between the two passes; false runs first, so the folder is truly
    // absent in that pass.
    for (bool folderExists : {false, true})
    {
        SCOPED_TRACE(folderExists ? "empty themes folder" : "no themes folder");
        if (folderExists)
            themesFolder().createDirectory();
        ThemeManager themes;
        themes.setUp();
        EXPECT_TRUE(themes.getThemeNames().isEmpty());
        // "noTheme" is the name reported whenever no theme has been applied.
        EXPECT_EQ(themes.getCurrentThemeName(), "noTheme");
        EXPECT_FALSE(themes.getThemeImage().isValid());
        EXPECT_FALSE(themeFile().exists());
    }
}

TEST_F(ThemeManagerTest, firstSetUpAppliesStandardAndSavesIt)
{
    writePicture(themesFolder().getChildFile("Standard.png"));
    ThemeManager themes;
    themes.setUp();

    EXPECT_EQ(themes.getCurrentThemeName(), "Standard");
    EXPECT_EQ(themes.getThemeImage().getWidth(), 4);
    const auto text = themeFile().loadFileAsString();
    // The saved file must open with an XML declaration naming UTF-8 followed by CRLF, and once
    // every CRLF is removed no lone LF may remain, so every line ends in CRLF.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n')) << "line ends are \\r\\n";
    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "theme");
    EXPECT_EQ(xml->getStringAttribute("themeName"), "Standard");
    // Exactly one attribute and no child elements: the written document is only the root "theme"
    // carrying themeName.
    EXPECT_EQ(xml->getNumAttributes(), 1);
    EXPECT_EQ(xml->getNumChildElements(), 0);
}

TEST_F(ThemeManagerTest, savedChoiceIsHonouredWhateverTheRootIsCalled)
{
    writePicture(themesFolder().getChildFile("Standard.png"));
    writePicture(themesFolder().getChildFile("Night.png"));
    // The root tag is not "theme", there is no encoding and the line end is a bare LF, so only the
    // themeName attribute of the root is what the choice is read from.
    writeThemeXml("<?xml version=\"1.0\"?>\n<somethingElse themeName=\"Night\"/>");
    const auto before = themeFile().loadFileAsString();

    ThemeManager themes;
    themes.setUp();
    EXPECT_EQ(themes.getCurrentThemeName(), "Night");
    EXPECT_TRUE(themes.getThemeImage().isValid());
    // The file is compared byte for byte, so merely reading the choice must not write it back in
    // the manager's own format.
    EXPECT_EQ(themeFile().loadFileAsString(), before) << "reading the choice does not rewrite it";
}

TEST_F(ThemeManagerTest, unusableThemeFilesFallBackToStandard)
{
    // Four unusable files: one that does not parse, a root without the attribute, an empty name,
    // and a valid name buried under 100 nested elements.
    const juce::String files[] = {"not xml at all <", "<theme/>", "<theme themeName=\"\"/>",
                                  // nested too deep for the framework's parser: refused before it reads
                                  "<theme themeName=\"Night\">" + juce::String::repeatedString("<a>", 100) +
                                      juce::String::repeatedString("</a>", 100) + "</theme>"};
    for (const auto& text : files)
    {
        SCOPED_TRACE(text.substring(0, 40));
        // The folder is wiped on each pass because the fall-back rewrites theme.xml, and the next
        // case must start from its own text.
        productFolder().deleteRecursively();
        writePicture(themesFolder().getChildFile("Standard.png"));
        writePicture(themesFolder().getChildFile("Night.png"));
        writeThemeXml(text);
        ThemeManager themes;
        themes.setUp();
        EXPECT_EQ(themes.getCurrentThemeName(), "Standard");
        const auto xml = juce::parseXML(themeFile());
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(xml->getStringAttribute("themeName"), "Standard");
    }
}

// Unlike an unusable file, a readable choice naming a missing picture causes no fall-back to
// Standard and no rewrite of the file.
TEST_F(ThemeManagerTest, savedThemeWithoutPictureLeavesNoThemeAndTheFileAsItIs)
{
    writePicture(themesFolder().getChildFile("Standard.png"));
    writeThemeXml("<theme themeName=\"Gone\"/>");
    ThemeManager themes;
    themes.setUp();
    EXPECT_EQ(themes.getCurrentThemeName(), "noTheme");
    EXPECT_EQ(themeFile().loadFileAsString(), "<theme themeName=\"Gone\"/>");
}

TEST_F(ThemeManagerTest, picturesInSubFoldersAreListedButNotApplied)
{
    writePicture(themesFolder().getChildFile("more").getChildFile("Deep.png"));
    writePicture(themesFolder().getChildFile("Light.png"));
    ThemeManager themes;
    themes.setUp();
    EXPECT_TRUE(themes.getThemeNames().contains("Deep"));
    EXPECT_TRUE(themes.getThemeNames().contains("Light"));
    // Exactly two names: the folder "more" is not itself listed, and the picture inside it is
    // listed by its bare name "Deep".
    EXPECT_EQ(themes.getThemeNames().size(), 2);

    // The second argument asks for the choice to be saved; the Light case below shows that saving
    // is what creates theme.xml, so a refused name writes nothing.
    themes.setTheme("Deep", true);
    EXPECT_EQ(themes.getCurrentThemeName(), "noTheme");
    EXPECT_FALSE(themeFile().exists());

    themes.setTheme("Light", true);
    EXPECT_EQ(themes.getCurrentThemeName(), "Light");
    EXPECT_TRUE(themeFile().existsAsFile());
}

TEST_F(ThemeManagerTest, namesThatReachOutOfTheThemesFolderAreRefused)
{
    // Pictures a crafted name could point at.
    writePicture(productFolder().getChildFile("evil.png"));
    writePicture(themesFolder().getChildFile("more").getChildFile("Deep.png"));
    writePicture(productFolder().getChildFile("settings").getChildFile("x.png"));
    writePicture(themesFolder().getChildFile("Fine.png"));

    // Parent paths, both separator styles, "." and "..", the empty name and an absolute path are
    // all refused; the absolute path names a real top-level picture, so a name must be plain even
    // when it resolves inside the themes folder.
    const juce::String names[] = {
        "../evil", "more/Deep", "more\\Deep",    "..",
        ".",       "",          "../settings/x", themesFolder().getChildFile("Fine").getFullPathName()};
    for (const auto& name : names)
    {
        SCOPED_TRACE(name);
        ThemeManager themes;
        themes.setUp();
        // A fresh manager for each name; since the name is refused, nothing may be saved, and
        // theme.xml stays absent.
        themes.setTheme(name, true);
        EXPECT_EQ(themes.getCurrentThemeName(), "noTheme");
        EXPECT_FALSE(themeFile().exists());

        // The same name coming from "theme.xml".
        writeThemeXml("<theme themeName=\"" + name + "\"/>");
        // setThemeFromSettings reads theme.xml again on the same manager, so the same check covers
        // names coming from the file without a new setUp.
        themes.setThemeFromSettings();
        EXPECT_EQ(themes.getCurrentThemeName(), "noTheme");
        // Removed so that the next pass can again expect theme.xml not to exist after setTheme.
        themeFile().deleteFile();
    }
    // isPlainThemeName is static: spaces and digits are allowed, a slash is not.
    EXPECT_FALSE(ThemeManager::isPlainThemeName("a/b"));
    EXPECT_TRUE(ThemeManager::isPlainThemeName("Dark Blue 2"));
}

TEST_F(ThemeManagerTest, undecodablePictureBecomesThemeWithoutImageAndNewPicturesCanBeChosen)
{
    themesFolder().createDirectory();
    ASSERT_TRUE(themesFolder().getChildFile("Broken.png").replaceWithText("not a picture"));
    ThemeManager themes;
    themes.setUp();
    // An undecodable picture still becomes the current theme, with an invalid image instead of a
    // fall-back to another theme.
    themes.setTheme("Broken", false);
    EXPECT_EQ(themes.getCurrentThemeName(), "Broken");
    EXPECT_FALSE(themes.getThemeImage().isValid());

    // Added after the list was made.
    writePicture(themesFolder().getChildFile("Later.png"));
    // Later.png did not exist when setUp ran, yet it can be chosen, and afterwards it appears in
    // getThemeNames.
    themes.setTheme("Later", false);
    EXPECT_EQ(themes.getCurrentThemeName(), "Later");
    EXPECT_TRUE(themes.getThemeNames().contains("Later"));
}

TEST_F(ThemeManagerTest, pipesAndDevicesUnderThemeFileNamesAreNeitherWaitedOnNorRead)
{
    // A named pipe would block the reading, a device or a file of /proc feed bytes without end:
    // chosen, each is a theme whose picture cannot be read.
    auto makeSpecial = [](const juce::File& file, const char* linkTarget)
    {
        file.getParentDirectory().createDirectory();
        const auto path = file.getFullPathName().toRawUTF8();
        // symlink is used when a target is given and mkfifo otherwise; both return 0 on success,
        // and the path is streamed into the failure message.
        ASSERT_EQ(linkTarget != nullptr ? symlink(linkTarget, path) : mkfifo(path, 0644), 0) << path;
    };
    // On each pass theme.xml itself becomes a pipe, a link to /dev/zero, or a link to
    // /proc/self/pagemap, while the themes folder always holds the same three special pictures
    // beside Standard.png.
    for (const char* settingsTarget : {(const char*) nullptr, "/dev/zero", "/proc/self/pagemap"})
    {
        SCOPED_TRACE(settingsTarget != nullptr ? settingsTarget : "a named pipe");
        productFolder().deleteRecursively();
        writePicture(themesFolder().getChildFile("Standard.png"));
        makeSpecial(themesFolder().getChildFile("Pipe.png"), nullptr);
        makeSpecial(themesFolder().getChildFile("Zero.png"), "/dev/zero");
        makeSpecial(themesFolder().getChildFile("Pagemap.png"), "/proc/self/pagemap");
        makeSpecial(themeFile(), settingsTarget);

        ThemeManager themes;
        themes.setUp();
        EXPECT_EQ(themes.getCurrentThemeName(), "Standard") << "the unreadable settings file counts as none";
        EXPECT_TRUE(themes.getThemeImage().isValid());
        // The link into /proc looks like a regular file: it is listed.
        auto names = themes.getThemeNames();
        names.sort(false);
        // Sorted because the listing order is not fixed; the pipe and the /dev/zero link are left
        // out of the list, and only the /proc link is kept.
        EXPECT_EQ(names, juce::StringArray({"Pagemap", "Standard"}));
        for (const char* name : {"Pagemap", "Pipe", "Zero"})
        {
            // Saving is off, so the special theme.xml is never written to; even Pipe and Zero,
            // which are not listed, become current when named directly.
            themes.setTheme(name, false);
            EXPECT_EQ(themes.getCurrentThemeName(), name);
            EXPECT_FALSE(themes.getThemeImage().isValid()) << name;
        }
    }
}

TEST_F(ThemeManagerTest, aPictureNotShownMakesTheThemeCurrentAndIsToldOnceWhy)
{
    namespace crafted = testing_support::crafted_png;
    writePicture(themesFolder().getChildFile("Standard.png"));
    // Written anew for each case: each is a picture of its own.
    const auto sparseFile = [](const juce::File& file, juce::int64 size)
    {
        file.deleteFile();
        ASSERT_TRUE(file.create().wasOk());
        ASSERT_EQ(truncate(file.getFullPathName().toRawUTF8(), (off_t) size), 0);
    };
    const auto pictureFile = [](const juce::File& file, const juce::MemoryBlock& bytes)
    { ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize())); };
    // Each case is a name, a way to make its picture and the reason expected in the notice. Square
    // has 3000 x 3000 = 9,000,000 pixels, above 3840 x 2160 = 8,294,400; Side has 4097 x 8 =
    // 32,776 pixels, far under that limit, so only its side length refuses it; Heavy is 8 x 1024 x
    // 1024 + 1 = 8,388,609 bytes, one more than 8 MB.
    const struct
    {
        const char* name;
        std::function<void(const juce::File&)> make;
        const char* why;
    } cases[] = {
        {"Wider", [&](const juce::File& f) { pictureFile(f, crafted::blackOneBitGrey(3841, 2160)); },
         "it has more pixels than a picture of 3840 x 2160"},
        {"Taller", [&](const juce::File& f) { pictureFile(f, crafted::blackOneBitGrey(3840, 2161)); },
         "it has more pixels than a picture of 3840 x 2160"},
        // Neither side is longer than the wallpaper's longer side, yet the pixels are more.
        {"Square", [&](const juce::File& f) { pictureFile(f, crafted::blackOneBitGrey(3000, 3000)); },
         "it has more pixels than a picture of 3840 x 2160"},
        {"Side", [&](const juce::File& f) { pictureFile(f, crafted::blackOneBitGrey(4097, 8)); },
         "it is wider or taller than 4096 pixels"},
        {"Heavy", [&](const juce::File& f) { sparseFile(f, 8 * 1024 * 1024 + 1); }, "the file is larger than 8 MB"},
        {"Text", [&](const juce::File& f) { ASSERT_TRUE(f.replaceWithText("no picture")); },
         "it is no PNG picture, or a damaged one"},
        {"Pipe",
         [&](const juce::File& f)
         {
             f.deleteFile();
             ASSERT_EQ(mkfifo(f.getFullPathName().toRawUTF8(), 0644), 0);
         },
         "the file cannot be read"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The file takes the case's name plus ".png"; Standard.png, written once above, stays in
        // place across all cases.
        const auto file = themesFolder().getChildFile(juce::String(c.name) + ".png");
        c.make(file);
        ThemeManager menu;
        menu.setUp();
        menu.setTheme(c.name, true);
        EXPECT_EQ(menu.getCurrentThemeName(), c.name);
        EXPECT_FALSE(menu.getThemeImage().isValid());
        // The notice is one exact sentence that quotes the theme name and appends the case's
        // reason; the second call shows that taking it clears it.
        EXPECT_EQ(menu.takePictureNotice(),
                  "The picture of the theme \"" + juce::String(c.name) + "\" is not shown: " + c.why + ".");
        EXPECT_EQ(menu.takePictureNotice(), "");

        // Every later window applies it the same way, without telling again.
        ThemeManager laterWindow;
        // This setUp finds c.name only because the menu's setTheme(..., true) saved it to
        // theme.xml.
        laterWindow.setUp();
        EXPECT_EQ(laterWindow.getCurrentThemeName(), c.name);
        EXPECT_FALSE(laterWindow.getThemeImage().isValid());
        EXPECT_EQ(laterWindow.takePictureNotice(), "");
    }

    // A shown picture has nothing to tell.
    ThemeManager themes;
    themes.setUp();
    // Chosen without saving, so theme.xml still names the last case; the check is only that a
    // decoded picture carries no notice.
    themes.setTheme("Standard", false);
    EXPECT_TRUE(themes.getThemeImage().isValid());
    EXPECT_EQ(themes.takePictureNotice(), "");
}

TEST_F(ThemeManagerTest, picturesTooLargeOrNotPngBecomeThemesWithoutPictureInEveryLaterWindow)
{
    // Each claims a picture of gigabytes in a few bytes: the framework's readers would allocate
    // what the header claims. Chosen in the menu (setTheme with saving), and in every window
    // opened afterwards (a new look and feel sets the saved theme up), each is a theme without
    // picture, refused from its header.
    namespace crafted = testing_support::crafted_png;
    const juce::uint8 gif[] = {'G',  'I',  'F',  '8',  '9', 'a', 0xff, 0xff, 0xff, 0xff, 0x00, 0x00,
                               0x00, ',',  0,    0,    0,   0,   0xff, 0xff, 0xff, 0xff, 0x00, 0x02,
                               0x02, 0x44, 0x01, 0x00, ';', 0,   0,    0,    0,    0,    0};
    // Pins the table at 35 bytes, so any edit that changes its length fails at compile time.
    static_assert(sizeof(gif) == 35);
    juce::MemoryOutputStream jpeg;
    {
        juce::Image image(juce::Image::RGB, 16, 16, true);
        // A blank 16 x 16 image, encoded as JPEG in memory, gives a valid picture of another
        // format to store under a .png name.
        juce::JPEGImageFormat().writeImageToStream(image, jpeg);
    }
    // Huge, at 16384 x 16384, breaks both the side and the pixel limits; Wide, at 4096 x 2048 =
    // 8,388,608 pixels, has no side above 4096 but still exceeds 8,294,400 pixels.
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } cases[] = {
        {"Gif", juce::MemoryBlock(gif, sizeof(gif))},
        {"Huge", crafted::blackOneBitGrey(16384, 16384)},
        {"Wide", crafted::blackOneBitGrey(4096, 2048)},
        {"Jpeg", jpeg.getMemoryBlock()},
    };
    writePicture(themesFolder().getChildFile("Standard.png"));
    // Every file is written before any manager runs, so each setUp sees the same folder.
    for (const auto& c : cases)
        ASSERT_TRUE(themesFolder()
                        .getChildFile(juce::String(c.name) + ".png")
                        .replaceWithData(c.bytes.getData(), c.bytes.getSize()));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ThemeManager menu;
        menu.setUp();
        menu.setTheme(c.name, true);
        EXPECT_EQ(menu.getCurrentThemeName(), c.name);
        EXPECT_FALSE(menu.getThemeImage().isValid());

        // Each case's menu saves its own choice, so this later manager reapplies that same case
        // and must refuse its picture again.
        ThemeManager laterWindow;
        laterWindow.setUp();
        EXPECT_EQ(laterWindow.getCurrentThemeName(), c.name);
        EXPECT_FALSE(laterWindow.getThemeImage().isValid());
    }
    // The largest picture shown, an ordinary 4K wallpaper, is kept whole and told about to no one.
    const auto largest = crafted::blackOneBitGrey(3840, 2160);
    ASSERT_TRUE(themesFolder().getChildFile("Largest.png").replaceWithData(largest.getData(), largest.getSize()));
    ThemeManager themes;
    themes.setUp();
    themes.setTheme("Largest", false);
    EXPECT_EQ(themes.getThemeImage().getBounds(), juce::Rectangle<int>(3840, 2160));
    // The bottom-right pixel reads black, so the picture was decoded through its last row and
    // column at full size.
    EXPECT_EQ(themes.getThemeImage().getPixelAt(3839, 2159), juce::Colours::black);
    EXPECT_EQ(themes.takePictureNotice(), "");
}
