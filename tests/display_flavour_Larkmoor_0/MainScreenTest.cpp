// The main screen of variant "0" in the editor: its layout, the page and screen buttons, the
// preview sound switch and its SoundFont menu, the help screen's links, the About box, the
// settings-folder error and the slots of the page view and the sub-project view.

#include "app/HelpPages.h"
#include "app/PluginModel.h"
#include "core/Clock.h"
#include "host/SynthAudioSource.h"
#include "persistence/LoadSave.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/SoundFontFixture.h"
#include "support/StubAudioProcessor.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <memory>

using testing_support::pumpPendingMessages;

namespace
{
    /** A variant "0" instance whose preview synthesizer plays from the fixture's sounds folders,
        and its open window. */
    struct MainScreenTest : SoundFontFixture
    {
        testing_support::FakeUserDialogs dialogs;
        testing_support::FakeFirstStartDialog firstStart;
        testing_support::StubAudioProcessor processor;
        // Both are held by pointer so that `open()` can build them late (after a test has prepared
        // its folders) and `TearDown()` can destroy them in a fixed order.
        std::unique_ptr<PluginModel> model;
        std::unique_ptr<PentaroAudioProcessorEditor> editor;

        /** Opens the window at the size of the variables, or at `width` x `height` when given. */
        void open(int width = 0, int height = 0)
        {
            // The model gets a factory for its preview synthesizer that builds a SynthAudioSource
            // over the fixture's `library()`. `synth()` below downcasts `previewSynth` to that
            // type and dereferences it, so it depends on this factory.
            model = std::make_unique<PluginModel>([this] { return std::make_unique<SynthAudioSource>(library()); });
            // With the default width of 0, `uiWidth` and `uiHeight` are left alone, so the window
            // opens at whatever size the model already holds.
            if (width > 0)
            {
                // The size is written into the model before the editor exists. The layout test
                // then finds the editor at exactly 1100 x 660, so the editor must take its size
                // from these variables when it is built.
                model->intVariables.set("uiWidth", width);
                model->intVariables.set("uiHeight", height);
            }
            editor = std::make_unique<PentaroAudioProcessorEditor>(processor, *model);
            // Anything the construction posted to the message queue runs here, before a test looks
            // at the window.
            pumpPendingMessages();
        }

        void TearDown() override
        {
            // The editor is built on `*model` by reference, so it has to go first; destroying the
            // model before it would leave the editor pointing at a destroyed model. The pump
            // afterwards handles whatever the destruction posted.
            editor.reset();
            model.reset();
            pumpPendingMessages();
        }

        /** A copy of the build's factory piano in the user's sounds folder, under `name`. */
        void addSoundFont(const juce::String& name)
        {
            // The source is the factory piano under the build directory given by the macro. The
            // ASSERTs stop the test early if the file is absent or the copy fails.
            const juce::File piano(juce::String(LARKMOOR_BUILD_DIR) + "/tools/factoryarchive/content/Grand Piano.sf2");
            ASSERT_TRUE(piano.existsAsFile());
            // The copy lands in the user folder as `name + ".sf2"`. The synth later lists it under
            // `name`: the menu test expects "Soft Keys" among `getAvailableSoundFontNames()`.
            ASSERT_TRUE(piano.copyFileTo(userFolder.getChildFile(name + ".sf2")));
        }

        // The main screen sits inside the editor's full-screen component. `bar()` is its border
        // strip holding the page buttons, screen buttons, sound switch and version label.
        MainScreenComponent& mainScreen() { return editor->getFullScreenComponent().mainScreen; }
        MainScreenBorderComponent& bar() { return mainScreen().borderComponent; }
        SynthAudioSource& synth() { return *dynamic_cast<SynthAudioSource*>(model->previewSynth.get()); }
    };
}

