// The editor shell of the generator flavour: its screens, size, the settings-folder error screen,
// the first-run marker, the look and feel shared by several open windows, and the pointers the
// plug-in model keeps to the open window.

#include "RenderedWidgets.h"
#include "app/PluginModel.h"
#include "app/SettingsHelper.h"
#include "core/BuildFlavour.h"
#include "core/Tools.h"
#include "editing/MidiConverterComponent.h"
#include "generator/GeneratorModel.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/StubAudioProcessor.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <memory>

using testing_support::countPixels;
using testing_support::pumpPendingMessages;

namespace
{
    // The first-run marker's path in the settings directory; the cases delete it to make an
    // opening a first one, or put a folder in its place.
    juce::File marker()
    {
        return LoadSave::settingsDirectory().getChildFile(PentaroAudioProcessorEditor::firstRunMarkerFileName);
    }

    // A stub processor and a model that each open() builds a fresh editor over, so the effects an
    // opening leaves on the model can be checked after that window is gone.
    struct Instance
    {
        testing_support::StubAudioProcessor processor;
        PluginModel model;
        std::unique_ptr<PentaroAudioProcessorEditor> open()
        {
            return std::make_unique<PentaroAudioProcessorEditor>(processor, model);
        }
    };

    // The fake dialogs are declared before the instance, so by the language's reverse destruction
    // order they outlive every window the instance opens.
    struct EditorShell : ::testing::Test
    {
        testing_support::FakeUserDialogs dialogs;
        // The window's first layout tells the model that it is visible, which shows this dialog
        // at the product's first opening.
        testing_support::FakeFirstStartDialog firstStartDialog;
        Instance instance;
        PluginModel& model = instance.model;

        // Pumping before and after each case dispatches messages left by earlier windows, so none
        // of them reaches the next case's recorders or model.
        void SetUp() override { pumpPendingMessages(); }
        void TearDown() override { pumpPendingMessages(); }
    };
}

