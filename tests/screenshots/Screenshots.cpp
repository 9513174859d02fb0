// Writes PNG screenshots of the plug-in window of this program's flavour and, with --extras, of
// the shared widgets in the look and feel and of the product's art. Run by scripts/screenshots.sh
// under a virtual display with HOME at a scratch folder.
//
//   larkmoor_screenshots_<Name>_<Variant> <output folder> [--extras]

#include "app/BinaryResources.h"
#include "app/FileDialogs.h"
#include "app/FirstStartDialog.h"
#include "app/FirstStartDialogContent.h"
#include "app/GraphicTools.h"
#include "app/InWindowModal.h"
#include "app/PluginModel.h"
#include "app/UserDialogs.h"
#include "core/BuildFlavour.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/ScaleModel.h"
#include "core/Tools.h"
#include "editing/InputTransformerEditor.h"
#include "editing/PageComponent.h"
#include "editing/PatternExtraDataComponent.h"
#include "editing/PatternPageComponent.h"
#include "generator/ChordProgressionEdits.h"
#include "generator/GeneratorModel.h"
#include "generator/PatchModel.h"
#include "host/PentaroAudioProcessor.h"
#include "host/SynthAudioSource.h"
#include "persistence/LoadSave.h"
#include "subprojects/SubProjectFactory.h"
#include "subprojects/SubProjectZantiphon.h"
#include "support/ChordProgressionSetup.h"
#include "ui/ChordProgressionDisplayComponent.h"
#include "ui/FullScreenComponent.h"
#include "ui/GeneratorMainComponent.h"
#include "ui/GeneratorViewWrapperComponent.h"
#include "ui/PentaroAudioProcessorEditor.h"
#include "widgets/ComboBoxWithArrows.h"
#include "widgets/LabelComponent.h"
#include "widgets/RasterSliderLookAndFeel.h"
#include "widgets/ScaleChooserComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <iostream>
#include <vector>

#include <unistd.h>

namespace
{
    // Installed as the X error handler: returning 0 lets the program carry on after any protocol
    // error rather than end in Xlib's default handler.
    int ignoreXErrors(Display*, XErrorEvent*)
    {
        return 0;
    }

    // The old file is deleted first because a `juce::FileOutputStream` opened on an existing file
    // writes after its end. Each call prints "wrote" or "FAILED" with the path, and the result is
    // and-ed into the caller's overall result.
    bool writePng(const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out(file);
        const bool ok = out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
        std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << "\n";
        return ok;
    }

    /** Lets the window appear and paint. */
    void settle()
    {
        // Runs the message loop for 150 ms so pending layout, paint and asynchronous messages are
        // handled; every shot pays this wait.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(150);
    }

    /** The notice open over `editor`: one inside the window, with the window; the framework's alert
        window that is modal now, alone and over the window (the whole of both, so a box reaching
        out of the window shows as such). Closes it. False when none is. */
    bool shootAlertOver(PentaroAudioProcessorEditor& editor, const juce::File& file)
    {
        // An in-window modal wins: the whole editor is written with the dialog inside it, then the
        // dialog is closed with `resultDismissed` before the next shot.
        if (auto* dialog = InWindowModal::frontMostOver(editor))
        {
            const bool ok = writePng(editor.createComponentSnapshot(editor.getLocalBounds()), file);
            dialog->close(InWindowModal::resultDismissed);
            settle();
            return ok;
        }
        // Otherwise only the component that is modal now, and only when it is a
        // `juce::AlertWindow`.
        auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
        if (alert == nullptr)
            return false;
        bool ok = writePng(alert->createComponentSnapshot(alert->getLocalBounds()), file);
        const auto windowArea = editor.getScreenBounds();
        const auto boxArea = alert->getScreenBounds();
        // The union of both screen rectangles. For a window at (100,100) of 800×600 and a box at
        // (850,300) of 200×100, the area spans x 100..1050 and y 100..700, a 950×600 image with
        // the editor at (0,0) and the box at (750,200); magenta shows where neither covers.
        const auto area = windowArea.getUnion(boxArea);
        juce::Image together(juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g(together);
            g.fillAll(juce::Colours::magenta);
            g.drawImageAt(editor.createComponentSnapshot(editor.getLocalBounds()), windowArea.getX() - area.getX(),
                          windowArea.getY() - area.getY());
            g.drawImageAt(alert->createComponentSnapshot(alert->getLocalBounds()), boxArea.getX() - area.getX(),
                          boxArea.getY() - area.getY());
        }
        // Written next to the first file: "about-X.png" gets "about-X-over-window.png".
        ok &= writePng(together, file.getSiblingFile(file.getFileNameWithoutExtension() + "-over-window.png"));
        // Leaving modal state closes the box, so later shots do not find it still open.
        alert->exitModalState(0);
        settle();
        return ok;
    }