TEST_F(MainScreenTest, layoutOfTheBarAndTheScreens)
{
    // A SoundFont is added so the sound menu button shows beside a 35 px sound button. Without
    // one, the sound button widens to 50 px (see the sound test).
    addSoundFont("Grand Piano");
    // The size the main screen was drawn for: the help picture under the bar.
    open(1100, 660);
    ASSERT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 1100, 660));
    auto& screen = mainScreen();
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(screen.getBounds(), juce::Rectangle<int>(0, 0, 1100, 660));

    // The screens share the space under the 50 px bar: 660 - 50 = 610 high, at y 50.
    const juce::Rectangle<int> area(0, 50, 1100, 610);
    EXPECT_EQ(bar().getBounds(), juce::Rectangle<int>(0, 0, 1100, 50));
    EXPECT_EQ(screen.pagesComponent.getBounds(), area);
    EXPECT_EQ(screen.presetsComponent.getBounds(), area);
    EXPECT_EQ(screen.settingsComponent.getBounds(), area);
    auto& browser = screen.presetsComponent.tagBrowser;
    // The browser is inset 22 px left and right (1100 - 44 = 1056) and 10 px top and bottom (610 -
    // 20 = 590).
    EXPECT_EQ(browser.getBounds(), juce::Rectangle<int>(22, 10, 1056, 590));
    EXPECT_EQ(browser.presetList.getBounds(), juce::Rectangle<int>(260, 0, 418, 590));
    // The cover image runs to the browser's right edge: 688 + 368 = 1056, the browser's width.
    EXPECT_EQ(browser.presetCoverImage.getBounds(), juce::Rectangle<int>(688, 1, 368, 186)) << "up to the edge";
    EXPECT_EQ(browser.packageViewport.getBounds(), juce::Rectangle<int>(688, 252, 364, 338));
    EXPECT_EQ(browser.rescanButton.getBounds(), juce::Rectangle<int>(960, 211, 60, 20));
    EXPECT_EQ(browser.addPackageButton.getBounds(), juce::Rectangle<int>(1024, 211, 24, 20));

    // A 50 px bar: the bar proper is 49 px; buttons 26 px high centred in it, y = 11, height 27.
    const struct
    {
        const char* name;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    } children[] = {
        {"page 1", bar().pageButtons[0], {22, 11, 28, 27}},
        {"page 12", bar().pageButtons[11], {22 + 11 * 28, 11, 28, 27}},
        {"More", &bar().moreButton, {1013, 11, 65, 27}},
        {"Presets", &bar().presetsButton, {931, 11, 82, 27}},
        {"Sequencer", &bar().sequencerButton, {841, 11, 90, 27}},
        {"version", &bar().versionLabel, {425, 15, 120, 20}},
        {"sound beside its menu", &bar().soundButton, {617, 11, 35, 27}},
        {"...", &bar().soundMenuButton, {648, 11, 24, 27}},
        {"MIDI drag", bar().midiDragDropComponent.get(), {710, 11, 89, 27}},
    };
    // Each listed child must sit exactly at its bounds and be visible. For example, page 12 starts
    // at 22 + 11 * 28 = 330 and ends at 358.
    for (const auto& c : children)
    {
        EXPECT_EQ(c.component->getBounds(), c.bounds) << c.name;
        EXPECT_TRUE(c.component->isVisible()) << c.name;
    }
    EXPECT_EQ(bar().versionLabel.getText(), "Larkmoor v1.0.0");

    // The product's own window is narrower: the middle of the bar closes up, nothing overlaps, and
    // the preset browser keeps its right column inside.
    editor->setSize(900, 510);
    // Every pair of visible, non-empty children of the bar is checked for overlap. The sound
    // button and its menu button are exempt in both orders, because they overlap at full width
    // too: 617 + 35 = 652 runs past the menu button's 648.
    for (auto* first : bar().getChildren())
        for (auto* second : bar().getChildren())
            if (first != second && first->isVisible() && second->isVisible() && !first->getBounds().isEmpty() &&
                !(first == &bar().soundButton && second == &bar().soundMenuButton) &&
                !(first == &bar().soundMenuButton && second == &bar().soundButton))
            {
                EXPECT_FALSE(first->getBounds().intersects(second->getBounds()))
                    << first->getName() << " / " << second->getName();
            }
    EXPECT_LE(bar().midiDragDropComponent->getRight(), bar().sequencerButton.getX());
    EXPECT_GE(bar().versionLabel.getX(), bar().pageButtons[11]->getRight());
    // A child may end one pixel past the browser's width.
    for (auto* child : browser.getChildren())
        EXPECT_LE(child->getRight(), browser.getWidth() + 1) << child->getName();
    EXPECT_GE(browser.presetList.getWidth(), 200);

    // A 30 px bar still centres its buttons; a 40 px window leaves nothing for the screens.
    bar().setSize(900, 30);
    // With a 30 px bar the bar proper is 29 px, and (29 - 27) / 2 = 1 places the 27 px buttons at
    // y 1, just as (49 - 27) / 2 = 11 does in the 50 px bar.
    EXPECT_EQ(bar().pageButtons[0]->getBounds(), juce::Rectangle<int>(22, 1, 28, 27));
    // A 40 px window gives all of its height to the bar, so the screens below get a height of 0.
    editor->setSize(900, 40);
    EXPECT_EQ(bar().getHeight(), 40);
    EXPECT_EQ(screen.pagesComponent.getHeight(), 0);

    // A narrow bar: the page buttons and the screen buttons shrink to what is left.
    editor->setSize(100, 510);
    // At 100 px the page buttons start at 22 in steps of 28: button 2 spans 78..106 and is cut at
    // 100, and button 3 gets no width at all.
    EXPECT_EQ(bar().pageButtons[2]->getBounds().getRight(), 100);
    EXPECT_EQ(bar().pageButtons[3]->getWidth(), 0);
    // From the right, More keeps its 65 px (13..78, with the 22 px margin after it), Presets gets
    // the remaining 13 px, and Sequencer gets nothing.
    EXPECT_EQ(bar().moreButton.getBounds(), juce::Rectangle<int>(13, 11, 65, 27));
    EXPECT_EQ(bar().presetsButton.getBounds(), juce::Rectangle<int>(0, 11, 13, 27));
    EXPECT_EQ(bar().sequencerButton.getWidth(), 0);
}