TEST_F(EditorShell, generatorFlavourShowsOnlyTheGeneratorViewAtItsSize)
{
    auto editor = instance.open();
    EXPECT_EQ(editor->getWidth(), 900);
    EXPECT_EQ(editor->getHeight(), 510);

    auto& screens = editor->getFullScreenComponent();
    EXPECT_EQ(screens.getBounds(), juce::Rectangle<int>(0, 0, 900, 510));
    ASSERT_NE(screens.generatorView, nullptr);
    ASSERT_NE(screens.midiConverterComponent, nullptr);
    EXPECT_TRUE(screens.generatorView->isVisible());
    EXPECT_EQ(screens.generatorView->getBounds(), screens.getLocalBounds());
    // The other screens stay children of the full-screen component at its full size and are only
    // hidden, so switching screens changes just their visibility.
    for (auto* hidden :
         {static_cast<juce::Component*>(&screens.mainScreen), static_cast<juce::Component*>(&screens.patternPage),
          static_cast<juce::Component*>(screens.midiConverterComponent.get())})
    {
        EXPECT_FALSE(hidden->isVisible()) << hidden->getName();
        EXPECT_EQ(hidden->getParentComponent(), &screens);
        EXPECT_EQ(hidden->getBounds(), screens.getLocalBounds()) << hidden->getName();
    }

    // The model's three back-pointers are set while the window lives and cleared again by its
    // destruction below.
    EXPECT_EQ(model.editor, editor.get());
    EXPECT_EQ(model.lookAndFeel, &editor->getPluginLookAndFeel());
    EXPECT_EQ(model.fullScreenComponent, &screens);
    EXPECT_NE(dynamic_cast<PluginLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "a look of the plug-in's is the default while a window is open";
    EXPECT_EQ(&editor->getLookAndFeel(), &editor->getPluginLookAndFeel());
    EXPECT_EQ(&screens.getLookAndFeel(), &editor->getPluginLookAndFeel());

    // The converter opens over the other screens.
    editor->showMidiConverterView();
    EXPECT_TRUE(screens.midiConverterComponent->isVisible());

    // Destroying the editor must null every pointer the model kept, so model code never reaches a
    // deleted window.
    editor.reset();
    EXPECT_EQ(model.editor, nullptr);
    EXPECT_EQ(model.lookAndFeel, nullptr);
    EXPECT_EQ(model.fullScreenComponent, nullptr);
}

TEST_F(EditorShell, unwritableSettingsFolderShowsOnlyTheCentredErrorText)
{
    // Set before open(), since the editor chooses the error screen while it is built.
    model.settingsFolderNotWritable = true;
    model.settingsErrorText = "Error: It is not possible to write to the settings directory.\nSecond line";
    auto editor = instance.open();
    auto& screens = editor->getFullScreenComponent();
    EXPECT_FALSE(screens.generatorView->isVisible());
    for (auto* child : screens.getChildren())
        EXPECT_FALSE(child->isVisible()) << child->getName();

    const auto image = editor->createComponentSnapshot(editor->getLocalBounds());
    const juce::Colour background(PluginLookAndFeel::windowBackground);
    EXPECT_EQ(image.getPixelAt(5, 5), background);
    // (450, 500) lies at the bottom centre, below the text, so it must still be plain background.
    EXPECT_EQ(image.getPixelAt(450, 500), background);

    // The white text: its bounding box is centred horizontally, and its first baseline is at the
    // middle of the window.
    juce::Rectangle<int> text;
    // Every pixel brighter than 0.9 counts as text, and their union is the text's bounding box.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.9f)
                text = text.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : text.getUnion({x, y, 1, 1});
    ASSERT_FALSE(text.isEmpty());
    // Centred means equal margins within 4 px: text spanning 300 to 600 leaves 300 on the left and
    // 900 - 600 = 300 on the right.
    EXPECT_NEAR(text.getX(), 900 - text.getRight(), 4);
    // 255 is half of the 510 px height; glyph tops sit under 16 px above that first baseline, and
    // a bottom more than 8 px below it needs the second line.
    EXPECT_GT(text.getY(), 255 - 16);
    EXPECT_LT(text.getY(), 255);
    EXPECT_GT(text.getBottom(), 255 + 8) << "two lines";
    EXPECT_LT(text.getBottom(), 255 + 40);
}

TEST_F(EditorShell, firstOpeningWritesTheMarkerOnceAndASecondChangesNothing)
{
    // With no marker, the next opening counts as the product's first.
    marker().deleteRecursively();
    model.mainScreenPage = 0;
    model.boardingInstructionsPending = false;

    // Opening and closing at once is enough: the marker is written, as an empty file, and the
    // model switched to main page 2 with boarding pending, by the time the window is gone.
    instance.open().reset();
    EXPECT_TRUE(marker().existsAsFile());
    EXPECT_EQ(marker().getSize(), 0);
    EXPECT_EQ(model.mainScreenPage, 2);
    EXPECT_TRUE(model.boardingInstructionsPending);

    // The values are reset so that any change a second opening made would show; with the marker
    // present it makes none.
    model.mainScreenPage = 0;
    model.boardingInstructionsPending = false;
    instance.open().reset();
    EXPECT_EQ(model.mainScreenPage, 0);
    EXPECT_FALSE(model.boardingInstructionsPending);
}

TEST_F(EditorShell, markerFolderCountsAsMissingAndDoesNotStopTheWindow)
{
    marker().deleteRecursively();
    // A directory at the marker's path is not a file, so the opening treats the marker as missing
    // and still sets boarding pending, without replacing the folder.
    ASSERT_TRUE(marker().createDirectory());
    model.boardingInstructionsPending = false;

    auto editor = instance.open();
    EXPECT_EQ(model.editor, editor.get()) << "the window was built whole";
    EXPECT_EQ(editor->getWidth(), 900);
    EXPECT_TRUE(model.boardingInstructionsPending);
    EXPECT_TRUE(marker().isDirectory()) << "the folder is left as it is";
}

// The table gives the rules: without a sub-project, uiWidth and uiHeight are used only when both
// exceed 10, else 1100 x 660; with one, its preferred sides override and any side it leaves at -1
// takes the default.
TEST_F(EditorShell, windowSizeRules)
{
    const struct
    {
        const char* name;
        bool subProject;
        int preferredWidth, preferredHeight, uiWidth, uiHeight;
        juce::Point<int> size;
    } cases[] = {
        {"size variables", false, -1, -1, 900, 510, {900, 510}},
        {"width 10", false, -1, -1, 10, 510, {1100, 660}},
        {"height 10", false, -1, -1, 900, 10, {1100, 660}},
        {"missing variables", false, -1, -1, 0, 0, {1100, 660}},
        {"11 x 11", false, -1, -1, 11, 11, {11, 11}},
        {"sub-project without preference", true, -1, -1, 900, 510, {1100, 660}},
        {"sub-project's size", true, 900, 465, 11, 11, {900, 465}},
        {"sub-project's height only", true, -1, 465, 900, 510, {1100, 465}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PentaroAudioProcessorEditor::windowSizeFor(c.subProject, c.preferredWidth, c.preferredHeight,
                                                             c.uiWidth, c.uiHeight),
                  c.size)
            << c.name;

    // The same rule through the constructor: int variables of 11 x 11 in the model give an 11 x 11
    // window.
    model.intVariables.set("uiWidth", 11);
    model.intVariables.set("uiHeight", 11);
    auto editor = instance.open();
    EXPECT_EQ(editor->getBounds().getWidth(), 11);
    EXPECT_EQ(editor->getBounds().getHeight(), 11);
}

TEST_F(EditorShell, everyResizeAnnouncesTheLayoutOnce)
{
    auto editor = instance.open();
    // The opening's own layout announcement is dispatched before the recorder starts, so only the
    // two resizes are counted.
    pumpPendingMessages();
    testing_support::MessageRecorder recorder(model);
    editor->setSize(800, 500);
    editor->setSize(820, 500);
    pumpPendingMessages();
    EXPECT_EQ(recorder.count(FullScreenComponent::calledByFullscreenPaintMessage), 2);
}

TEST_F(EditorShell, theLayoutTellsTheModelThatTheWindowIsVisible)
{
    // A first start: the marker is missing, so the model is asked for the first-start dialog.
    marker().deleteRecursively();
    // The generator part of the model, whose messages are recorded to see the scroll requests each
    // layout sends.
    auto* generator = GeneratorModel::of(model);
    ASSERT_NE(generator, nullptr);
    testing_support::MessageRecorder generatorMessages(*generator);

    auto editor = instance.open();
    EXPECT_FALSE(model.uiVisible) << "the announcement arrives on the message loop";
    pumpPendingMessages();
    EXPECT_TRUE(model.uiVisible);
    EXPECT_EQ(firstStartDialog.shown.size(), 1u) << "the first-start dialog opens at the first layout";
    // The pending boarding flag, which a first opening sets, is down again once the first-start
    // dialog has been shown.
    EXPECT_FALSE(model.boardingInstructionsPending);
    EXPECT_GE(generatorMessages.count(GeneratorModel::scrollToCurrentPatchMessage), 1)
        << "the generator is asked to scroll to its patch";

    // Later layouts ask the generator again; the dialog stays a one-off.
    const int before = generatorMessages.count(GeneratorModel::scrollToCurrentPatchMessage);
    editor->setSize(880, 500);
    pumpPendingMessages();
    EXPECT_EQ(generatorMessages.count(GeneratorModel::scrollToCurrentPatchMessage), before + 1);
    EXPECT_EQ(firstStartDialog.shown.size(), 1u);

    // A closed window announces nothing any more.
    editor.reset();
    // Sent by hand after the close: the model must no longer forward the layout announcement to
    // the generator.
    model.sendActionMessage(FullScreenComponent::calledByFullscreenPaintMessage);
    pumpPendingMessages();
    EXPECT_EQ(generatorMessages.count(GeneratorModel::scrollToCurrentPatchMessage), before + 1);
}

// The process-wide default look is one of the plug-in's from the first window's opening to the
// last one's close, whichever closes first: a window's opening or closing never changes it for the
// other windows, each of which keeps its own.
TEST_F(EditorShell, twoOpenWindowsShareOneDefaultLookThatNeitherChanges)
{
    // Both closing orders are run, each with fresh windows.
    for (bool closeFirstOpenedFirst : {true, false})
    {
        SCOPED_TRACE(closeFirstOpenedFirst ? "first closed first" : "last closed first");
        // A second model and processor, declared inside the loop so they are destroyed with that
        // round's windows.
        Instance second;
        auto first = instance.open();
        // Captured once the first window is open; the second opening and either closing must leave
        // this same object as the default.
        auto* shared = &juce::LookAndFeel::getDefaultLookAndFeel();
        EXPECT_NE(dynamic_cast<PluginLookAndFeel*>(shared), nullptr);
        auto other = second.open();
        auto* firstLook = &first->getPluginLookAndFeel();
        auto* otherLook = &other->getPluginLookAndFeel();
        EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), shared);

        // References to the owning pointers, so reset() below destroys the real window.
        auto& closing = closeFirstOpenedFirst ? first : other;
        auto& staying = closeFirstOpenedFirst ? other : first;
        auto* stayingLook = closeFirstOpenedFirst ? otherLook : firstLook;
        closing.reset();
        EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
        EXPECT_EQ(&staying->getFullScreenComponent().getLookAndFeel(), stayingLook);

        staying.reset();
        EXPECT_EQ(dynamic_cast<PluginLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
            << "the framework's own look once no window is open";
    }
}

TEST_F(EditorShell, savedSettingsReThemeTheOpenWindowAndNotAClosedOne)
{
    // Two blank 3 x 3 PNGs named after the themes are written to the product's themes folder, so
    // both names can be chosen.
    const auto themes = Tools::getBaseDirectory(BuildFlavour::productName(), false).getChildFile("themes");
    for (const char* name : {"Standard", "Night"})
    {
        juce::Image image(juce::Image::RGB, 3, 3, true);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream(image, png);
        ASSERT_TRUE(themes.getChildFile(juce::String(name) + ".png").replaceWithData(png.getData(), png.getDataSize()));
    }

    auto editor = instance.open();
    EXPECT_EQ(editor->getPluginLookAndFeel().getThemeManager().getCurrentThemeName(), "Standard");

    // Another instance saves a new choice.
    ASSERT_TRUE(
        LoadSave::settingsDirectory().getChildFile("theme.xml").replaceWithText("<theme themeName=\"Night\"/>"));
    // The broadcast reaches each open instance, and its effect lands only after the message loop
    // has been pumped.
    SettingsHelper::updateSettingsInAllInstances();
    pumpPendingMessages();
    EXPECT_EQ(editor->getPluginLookAndFeel().getThemeManager().getCurrentThemeName(), "Night");

    // Closed: the next announcement reaches no part of the old window (a sanitizer build would
    // report a use of the deleted look and feel).
    editor.reset();
    // A second broadcast after the close; the model's pointers must stay null and nothing of the
    // old window be touched.
    SettingsHelper::updateSettingsInAllInstances();
    pumpPendingMessages();
    EXPECT_EQ(model.lookAndFeel, nullptr);
    EXPECT_EQ(model.editor, nullptr);
}

TEST(EditorShellOfTheProcessor, theInstancesProcessorOpensTheProductsWindowOnItsModel)
{
    testing_support::FakeUserDialogs dialogs;
    testing_support::FakeFirstStartDialog firstStart;
    PentaroAudioProcessor processor;
    // The factory is saved and restored at the end, so later cases get the previous one; the
    // replacement builds the product's editor from the processor alone.
    const auto previousFactory = PentaroAudioProcessor::editorFactory;
    PentaroAudioProcessor::editorFactory = [](PentaroAudioProcessor& p) -> juce::AudioProcessorEditor*
    { return new PentaroAudioProcessorEditor(p); };

    // createEditorIfNeeded builds the window through the factory, and the unique_ptr owns it from
    // here.
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    auto* window = dynamic_cast<PentaroAudioProcessorEditor*>(editor.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getAudioProcessor(), &processor);
    EXPECT_EQ(processor.pluginModel.editor, window);
    EXPECT_EQ(processor.pluginModel.fullScreenComponent, &window->getFullScreenComponent());
    EXPECT_EQ(window->getWidth(), 900);

    // As the plug-in wrappers do: the processor hears of the window's end before it goes.
    processor.editorBeingDeleted(editor.get());
    editor.reset();
    EXPECT_EQ(processor.pluginModel.editor, nullptr);
    EXPECT_EQ(processor.getActiveEditor(), nullptr);
    // The factory is restored before the pump, which dispatches the messages the window's end left
    // behind.
    PentaroAudioProcessor::editorFactory = previousFactory;
    pumpPendingMessages();
}