    /** The About box, as a click on the version label of the open window shows it (the generator
        view's label in the generator flavour, the main screen's top bar in the others), alone and over the window. */
    bool shootAboutBox(PentaroAudioProcessor& processor, const juce::File& file)
    {
        // A fresh editor on the shared processor, placed on the desktop so it has a real window
        // for focus, modal boxes and snapshots; it is removed again before it is destroyed.
        PentaroAudioProcessorEditor editor(processor);
        editor.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor.setVisible(true);
        settle();
        auto& full = editor.getFullScreenComponent();
        auto* generator = dynamic_cast<GeneratorViewWrapperComponent*>(full.generatorView.get());
        // The label depends on whether the full-screen component holds a generator view.
        juce::Component& label = generator != nullptr
                                     ? static_cast<juce::Component&>(generator->chooserPage.versionInformationLabel)
                                     : full.mainScreen.borderComponent.versionLabel;
        // A synthetic single click at (0,0) whose event and originating components are both the
        // label, taking the time of now.
        const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, &label, &label, juce::Time::getCurrentTime(), {},
                                     juce::Time::getCurrentTime(), 1, false);
        // The event is handed straight to the parent's `mouseUp`; no real pointer is involved.
        if (generator != nullptr)
            generator->chooserPage.mouseUp(click);
        else
            full.mainScreen.borderComponent.mouseUp(click);
        settle();
        const bool ok = shootAlertOver(editor, file);
        editor.removeFromDesktop();
        return ok;
    }

    /** The first-start dialog's content is written to a picture of its own; the real dialog then
        shows inside the window. */
    class ShotFirstStartDialog : public FirstStartDialog
    {
    public:
        // Registers itself through `setForTesting` for as long as it lives; the destructor
        // unregisters it, so the override must be destroyed before the dialog is used normally.
        explicit ShotFirstStartDialog(juce::File pictureFile) : out(std::move(pictureFile))
        {
            FirstStartDialog::setForTesting(this);
        }
        ~ShotFirstStartDialog() override { FirstStartDialog::setForTesting(nullptr); }

        // Each call writes the dialog content alone to `out`, then shows the real dialog; once a
        // write fails, `ok` stays false.
        std::unique_ptr<juce::Component> show(const juce::Image& picture, bool offerExample, juce::Component* window,
                                              std::function<void(int)> onClosed) override
        {
            // A copy of the content with a no-op close callback, made only for its snapshot and
            // destroyed when `show` returns.
            FirstStartDialogContent content(picture, offerExample, [](int) {});
            ok = ok && writePng(content.createComponentSnapshot(content.getLocalBounds()), out);
            // Then the real dialog, inside the window, for the shot of the first opening.
            FirstStartDialog::setForTesting(nullptr);
            // With the override cleared, `get()` returns the real dialog rather than this object,
            // whose `show` would otherwise call itself again. The override is set again right
            // after.
            auto shown = FirstStartDialog::get().show(picture, offerExample, window, std::move(onClosed));
            FirstStartDialog::setForTesting(this);
            return shown;
        }

        juce::File out;
        // And-ed into the program's result in `main` once every shot is done.
        bool ok = true;
    };

    // Shows the editor as the processor's model now stands, so each caller sets the model first
    // and then calls this.
    bool shootEditor(PentaroAudioProcessor& processor, const juce::File& file)
    {
        PentaroAudioProcessorEditor editor(processor);
        editor.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor.setVisible(true);
        settle();
        const bool ok = writePng(editor.createComponentSnapshot(editor.getLocalBounds()), file);
        editor.removeFromDesktop();
        return ok;
    }

    /** Fills `page` as a busy preset: many active patterns of every mode, step size and run mode,
        child patterns, chains, and active rows at the end of the page too. */
    void fillBusyPage(PageModel& page)
    {
        // Each row's fields feed the setters below, in the order they are declared; `index` picks
        // the pattern slot.
        struct Row
        {
            int index;
            const char* steps;
            int mode, noteLength, repeat, inputSource, startHere, octave, weight;
            const char* chain;
        } rows[] = {
            {0, "0|-|2|-|4|-|2|-|0|#|-|-|4|-|7|-", 1, 24, 0, 0, 1, 0, 10, ""},
            {1, "0B|-|-|1|-|-|2|-", 2, 48, -1, 0, 0, -1, 25, "9,20_"},
            {2, "0|1|2|3|4|5|6|7", 3, 64, 0, -1, 0, 1, 10, ""},
            {3, "7|-|5|-|4|-|2|-", 5, 16, -2, -1, 0, 0, 10, ""},
            {4, "0|-|-|-|0|-|-|-", 7, 96, 0, 0, 1, -2, 40, "7,21,23_"},
            {5, "2|4|#|-|2|4|#|-|1|3|#|-", 4, 12, -1, 0, 0, 2, 5, ""},
            {28, "0|2|4|7|9|7|4|2", 6, 32, 0, 0, 0, 0, 10, ""},
            {29, "4|-|#|-", 8, 8, -2, -1, 0, 1, 10, ""},
        };
        page.setPresetName("Busy");
        page.setPatternTriggerType(PageModel::triggerChordsRestart);
        page.inputTransformer.setValuesFromString("9,20_");
        page.setSwing(0.62);
        page.setOctaveShift(1);
        page.scaleModel.setRootNote(9);
        page.scaleModel.setScaleNumber(4);
        // The rows' indexes go up to 29, so the page must hold at least 30 patterns.
        const auto patterns = page.getPatternModels();
        for (const auto& row : rows)
        {
            auto& pattern = *patterns[row.index];
            pattern.setActive(1, true);
            pattern.setFromPatternString(row.steps);
            pattern.setMode(row.mode);
            pattern.setNoteLength(row.noteLength);
            pattern.setRepeat(row.repeat);
            pattern.setInputSource(row.inputSource);
            pattern.setStartHere(row.startHere);
            pattern.setOctShift(row.octave);
            pattern.setWeight(row.weight);
            // Most rows pass "", leaving those patterns without a chain.
            pattern.inputTransformer.setValuesFromString(row.chain);
        }
    }

    /** The page view of `model`'s current page in a window of the editor's size, in the plug-in's
        look, scrolled to the top and to the bottom. */
    bool shootPageView(PluginModel& model, const juce::File& out, const juce::String& flavour)
    {
        // Declared before `window`, so it outlives it; the window's pointer to it is still cleared
        // before the function returns.
        PluginLookAndFeel look;
        juce::Component window;
        window.setLookAndFeel(&look);
        bool ok = true;
        {
            // In its own scope, so the view is destroyed before the window's look is reset and the
            // window goes.
            PageComponent view(model.getCurrentPage());
            window.addAndMakeVisible(view);
            // The editor's default size, so the page view shows as it would inside the plug-in
            // window.
            window.setSize(PentaroAudioProcessorEditor::defaultWidth, PentaroAudioProcessorEditor::defaultHeight);
            view.setBounds(window.getLocalBounds());
            window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
            window.setVisible(true);
            settle();
            ok &= writePng(window.createComponentSnapshot(window.getLocalBounds()),
                           out.getChildFile("page-view-" + flavour + "-top.png"));
            // Scrolls down by the body's whole height to reach its end for the second shot.
            view.viewport.setViewPosition(0, view.body.getHeight());
            settle();
            ok &= writePng(window.createComponentSnapshot(window.getLocalBounds()),
                           out.getChildFile("page-view-" + flavour + "-bottom.png"));
            window.removeFromDesktop();
        }
        window.setLookAndFeel(nullptr);
        return ok;
    }

    /** The generator's screens in the states worth looking at: the chooser empty and with recent
        files, the review page with a factory progression, its chord display with the edit menu
        open, and the patch list page. */
    bool shootGeneratorScreens(PentaroAudioProcessor& processor, const juce::File& out)
    {
        // `GeneratorModel::of` is null outside the generator flavour; then nothing is shot and the
        // result counts as success.
        auto& model = processor.pluginModel;
        auto* generator = GeneratorModel::of(model);
        if (generator == nullptr)
            return true;
        // The first shot comes before anything is copied into the recent folder, so the chooser
        // shows an empty list.
        bool ok = shootEditor(processor, out.getChildFile("generator-chooser-empty.png"));

        const auto& recent = LoadSave::lastChordProgressionsDirectoryShared();
        const auto factory = Tools::getBaseDirectory(BuildFlavour::productName(), false)
                                 .getChildFile("data")
                                 .getChildFile("chord progressions");
        // A recursive search for ".cps" files, sorted so every run picks the same files in the
        // same order.
        auto factoryFiles = factory.findChildFiles(juce::File::findFiles, true, "*.cps");
        factoryFiles.sort();
        // Fixed names, so the recent list shows the same entries on every run.
        const char* recentNames[] = {"2021-05-21 09##12 C Major (4 chords).cps",
                                     "2021-05-22 18##40 A Minor (8 chords).cps",
                                     "2021-05-23 14##05 D Minor (4 chords).cps"};
        // Copies up to three files; with fewer factory files, fewer recent entries appear.
        for (int i = 0; i < 3 && i < factoryFiles.size(); ++i)
            factoryFiles[i].copyFileTo(recent.getChildFile(recentNames[i]));
        ok &= shootEditor(processor, out.getChildFile("generator-chooser-recent.png"));
        // Checked after the recent shot: with no factory files that shot shows an empty recent
        // list and the function returns false.
        if (factoryFiles.isEmpty())
        {
            std::cout << "FAILED: no factory chord progression in " << factory.getFullPathName() << "\n";
            return false;
        }

        // The first file in sorted order is loaded as text, trimmed, for the review page.
        generator->loadChordProgressionFromDataString(factoryFiles[0].loadFileAsString().trim(), false);
        settle();
        ok &= shootEditor(processor, out.getChildFile("generator-review.png"));

        {
            // A right-click on the second chord opens the edit menu, which is a window of its own:
            // it is shot and laid over the window's picture where it appeared.
            PentaroAudioProcessorEditor editor(processor);
            editor.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
            editor.setVisible(true);
            settle();
            auto* view =
                dynamic_cast<GeneratorViewWrapperComponent*>(editor.getFullScreenComponent().generatorView.get());
            auto& display = view->reviewPage.chordProgressionDisplay;
            // A menu closes when no window of the program has the focus.
            editor.toFront(true);
            // The display is made focusable and given the focus so the program has a focused
            // window while the menu is up.
            display.setWantsKeyboardFocus(true);
            display.grabKeyboardFocus();
            settle();
            // A point 30% across the display and 150 pixels down: on a display 800 pixels wide
            // that is (240,150).
            const juce::Point<float> at((float) display.getWidth() * 0.3f, 150.0f);
            // The system pointer is moved to the same spot, so the menu opens where the click was.
            juce::Desktop::setMousePosition(display.localPointToGlobal(at.toInt()));
            // A synthetic right-button press in the display's own coordinates, delivered straight
            // to its `mouseDown`.
            display.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                               juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f,
                                               0.0f, 0.0f, 0.0f, &display, &display, juce::Time::getCurrentTime(), at,
                                               juce::Time::getCurrentTime(), 1, false));
            settle();
            auto image = editor.createComponentSnapshot(editor.getLocalBounds());
            {
                juce::Graphics g(image);
                // Every other visible top-level component, which here is the menu, is drawn at its
                // offset from the editor. A menu at screen (500,400) over an editor at (100,100)
                // lands at (400,300); any part outside the editor is cut off.
                for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                {
                    auto* window = juce::Desktop::getInstance().getComponent(i);
                    if (window == &editor || !window->isVisible())
                        continue;
                    const auto topLeft = window->getScreenPosition() - editor.getScreenPosition();
                    g.drawImageAt(window->createComponentSnapshot(window->getLocalBounds()), topLeft.x, topLeft.y);
                }
            }
            ok &= writePng(image, out.getChildFile("generator-chord-display-edit-menu.png"));
            // The menu is dismissed before the editor is removed and destroyed.
            juce::PopupMenu::dismissAllActiveMenus();
            settle();
            editor.removeFromDesktop();
        }

        generator->chordProgressionModel.transformedChordProgressionIsOK();
        settle();
        ok &= shootEditor(processor, out.getChildFile("generator-patch-list-page.png"));
        // Rendering is stopped before the generator goes back to the chooser page for the last
        // shot.
        generator->stopRendering();
        generator->setCurrentPageIndex(GeneratorModel::pageChoose);
        settle();
        ok &= shootEditor(processor, out.getChildFile("generator-chooser-with-loaded-chords.png"));
        return ok;
    }

    /** The sub-project's view alone, at the size it asks the editor for, in the plug-in's look. */
    bool shootSubProjectView(SubProjectServices& subProject, const juce::File& file)
    {
        // A sub-project without a main component has nothing to shoot, which counts as success.
        auto* view = subProject.getMainComponent();
        if (view == nullptr)
            return true;
        PluginLookAndFeel lookAndFeel;
        // The look is local, so it is cleared from the view before returning; the view belongs to
        // the sub-project and outlives this call.
        view->setLookAndFeel(&lookAndFeel);
        // The size the sub-project asks the editor for, so the view lays out as it would inside
        // the plug-in window.
        view->setSize(subProject.getPreferredEditorWidth(), subProject.getPreferredEditorHeight());
        view->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        view->setVisible(true);
        settle();
        const bool ok = writePng(view->createComponentSnapshot(view->getLocalBounds()), file);
        view->removeFromDesktop();
        view->setLookAndFeel(nullptr);
        return ok;
    }

    /** A question as it shows inside a plug-in window of 1100 x 660 pixels, in the plug-in's look. */
    bool shootQuestionInWindow(const juce::String& title, const juce::String& message, const juce::StringArray& buttons,
                               const juce::File& file)
    {
        PluginLookAndFeel lookAndFeel;
        juce::Component window;
        window.setLookAndFeel(&lookAndFeel);
        window.setSize(1100, 660);
        window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        window.setVisible(true);
        // The returned question is kept alive through the shot; `reset()` closes it before its
        // window leaves the desktop.
        auto question = UserDialogs::get().askQuestionInWindow(UserDialogs::Icon::none, title, message, buttons,
                                                               &window, [](int) {});
        settle();
        const bool ok = writePng(window.createComponentSnapshot(window.getLocalBounds()), file);
        question.reset();
        window.removeFromDesktop();
        window.setLookAndFeel(nullptr);
        return ok;
    }

    /** The chord-transforming sub-project's welcome question as it shows inside its plug-in window. */
    bool shootWelcomeWindow(const juce::File& file)
    {
        return shootQuestionInWindow(
            SubProjectZantiphon::welcomeTitle, SubProjectZantiphon::getWelcomeMessage(),
            juce::StringArray(SubProjectZantiphon::watchTutorialButton, SubProjectZantiphon::cancelButton), file);
    }

    /** The notice of a click in a window while another window's own chooser of the framework is
        open, over the window clicked in. */
    bool shootChooserOpenElsewhere(PentaroAudioProcessor& processor, const juce::File& file)
    {
        PentaroAudioProcessorEditor editor(processor);
        editor.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor.setVisible(true);
        settle();
        // Kept in a variable so the notice stays open until `shootAlertOver` finds it and writes
        // it, either inside the editor or as a modal alert window.
        const auto notice =
            UserDialogs::get().showNoticeOver(UserDialogs::Icon::none, FileDialogs::chooserOpenElsewhereTitle,
                                              FileDialogs::chooserOpenElsewhereMessage(), "OK", &editor);
        settle();
        const bool ok = shootAlertOver(editor, file);
        editor.removeFromDesktop();
        return ok;
    }

    /** A notice that names a path long enough to wrap inside its folder names. */
    bool shootNoticeWithLongPath(const juce::File& file)
    {
        // Five copies of a 23-character folder name, run together without a slash, give a
        // 115-character stretch that has to wrap inside a folder name.
        const auto path = "/home/" + juce::String::repeatedString("a-very-long-folder-name", 5) +
                          "/.config/Larkmoor.settings.unreadable";
        return shootQuestionInWindow("Attention",
                                     "The settings couldn't be read. Reason:\nThe file is too large.\n\nIt starts with "
                                     "its default settings. The file was kept as \"" +
                                         path + "\".",
                                     juce::StringArray("OK"), file);
    }

    /** A board of the shared widgets and controls in the plug-in's look. */
    class WidgetBoard : public juce::Component
    {
    public:
        // Builds every widget in one fixed state, so the picture is the same on every run.
        WidgetBoard()
        {
            setLookAndFeel(&lookAndFeel);
            for (auto* text : {"Major", "Minor", "Dorian"})
                arrows.comboBox->addItem(text, arrows.comboBox->getNumItems() + 1);
            arrows.comboBox->setSelectedId(2);
            // Both scale choosers share this model, so they show the same scale and root.
            scale.setScaleNumber(0);
            scale.setRootNote(9);
            narrowBox.addItem("C#", 1);
            narrowBox.setSelectedId(1);
            normal.setButtonText("Load MIDI chords");
            accent.setButtonText("Load factory chords");
            accent.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff586c8c));
            toggled.setButtonText("On");
            toggled.setClickingTogglesState(true);
            toggled.setToggleState(true, juce::dontSendNotification);
            disabled.setButtonText("Disabled");
            disabled.setEnabled(false);
            left.setButtonText("8");
            right.setButtonText("16");
            left.setConnectedEdges(juce::Button::ConnectedOnRight);
            right.setConnectedEdges(juce::Button::ConnectedOnLeft);
            left.setColour(juce::TextButton::buttonColourId, juce::Colour(0xffa5a5a5));
            right.setColour(juce::TextButton::buttonColourId, juce::Colour(0xffa5a5a5));
            swing.setRange(0.0, 1.0);
            swing.setValue(0.62);
            swing.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
            octave.setRange(-4.0, 4.0, 1.0);
            octave.setValue(2.0);
            octave.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
            raster.setRange(-2.0, 2.0, 1.0);
            raster.setValue(-1.0);
            raster.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
            // The raster slider takes a look of its own; the destructor clears it before
            // `rasterLook` is destroyed.
            raster.setLookAndFeel(&rasterLook);
            knob.setValue(0.3);
            knob.setRange(0.0, 1.0);
            knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
            linear.setRange(0.0, 1.0);
            linear.setValue(0.4);
            linear.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
            progress.setPercentageDisplay(false);
            // Added in this order, so where bounds overlap a later widget draws over an earlier
            // one.
            for (juce::Component* c : std::initializer_list<juce::Component*>{
                     &arrows, &scaleChooser, &rootOnly, &narrowBox, &caption, &captionWithTriangle, &normal, &accent,
                     &toggled, &disabled, &left, &right, &swing, &octave, &raster, &knob, &linear, &progress,
                     &textEditor})
                addAndMakeVisible(c);
            textEditor.setText("Search patches");
            setSize(640, 300);
        }
        // Clears both look pointers while the looks still exist; the members are destroyed only
        // after this body runs.
        ~WidgetBoard() override
        {
            raster.setLookAndFeel(nullptr);
            setLookAndFeel(nullptr);
        }

        // The tooltips are drawn straight by the look and feel onto the background, so the board
        // shows them without a pointer hovering.
        void paint(juce::Graphics& g) override
        {
            g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
            lookAndFeel.drawTooltip(g, "Drag the MIDI into a track", 200, 24);
            // Restores the origin when the scope ends; the second tooltip is drawn at (420,210).
            juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(420, 210);
            lookAndFeel.drawTooltip(g, "A tooltip", 110, 24);
        }

        // A fixed layout inside the 640×300 board, in bands at y 40, 80, 110, 150, 190 and 240.
        void resized() override
        {
            arrows.setBounds(20, 40, 180, 24);
            scaleChooser.setBounds(220, 40, 200, 24);
            rootOnly.setBounds(440, 40, 60, 24);
            narrowBox.setBounds(520, 40, 45, 24);
            caption.setBounds(20, 80, 90, 18);
            captionWithTriangle.setBounds(120, 80, 95, 18);
            normal.setBounds(20, 110, 150, 26);
            accent.setBounds(180, 110, 170, 26);
            toggled.setBounds(360, 110, 60, 26);
            disabled.setBounds(430, 110, 90, 26);
            left.setBounds(530, 113, 40, 19);
            right.setBounds(570, 113, 40, 19);
            swing.setBounds(20, 150, 180, 20);
            octave.setBounds(220, 150, 180, 20);
            raster.setBounds(420, 150, 100, 20);
            knob.setBounds(540, 140, 50, 50);
            linear.setBounds(20, 190, 180, 24);
            progress.setBounds(220, 195, 180, 10);
            textEditor.setBounds(20, 240, 200, 24);
        }

    private:
        // The looks are declared before the widgets, so they are destroyed after them.
        PluginLookAndFeel lookAndFeel;
        RasterSliderLookAndFeel rasterLook;
        ScaleModel scale;
        ComboBoxWithArrows arrows;
        ScaleChooserComponent scaleChooser{&scale, 0};
        ScaleChooserComponent rootOnly{&scale, 1};
        juce::ComboBox narrowBox;
        LabelComponent caption{"Tags", false};
        LabelComponent captionWithTriangle{"Octave", true};
        juce::TextButton normal, accent, toggled, disabled, left, right;
        juce::Slider swing{juce::Slider::LinearBar, juce::Slider::NoTextBox};
        juce::Slider octave{juce::Slider::LinearBar, juce::Slider::NoTextBox};
        juce::Slider raster{juce::Slider::LinearBar, juce::Slider::NoTextBox};
        juce::Slider knob{juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox};
        juce::Slider linear{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};
        // Declared before `progress`, which holds a reference to this value, so it is built first
        // and destroyed last.
        double progressValue = 0.6;
        juce::ProgressBar progress{progressValue};
        juce::TextEditor textEditor;
    };

    // Looks up a named embedded resource; an unknown name gives an invalid `juce::Image`, which
    // `iconSheet` checks for and skips.
    juce::Image resourceImage(const char* name)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource(name, size);
        return data != nullptr ? juce::ImageFileFormat::loadFrom(data, (size_t) size) : juce::Image();
    }

    /** The patch page as the generator view shows it at `scrollTop`: its picture, the visible part
        of the patch list over it and the side panel kept in view. The showing patches are
        rendered first, on this thread. */
    juce::Image patchPageShot(GeneratorMainComponent& list, GeneratorModel& generator, int scrollTop)
    {
        constexpr int width = 900;
        constexpr int height = 510;
        constexpr int scrollBarThickness = 9;
        // The list grows by one row pitch for every available patch model, so a long library gives
        // a tall list.
        const int rows = generator.getAvailablePatchModels().size();
        // The list is the shot's width less the scroll bar, 900 − 9 = 891 pixels, and at least 510
        // pixels high, or taller when the rows need more.
        list.setSize(width - scrollBarThickness,
                     std::max(height, GeneratorMainComponent::firstRowTop + GeneratorMainComponent::rowPitch * rows));
        // These two fields decide which rows count as visible, and so which patches the next call
        // flags and generates.
        list.visibleTop = scrollTop;
        list.visibleHeight = 660;
        // The side panel moves down with the scroll position so it stays in the shown part.
        list.sidePanel.setTopLeftPosition(GeneratorMainComponent::sidePanelX,
                                          scrollTop + GeneratorMainComponent::sidePanelY);
        list.flagVisiblePatchesAndGenerate(false, false);
        generator.generatePatchesOutput(false, true, false, {});
        for (auto* tile : list.tiles)
            tile->setDisplayFromModel();

        // The background is drawn unscrolled; the origin then moves up by `scrollTop`, so the
        // list's row at that height lands at the top of the 900×510 image and anything lower is
        // cut off.
        juce::Image shot(juce::Image::RGB, width, height, true);
        juce::Graphics g(shot);
        g.drawImageAt(resourceImage("bgLarkmoorMain_png"), 0, 0);
        g.setOrigin(0, -scrollTop);
        list.paintEntireComponent(g, false);
        return shot;
    }

    /** The patch list at the top, scrolled, filtered by a tag and in developer mode, and the side
        panel alone with a search running and the position bar half way. */
    bool shootPatchList(PluginModel& model, const juce::File& out)
    {
        // Unlike the generator screens, a missing generator or an empty patch library counts here
        // as a failure.
        auto* generator = GeneratorModel::of(model);
        if (generator == nullptr || generator->patchModels.isEmpty())
            return false;
        PluginLookAndFeel lookAndFeel;
        // The default look is set so components built below take it, and it is cleared again
        // before this local look is destroyed; the early return above comes before it is set.
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
        testing_support::setTransformedProgression(generator->chordProgressionModel,
                                                   testing_support::eightChordsInAMinor());
        // Library patches start out without MIDI; the shots render the ones they show.
        for (auto* patch : generator->patchModels)
            patch->setIsDataGenerated(false, true);
        bool ok = true;
        {
            GeneratorMainComponent list(&model);
            // The second patch in the library is made the active one for every shot below.
            generator->setActivePatchModel(generator->patchModels[1]);
            ok &= writePng(patchPageShot(list, *generator, 0), out.getChildFile("patch-list-top.png"));
            ok &= writePng(patchPageShot(list, *generator, 17 + 95 * 40), out.getChildFile("patch-list-scrolled.png"));

            generator->selectTag("piano", true);
            // The list and side panel are told of each change by calling their message handlers
            // directly with the model's message names.
            list.actionListenerCallback(GeneratorModel::filterPatchesMessage);
            list.sidePanel.setDisplayFromModel(GeneratorModel::selectTagMessage);
            ok &= writePng(patchPageShot(list, *generator, 0), out.getChildFile("patch-list-filtered-by-tag.png"));

            generator->setSearchString("chord");
            list.actionListenerCallback(GeneratorModel::searchStringMessage);
            list.sidePanel.setDisplayFromModel(GeneratorModel::searchStringMessage);
            // Puts the side panel's position bar at 45%.
            list.sidePanel.playbackDisplay.fractionPlayed = 0.45;
            const auto page = patchPageShot(list, *generator, 0);
            // Crops the page to the side panel grown by 10 pixels on each side: a 200×300 panel
            // gives a 220×320 picture.
            ok &= writePng(page.getClippedImage(list.sidePanel.getBounds().expanded(10)),
                           out.getChildFile("side-panel.png"));
            // Search and tag are cleared so the developer-mode list shows the whole library.
            generator->setSearchString({});
            generator->clearSelectedTags();
        }
        {
            // Set before the list is built and cleared after its shot.
            model.devMode = true;
            GeneratorMainComponent list(&model);
            ok &= writePng(patchPageShot(list, *generator, 0), out.getChildFile("patch-list-developer-mode.png"));
            model.devMode = false;
        }
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        return ok;
    }

    /** The small and white icons, enlarged on the window background, with the SVG icons drawn the way
        views recolour them. */
    juce::Image iconSheet()
    {
        // A 760×240 sheet filled with the window background colour.
        juce::Image sheet(juce::Image::ARGB, 760, 240, true);
        juce::Graphics g(sheet);
        g.fillAll(juce::Colour(PluginLookAndFeel::windowBackground));
        int x = 20;
        // Each found icon is drawn at its own size at y 20 and four times enlarged at y 50 with
        // low-quality resampling, so its pixels show as blocks. The next icon moves right by four
        // widths plus 30: a 16-pixel icon advances x by 94. Missing icons leave no gap.
        for (auto* name : {"dragMidi_png", "repeatBothWays_png", "repeatToBar_png", "repeatArrow_png", "chainLink_png"})
        {
            const auto icon = resourceImage(name);
            if (!icon.isValid())
                continue;
            g.drawImageAt(icon, x, 20);
            g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
            g.drawImage(icon, x, 50, icon.getWidth() * 4, icon.getHeight() * 4, 0, 0, icon.getWidth(),
                        icon.getHeight());
            x += icon.getWidth() * 4 + 30;
        }
        x = 20;
        for (auto* name : {"powerIcon", "leaveIcon", "speakerIcon"})
        {
            // Each named icon appears twice in a 240-pixel column: the PNG fitted into an 80×80
            // box at y 130, and, 100 pixels to the right, the SVG recoloured from black and fitted
            // into 40×40.
            const auto png = resourceImage((juce::String(name) + "_png").toRawUTF8());
            g.drawImage(png, juce::Rectangle<float>((float) x, 130.0f, 80.0f, 80.0f),
                        juce::RectanglePlacement::centred);
            int size = 0;
            if (auto drawable = GraphicTools::createDrawableFromSVG(
                    BinaryData::getNamedResource((juce::String(name) + "_svg").toRawUTF8(), size)))
            {
                drawable->replaceColour(juce::Colours::black, juce::Colour(0xff959595));
                drawable->drawWithin(g, {(float) x + 100.0f, 150.0f, 40.0f, 40.0f}, juce::RectanglePlacement::centred,
                                     1.0f);
            }
            x += 240;
        }
        return sheet;
    }

    /** Once the chain editor's dialog is modal: writes it to `file` and closes it with "Cancel". */
    /** A few presets in the presets folder, loose and in two packages (one with a cover and a
        description), so the preset browser has something to show. */
    void addSamplePresets(PluginModel& model)
    {
        // Every sample preset is the same XML of page 0: seven files in four folders. Only
        // "Starter" gets a cover and an "info.txt", and the closing scan runs on this thread so
        // the browser lists them before the next shot.
        const auto presets = LoadSave::presetsDirectory();
        const auto xml = model.loadSave->getXmlForPageModel(model.getPage(0), 0, true);
        for (auto* name : {"Bass/Deep.pge", "Bass/Walking.pge", "Chords/Warm stabs.pge", "Starter/Groove 1.pge",
                           "Starter/Groove 2.pge", "Starter/Arp up.pge", "Night/Slow pad.pge"})
        {
            const auto file = presets.getChildFile(name);
            file.getParentDirectory().createDirectory();
            xml->writeTo(file);
        }
        juce::Image cover(juce::Image::RGB, 376, 190, true);
        {
            juce::Graphics g(cover);
            g.fillAll(juce::Colour(0xff20828a));
            g.setColour(juce::Colours::white);
            g.setFont(40.0f);
            g.drawText("Starter", cover.getBounds(), juce::Justification::centred);
        }
        {
            juce::FileOutputStream png(presets.getChildFile("Starter/cover.png"));
            juce::PNGImageFormat().writeImageToStream(cover, png);
        }
        presets.getChildFile("Starter/info.txt").replaceWithText("Starter: grooves to begin with.");
        model.tagBrowserDataModel->scanBaseDirectoryNonThreaded(nullptr);
    }

    /** The main screen of variant "0" on each of its screens: page view, preset browser, help. */
    bool shootMainScreens(PentaroAudioProcessor& processor, const juce::File& out, const juce::String& flavour)
    {
        auto& model = processor.pluginModel;
        addSamplePresets(model);
        bool ok = true;
        // The names follow the screen indexes 0, 1 and 2 passed to `setMainScreenPage`.
        const char* screens[] = {"sequencer", "presets", "help"};
        for (int screen = 0; screen < 3; ++screen)
        {
            model.setMainScreenPage(screen);
            ok &= shootEditor(processor, out.getChildFile("editor-" + flavour + "-main-" + screens[screen] + ".png"));
        }
        return ok;
    }

    /** The pattern editor over the page view with a busy pattern, the step option panel open on one
        of its steps, and the chain editor's dialog. */
    bool shootEditingScreens(PentaroAudioProcessor& processor, const juce::File& out, const juce::String& flavour)
    {
        auto& model = processor.pluginModel;
        PentaroAudioProcessorEditor editor(processor);
        editor.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor.setVisible(true);
        settle();

        // The current page's first pattern, changed in place; the editing is cancelled at the end.
        auto* pattern = model.pages[model.currentPageNumber.load()]->getPatternModels()[0];
        auto& patternPage = editor.getFullScreenComponent().patternPage;
        patternPage.holdPageForEditing();
        pattern->setMode(PatternModel::modeFullChord);
        pattern->setFromPatternString("0V(90){r(100)}|-|2BV(60)|#|4V(45)S(3){n(50,2)v(30,101)o(20,1)}|-|-V(100)|#|"
                                      "-3B(-1)|-|0V(75){m(60,3)}|-|7|#|-|-|0|2|4|5");
        patternPage.showForPattern(pattern, nullptr, pattern->getPatternString());
        settle();
        bool ok = writePng(editor.createComponentSnapshot(editor.getLocalBounds()),
                           out.getChildFile("pattern-editor-" + flavour + ".png"));

        // The fifth step's extra-data button, so the pattern needs at least five step components.
        patternPage.stepSequencer.stepComponents[4]->clickExtraDataButton();
        settle();
        ok &= writePng(editor.createComponentSnapshot(editor.getLocalBounds()),
                       out.getChildFile("step-option-panel-" + flavour + ".png"));
        // The option panel is hidden and the pattern edit cancelled, so the chain editor opens
        // over the page alone.
        PatternExtraDataComponent::hideInstance(&model);
        patternPage.doCancel();

        // The chain editor inside the window, as it opens over the page.
        InputTransformerEditor::editInputTransformerData("9,20,2,0,0,0,0_1000", true, &editor, &model, nullptr);
        settle();
        ok &= writePng(editor.createComponentSnapshot(editor.getLocalBounds()),
                       out.getChildFile("chain-editor-" + flavour + ".png"));
        if (auto* dialog = InWindowModal::frontMostOver(editor))
            dialog->close(InputTransformerEditor::resultCancel);
        settle();
        editor.removeFromDesktop();
        return ok;
    }
}