TEST_F(MainScreenTest, pageButtonsMakeTheirPageCurrentAndScreenButtonsChooseTheScreen)
{
    open();
    auto& screen = mainScreen();
    // Page buttons and screen buttons belong to two separate radio groups, so choosing a screen
    // never clears the page toggle, and the reverse.
    for (auto* button : bar().pageButtons)
        EXPECT_EQ(button->getRadioGroupId(), MainScreenBorderComponent::pageButtonRadioGroup);
    for (auto* button : {&bar().sequencerButton, &bar().presetsButton, &bar().moreButton})
        EXPECT_EQ(button->getRadioGroupId(), MainScreenBorderComponent::screenButtonRadioGroup);
    EXPECT_TRUE(bar().pageButtons[0]->getToggleState());

    // `triggerClick` delivers the click through the message queue, so the pump is what lets the
    // page change actually happen before the checks.
    bar().pageButtons[4]->triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(model->getCurrentPageNumber(), 4);
    for (int i = 0; i < bar().pageButtons.size(); ++i)
        EXPECT_EQ(bar().pageButtons[i]->getToggleState(), i == 4) << i;
    EXPECT_EQ(screen.pagesComponent.currentPageIndex, 4);

    // A page switch from elsewhere (a page-switch note) moves the toggle too.
    model->setCurrentPageNumber(7, false);
    pumpPendingMessages();
    EXPECT_TRUE(bar().pageButtons[7]->getToggleState());
    EXPECT_FALSE(bar().pageButtons[4]->getToggleState());
    EXPECT_EQ(screen.pagesComponent.currentPageIndex, 7);

    // The first opening shows the help screen.
    EXPECT_EQ(model->mainScreenPage, 2);
    // The list ends on the sequencer again, to show that leaving the help screen hides it.
    const struct
    {
        juce::TextButton* button;
        int page;
        juce::Component* shown;
    } screens[] = {{&bar().sequencerButton, 0, &screen.pagesComponent},
                   {&bar().presetsButton, 1, &screen.presetsComponent},
                   {&bar().moreButton, 2, &screen.settingsComponent},
                   {&bar().sequencerButton, 0, &screen.pagesComponent}};
    for (const auto& s : screens)
    {
        s.button->triggerClick();
        pumpPendingMessages();
        EXPECT_EQ(model->mainScreenPage, s.page);
        for (auto* candidate : std::initializer_list<juce::Component*>{&screen.pagesComponent, &screen.presetsComponent,
                                                                       &screen.settingsComponent})
            EXPECT_EQ(candidate->isVisible(), candidate == s.shown) << s.page;
        EXPECT_TRUE(s.button->getToggleState());
    }
    // After the last switch, back to the sequencer, More is no longer toggled, since its radio
    // group allows one toggled button.
    EXPECT_FALSE(bar().moreButton.getToggleState());
}

TEST_F(MainScreenTest, soundButtonSwitchesTheSoundOffAndBackOn)
{
    for (const bool withSoundFont : {true, false})
    {
        SCOPED_TRACE(withSoundFont ? "with a SoundFont" : "without SoundFonts");
        // The user folder is emptied on each pass, so the first pass's SoundFont copy does not
        // leak into the second.
        userFolder.deleteRecursively();
        userFolder.createDirectory();
        if (withSoundFont)
            addSoundFont("Grand Piano");
        open();
        // Change notices reach the host only after the model's first seconds.
        model->constructionTime = Clock::nowMs() - PluginModel::hostNoticeQuietPeriodMs - 1000.0;

        // "On" means the SoundFont sound when a SoundFont exists, and the sine sound otherwise.
        const int onMode = withSoundFont ? SynthAudioSource::modeSoundFont : SynthAudioSource::modeSine;
        EXPECT_EQ(synth().getMode(), SynthAudioSource::modeOff) << "this flavour starts silent";
        EXPECT_FALSE(bar().soundButton.getToggleState());
        EXPECT_EQ(bar().soundMenuButton.isVisible(), withSoundFont);
        // Without SoundFonts the menu button is hidden and the sound button takes its room, 50 px
        // instead of 35.
        EXPECT_EQ(bar().soundButton.getWidth(), withSoundFont ? 35 : 50);

        // Three clicks in turn: on, off, on. Each one must change the mode, the readiness, both
        // toggles and the model's change number.
        for (const int expected : {onMode, (int) SynthAudioSource::modeOff, onMode})
        {
            // The change number is read before each click. With the construction time pushed past
            // the quiet period, every switch must bump it.
            const int changeBefore = model->internalChangeNumber.load();
            bar().soundButton.triggerClick();
            pumpPendingMessages();
            EXPECT_EQ(synth().getMode(), expected);
            EXPECT_EQ(synth().isNotReady(), expected == SynthAudioSource::modeOff);
            EXPECT_EQ(bar().soundButton.getToggleState(), expected != SynthAudioSource::modeOff);
            EXPECT_EQ(bar().soundMenuButton.getToggleState(), expected != SynthAudioSource::modeOff);
            EXPECT_NE(model->internalChangeNumber.load(), changeBefore) << "the host was told";
        }

        // Both are destroyed before the next pass opens a fresh editor and model, editor first as
        // in `TearDown()`.
        editor.reset();
        model.reset();
    }
}