int main(int argc, char** argv)
{
    // Exits with 2 on a usage error, 1 when any shot failed and 0 when all were written.
    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " <output folder> [--extras]\n";
        return 2;
    }
    // Installed before JUCE opens its display connection, so every X error after that is ignored.
    XSetErrorHandler(ignoreXErrors);
    juce::ScopedJuceInitialiser_GUI juce;
    // Taken relative to the working directory; `getChildFile` keeps an absolute path as it is.
    const juce::File out(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    out.createDirectory();
    // The extras are taken only when the second argument is exactly "--extras".
    const bool extras = argc > 2 && juce::String(argv[2]) == "--extras";
    // The product name and variant joined by a hyphen: "X" with variant "0" gives "X-0", which
    // goes into the file names.
    const auto flavour = BuildFlavour::productName() + "-" + BuildFlavour::productVariant();

    // Set before the processor is built, so its model can create a sub-project.
    PluginModel::subProjectFactory = SubProjectFactory::create;
    bool ok = true;
    {
        // Built before the processor and kept until the end of this block, so every first-start
        // dialog shown in between goes through it.
        ShotFirstStartDialog firstStartDialog(out.getChildFile("first-start-dialog-" + flavour + ".png"));
        PentaroAudioProcessor processor;
        auto& model = processor.pluginModel;
        // The chord-transforming sub-project's welcome question is shot on its own below.
        if (auto* zantiphon = dynamic_cast<SubProjectZantiphon*>(model.subProject.get()))
            zantiphon->boardingInstructionsShown = true;
        // The first opening shows the help page and the first-start dialog; then the ordinary state.
        ok &= shootEditor(processor, out.getChildFile("editor-" + flavour + "-first-opening.png"));
        // The first shot shows the first opening; clearing this flag makes every later shot show
        // the ordinary state.
        model.boardingInstructionsPending = false;
        ok &= shootEditor(processor, out.getChildFile("editor-" + flavour + ".png"));
        ok &= shootAboutBox(processor, out.getChildFile("about-" + flavour + ".png"));
        if (extras)
            ok &= shootChooserOpenElsewhere(processor, out.getChildFile("notice-chooser-open-elsewhere.png"));

        // Variant "0" and variant "2" each add shots of their own; any other variant takes only
        // the common ones.
        if (BuildFlavour::productVariant() == "0")
        {
            ok &= shootEditingScreens(processor, out, flavour);
            ok &= shootMainScreens(processor, out, flavour);
        }

        if (auto* subProject = model.subProject.get())
            ok &= shootSubProjectView(*subProject, out.getChildFile("subproject-" + flavour + ".png"));

        if (auto* zantiphon = dynamic_cast<SubProjectZantiphon*>(model.subProject.get()))
        {
            // Every row with a concept and effects chosen: the generate button is enabled, the
            // chords Repeat button hides for the MultiPlay effect.
            zantiphon->chords.pattern.setValue("Random chords", -1, true);
            zantiphon->top.pattern.setValue("Melody Random", -1, true);
            zantiphon->bottom.pattern.setValue("Bass hold", -1, true);
            zantiphon->extra.pattern.setValue("Counter line", -1, true);
            zantiphon->chords.fx2.setValue("Make it MultiPlay (play once)", -1, true);
            zantiphon->top.fx1.setValue("Randomize velocity (M)", -1, true);
            zantiphon->bottom.channel.setValue("2", -1, true);
            zantiphon->extra.mute.setValue("On", -1, true);
            zantiphon->fx1.setValue("Non-chords: Remove notes (S)", -1, true);
            zantiphon->top.inputTransformData.setValue("9,20,0,0,0,0,0_", -1, true);
            settle();
            ok &= shootSubProjectView(*zantiphon, out.getChildFile("subproject-" + flavour + "-rows-set.png"));
            ok &= shootWelcomeWindow(out.getChildFile("subproject-" + flavour + "-welcome.png"));
        }

        if (BuildFlavour::productVariant() == "2")
        {
            ok &= shootGeneratorScreens(processor, out);
            // The error state is set only for this one shot and cleared right after it.
            model.settingsFolderNotWritable = true;
            model.settingsErrorText =
                "Error: It is not possible to write to the settings directory.\nThis is a severe error that means "
                "that the product won't work properly.\n\nSettings directory:\n" +
                LoadSave::settingsDirectory().getFullPathName() + "\n\n" + PluginModel::supportLine;
            ok &= shootEditor(processor, out.getChildFile("editor-" + flavour + "-settings-folder-error.png"));
            model.settingsFolderNotWritable = false;
            if (extras)
                ok &= shootPatchList(model, out);
        }

        if (BuildFlavour::productVariant() == "0")
        {
            // A sounds folder with a link to the whole machine: its walk stops at its bound, and
            // the open window tells the user.
            const auto linkedSounds =
                juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("Linked sounds");
            linkedSounds.createDirectory();
            // When the link cannot be made, this shot is skipped; the rest of the block goes on.
            if (symlink("/", linkedSounds.getChildFile("everything").getFullPathName().toRawUTF8()) == 0)
            {
                // Lives only through the next shot: the synth walks the linked folder, and the
                // open window reports that the folder was listed only in part.
                SynthAudioSource linkedSynth{SoundFontLibrary(linkedSounds, juce::File())};
                ok &= shootEditor(processor, out.getChildFile("editor-" + flavour + "-folder-listed-in-part.png"));
            }
            // The busy page is filled after all the other shots, so those show the page as it was
            // before.
            fillBusyPage(*model.getCurrentPage());
            ok &= shootPageView(model, out, flavour);
            model.setMainScreenPage(0);
            ok &= shootEditor(processor, out.getChildFile("editor-" + flavour + "-sequencer.png"));
        }
        ok &= firstStartDialog.ok;
    }

    // These shots come after the processor and its model are destroyed, and they need neither.
    if (extras)
    {
        WidgetBoard board;
        settle(); // the scale chooser follows its model's messages
        ok &= writePng(board.createComponentSnapshot(board.getLocalBounds()), out.getChildFile("widgets.png"));
        ok &= writePng(iconSheet(), out.getChildFile("icons.png"));
        ok &= shootNoticeWithLongPath(out.getChildFile("notice-long-path.png"));
        // The art resources are written out as decoded images, each under its resource name with
        // an "art-" prefix.
        for (auto* name : {"bgLarkmoorMain_png", "bgLarkmoorEdit_png", "bgLarkmoorChoose_png", "settingsHelp_png",
                           "presetBrowserHelp_png", "coverAllPackages_png", "coverMissing_png"})
            ok &= writePng(resourceImage(name), out.getChildFile(juce::String("art-") + name + ".png"));
    }
    // Clears any default look before JUCE shuts down at the end of `main`.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    return ok ? 0 : 1;
}