TEST_F(MainScreenTest, soundFontMenuTicksTheSoundAndChangesTheSineSoundNot)
{
    addSoundFont("Grand Piano");
    addSoundFont("Soft Keys");
    open();
    const auto names = synth().getAvailableSoundFontNames();
    ASSERT_EQ(names.size(), 2);
    // Menu item IDs are the name's index + 1, and 0 means no choice (see the call with 0 below).
    // If "Soft Keys" were missing, `indexOf` would give -1 and thus 0, which the ASSERT rejects.
    const int soft = names.indexOf("Soft Keys") + 1;
    ASSERT_GT(soft, 0);

    // The sine sound is switched on first. The SoundFont name stays the first one found, as the
    // next ASSERT shows.
    synth().setUsingSineWaveSound();
    pumpPendingMessages();
    ASSERT_EQ(synth().getMode(), SynthAudioSource::modeSine);
    ASSERT_EQ(synth().getSoundName(), "Grand Piano");

    // The menu lists every SoundFont with the current sound ticked.
    auto menu = bar().createSoundFontMenu(names);
    juce::StringArray items, ticked;
    // The menu is walked item by item, to collect all texts and the ticked ones.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        items.add(it.getItem().text);
        if (it.getItem().isTicked)
            ticked.add(it.getItem().text);
    }
    EXPECT_EQ(items, names);
    EXPECT_EQ(ticked, juce::StringArray(synth().getSoundName()));

    // Chosen while the sine sound plays: only the name changes.
    bar().soundFontChosen(names, soft);
    EXPECT_EQ(synth().getMode(), SynthAudioSource::modeSine);
    EXPECT_EQ(synth().getSoundName(), "Soft Keys");
    // A result of 0, as when the menu is dismissed, leaves the chosen name untouched.
    bar().soundFontChosen(names, 0);
    EXPECT_EQ(synth().getSoundName(), "Soft Keys") << "no choice";

    // The next switch to the SoundFont sound (sound off, then on) plays the chosen one.
    bar().soundButton.triggerClick();
    // Sine was on, so the first click turns the sound off, and this second click turns it back on
    // in SoundFont mode with the newly chosen name. One pump handles both queued clicks.
    bar().soundButton.triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(synth().getMode(), SynthAudioSource::modeSoundFont);
    EXPECT_EQ(synth().getSoundName(), "Soft Keys");
}

TEST_F(MainScreenTest, helpScreenOpensTheInstalledHelpPagesAndTheAboutBoxNamesThem)
{
    // Opening the window installs the factory content, help pages included.
    open();
    // The marker file written by the version manager shows that opening the window installed the
    // factory content.
    ASSERT_TRUE(model->versionManager->getMarkerFile().existsAsFile());
    auto& help = mainScreen().settingsComponent;
    juce::Array<juce::URL> opened;
    // The page opener is replaced with a recorder, so the clicks below open nothing and the test
    // can check the URLs.
    help.openWebPage = [&opened](const juce::URL& url) { opened.add(url); };

    // The four link areas are clicked in order. The first two both lead to the quick start, as the
    // `pages` list below expects.
    for (auto* overlay : {&help.overlay1, &help.overlay2, &help.overlay3, &help.overlay4})
        overlay->triggerClick();
    pumpPendingMessages();
    // The page sequencer's own quick start, not the generator's beside it in the shared folder.
    const auto quickStart = HelpPages::page(HelpPages::pageSequencerQuickStart);
    const juce::File pages[] = {quickStart, quickStart, HelpPages::page(HelpPages::sequences),
                                HelpPages::page(HelpPages::manual)};
    ASSERT_EQ(opened.size(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(opened[i].getScheme(), "file");
        EXPECT_EQ(opened[i].getLocalFile(), pages[i]);
        EXPECT_TRUE(pages[i].existsAsFile()) << pages[i].getFullPathName();
        EXPECT_TRUE(pages[i].isAChildOf(LoadSave::baseDirectory()));
    }
    EXPECT_TRUE(dialogs.notices.empty());
    EXPECT_EQ(help.infoLabel.getText(),
              "Larkmoor is made by Ondrevox.\nHelp pages: " + HelpPages::folder().getFullPathName() +
                  "\nStart with: sequencer-quickstart.html");

    // A page the user deleted is not opened; the notice names the missing file.
    ASSERT_TRUE(HelpPages::page(HelpPages::sequences).deleteFile());
    // With the sequences page deleted, clicking its link records no URL and instead raises one
    // notice that names the missing file.
    help.overlay3.triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(opened.size(), 4);
    ASSERT_EQ(dialogs.notices.size(), 1u);
    EXPECT_EQ(dialogs.notices[0].title, HelpPages::missingPageTitle);
    EXPECT_TRUE(dialogs.notices[0].message.contains(HelpPages::page(HelpPages::sequences).getFullPathName()));
    // The notices are cleared so that the About box's notice is the only one checked below.
    dialogs.notices.clear();

    // At the picture's own size the click areas lie where the picture has its links; smaller,
    // they shrink with the picture and stay over them.
    help.setSize(1100, 610);
    EXPECT_EQ(help.overlay1.getBounds(), juce::Rectangle<int>(389, 38, 316, 344));
    EXPECT_EQ(help.overlay4.getBounds(), juce::Rectangle<int>(29, 326, 294, 56));
    EXPECT_EQ(help.infoLabel.getBounds(), juce::Rectangle<int>(0, 610 - 89, 1100, 89));
    // Half the picture's size in each direction: the link areas must shrink with it.
    help.setSize(550, 305);
    EXPECT_EQ(help.overlay2.getBounds(), juce::Rectangle<int>(14, 84, 148, 29));

    // A mouse-up on the bar whose event component is the version label is what opens the About
    // box.
    bar().mouseUp(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                   0.0f, &bar().versionLabel, &bar().versionLabel, juce::Time::getCurrentTime(), {},
                                   juce::Time::getCurrentTime(), 1, false));
    ASSERT_EQ(dialogs.notices.size(), 1u);
    EXPECT_EQ(dialogs.notices[0].icon, UserDialogs::Icon::none);
    EXPECT_EQ(dialogs.notices[0].title, "About Larkmoor v1.0.0");
    EXPECT_EQ(dialogs.notices[0].message,
              "Build date: 2021-05-23\n\nMade by Ondrevox.\nHelp pages: " + HelpPages::folder().getFullPathName() +
                  "\nStart with: sequencer-quickstart.html");
    EXPECT_EQ(dialogs.notices[0].buttons, juce::StringArray("OK"));
}

TEST_F(MainScreenTest, theWindowTellsTheModelItIsVisible)
{
    open();
    // The flag is cleared first, so only the editor's handling of the resize and the pumped
    // messages can set it again.
    model->uiVisible = false;
    editor->setSize(880, 500);
    pumpPendingMessages();
    EXPECT_TRUE(model->uiVisible);
}

TEST_F(MainScreenTest, slotsOfThePageViewAndTheSubProjectView)
{
    open();
    auto& screen = mainScreen();
    // The page view must fill the pages screen exactly.
    auto* pageView = screen.pagesComponent.getPageView();
    ASSERT_NE(pageView, nullptr);
    EXPECT_EQ(pageView->getBounds(), screen.pagesComponent.getLocalBounds());

    juce::Component subProjectView;
    screen.setSubProjectView(&subProjectView);
    // On every screen page, 0 to 2, a sub-project view takes the whole area under the bar and
    // hides all three screens.
    for (int page : {0, 1, 2})
    {
        model->setMainScreenPage(page);
        pumpPendingMessages();
        EXPECT_TRUE(subProjectView.isVisible());
        EXPECT_EQ(subProjectView.getBounds(), juce::Rectangle<int>(0, 50, 1100, 610));
        EXPECT_FALSE(screen.pagesComponent.isVisible());
        EXPECT_FALSE(screen.presetsComponent.isVisible());
        EXPECT_FALSE(screen.settingsComponent.isVisible());
    }
    // Passing `nullptr` removes the view from the screen and brings back the screen of the last
    // page set, 2, which is the settings screen.
    screen.setSubProjectView(nullptr);
    EXPECT_EQ(subProjectView.getParentComponent(), nullptr);
    EXPECT_TRUE(screen.settingsComponent.isVisible());
}

TEST_F(MainScreenTest, unwritableSettingsFolderLeavesOnlyTheErrorText)
{
    // The model is built without a preview-synth factory, and the screen without an editor. The
    // two fields make it report a settings folder it cannot write.
    model = std::make_unique<PluginModel>();
    model->settingsFolderNotWritable = true;
    model->settingsErrorText = "Error: It is not possible to write to the settings directory.";
    MainScreenComponent screen(model.get());
    screen.setSize(900, 510);
    EXPECT_EQ(screen.getNumChildComponents(), 0);

    juce::Component subProjectView;
    // Even a sub-project view is not added while the settings folder is unwritable; the screen
    // keeps no children.
    screen.setSubProjectView(&subProjectView);
    EXPECT_EQ(screen.getNumChildComponents(), 0);

    // The error text is drawn light on a dark background: more than 50 near-white pixels, and a
    // dark corner.
    const auto image = screen.createComponentSnapshot(screen.getLocalBounds());
    int white = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            white += image.getPixelAt(x, y).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT(white, 50);
    EXPECT_LT(image.getPixelAt(5, 5).getBrightness(), 0.5f);
}

TEST_F(MainScreenTest, aPresetChosenInTheBrowserLoadsIntoTheCurrentPage)
{
    open();
    auto* source = model->getPage(0);
    // The pattern set on page 0 is saved as a preset file, and the scan lets the browser list it.
    source->getPatternModels()[0]->setFromPatternString("0|1|2|3");
    const auto preset = LoadSave::presetsDirectory().getChildFile("Bass/Deep.pge");
    ASSERT_TRUE(preset.getParentDirectory().createDirectory());
    ASSERT_TRUE(model->loadSave->getXmlForPageModel(source, 0, true)->writeTo(preset));
    model->tagBrowserDataModel->scanBaseDirectoryNonThreaded(nullptr);

    // The current page is 3, so the test can show that the preset loads into the current page
    // rather than into page 0, where it came from.
    model->setCurrentPageNumber(3, false);
    bar().presetsButton.triggerClick();
    pumpPendingMessages();
    auto& browser = mainScreen().presetsComponent.tagBrowser;
    ASSERT_TRUE(mainScreen().presetsComponent.isVisible());
    const int row = browser.presetPaths.indexOf(preset.getFullPathName());
    ASSERT_GE(row, 0);
    // The browser's clock is replaced by a counter: each call returns one more than the last,
    // starting from the last selection time, so every reading comes after that selection.
    juce::int64 now = browser.lastSelectionTime;
    browser.secondsNow = [&now] { return ++now; };

    // Selecting the preset's row alone loads it into page 3. Page 3's first pattern then reads
    // "0|1|2|3".
    browser.presetList.selectRow(row);
    pumpPendingMessages();
    EXPECT_EQ(model->getPage(3)->getPatternModels()[0]->getPatternString(), "0|1|2|3");

    const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &browser.presetList, &browser.presetList, juce::Time::getCurrentTime(), {},
                                 juce::Time::getCurrentTime(), 2, false);
    // A double click on the row also switches to the sequencer screen, showing the pages component
    // and toggling the Sequencer button.
    browser.listBoxItemDoubleClicked(row, click);
    pumpPendingMessages();
    EXPECT_EQ(model->mainScreenPage, 0);
    EXPECT_TRUE(mainScreen().pagesComponent.isVisible());
    EXPECT_TRUE(bar().sequencerButton.getToggleState());
}
