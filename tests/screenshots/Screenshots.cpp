// Writes PNG screenshots of the plug-in window of this program's flavour and, with --extras, of
// the shared widgets in the look and feel and of the product's art. Run by scripts/screenshots.sh
// under a virtual display with HOME at a scratch folder.
//
//   larkmoor_screenshots_<Name>_<Variant> <output folder> [--extras]

#include "app/BinaryResources.h"
#include "app/FirstStartDialog.h"
#include "app/GraphicTools.h"
#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/ScaleModel.h"
#include "core/Tools.h"
#include "editing/PageComponent.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"
#include "subprojects/SubProjectFactory.h"
#include "ui/PentaroAudioProcessorEditor.h"
#include "widgets/ComboBoxWithArrows.h"
#include "widgets/LabelComponent.h"
#include "widgets/RasterSliderLookAndFeel.h"
#include "widgets/ScaleChooserComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <iostream>

namespace
{
    int ignoreXErrors(Display*, XErrorEvent*)
    {
        return 0;
    }

    bool writePng(const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out(file);
        const bool ok = out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
        std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << "\n";
        return ok;
    }

    /** The first-start dialog would wait for a click that never comes; it is closed at once
        (its content has a screenshot of its own in the dialog tests). */
    class ClosedFirstStartDialog : public FirstStartDialog
    {
    public:
        int runModal(const juce::Image&, bool, juce::Component*) override { return resultDismissed; }
    };

    /** Lets the window appear and paint. */
    void settle()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(150);
    }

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

    /** The sub-project's view alone, at the size it asks the editor for, in the plug-in's look. */
    bool shootSubProjectView(SubProjectServices& subProject, const juce::File& file)
    {
        auto* view = subProject.getMainComponent();
        if (view == nullptr)
            return true;
        PluginLookAndFeel lookAndFeel;
        view->setLookAndFeel(&lookAndFeel);
        view->setSize(subProject.getPreferredEditorWidth(), subProject.getPreferredEditorHeight());
        view->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        view->setVisible(true);
        settle();
        const bool ok = writePng(view->createComponentSnapshot(view->getLocalBounds()), file);
        view->removeFromDesktop();
        view->setLookAndFeel(nullptr);
        return ok;
    }

    /** Fills `page` as a busy preset: many active patterns of every mode, step size and run mode,
        child patterns, chains, and active rows at the end of the page too. */
    void fillBusyPage(PageModel& page)
    {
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
            pattern.inputTransformer.setValuesFromString(row.chain);
        }
    }

    /** The page view of `model`'s current page in a window of the editor's size, in the plug-in's
        look, scrolled to the top and to the bottom. */
    bool shootPageView(PluginModel& model, const juce::File& out, const juce::String& flavour)
    {
        PluginLookAndFeel look;
        juce::Component window;
        window.setLookAndFeel(&look);
        bool ok = true;
        {
            PageComponent view(model.getCurrentPage());
            window.addAndMakeVisible(view);
            window.setSize(PentaroAudioProcessorEditor::defaultWidth, PentaroAudioProcessorEditor::defaultHeight);
            view.setBounds(window.getLocalBounds());
            window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
            window.setVisible(true);
            settle();
            ok &= writePng(window.createComponentSnapshot(window.getLocalBounds()),
                           out.getChildFile("page-view-" + flavour + "-top.png"));
            view.viewport.setViewPosition(0, view.body.getHeight());
            settle();
            ok &= writePng(window.createComponentSnapshot(window.getLocalBounds()),
                           out.getChildFile("page-view-" + flavour + "-bottom.png"));
            window.removeFromDesktop();
        }
        window.setLookAndFeel(nullptr);
        return ok;
    }

    /** A few presets in the presets folder, loose and in two packages (one with a cover and a
        description), so the preset browser has something to show. */
    void addSamplePresets(PluginModel& model)
    {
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

    /** A board of the shared widgets and controls in the plug-in's look. */
    class WidgetBoard : public juce::Component
    {
    public:
        WidgetBoard()
        {
            setLookAndFeel(&lookAndFeel);
            for (auto* text : {"Major", "Minor", "Dorian"})
                arrows.comboBox->addItem(text, arrows.comboBox->getNumItems() + 1);
            arrows.comboBox->setSelectedId(2);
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
            raster.setLookAndFeel(&rasterLook);
            knob.setValue(0.3);
            knob.setRange(0.0, 1.0);
            knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
            linear.setRange(0.0, 1.0);
            linear.setValue(0.4);
            linear.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
            progress.setPercentageDisplay(false);
            for (juce::Component* c : std::initializer_list<juce::Component*>{
                     &arrows, &scaleChooser, &rootOnly, &narrowBox, &caption, &captionWithTriangle, &normal, &accent,
                     &toggled, &disabled, &left, &right, &swing, &octave, &raster, &knob, &linear, &progress,
                     &textEditor})
                addAndMakeVisible(c);
            textEditor.setText("Search patches");
            setSize(640, 300);
        }
        ~WidgetBoard() override
        {
            raster.setLookAndFeel(nullptr);
            setLookAndFeel(nullptr);
        }

        void paint(juce::Graphics& g) override
        {
            g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
            lookAndFeel.drawTooltip(g, "Drag the MIDI into a track", 200, 24);
            juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(420, 210);
            lookAndFeel.drawTooltip(g, "A tooltip", 110, 24);
        }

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
        double progressValue = 0.6;
        juce::ProgressBar progress{progressValue};
        juce::TextEditor textEditor;
    };

    juce::Image resourceImage(const char* name)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource(name, size);
        return data != nullptr ? juce::ImageFileFormat::loadFrom(data, (size_t) size) : juce::Image();
    }

    /** The small and white icons, enlarged on the window background, with the SVG icons drawn the way
        views recolour them. */
    juce::Image iconSheet()
    {
        juce::Image sheet(juce::Image::ARGB, 760, 240, true);
        juce::Graphics g(sheet);
        g.fillAll(juce::Colour(PluginLookAndFeel::windowBackground));
        int x = 20;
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
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " <output folder> [--extras]\n";
        return 2;
    }
    XSetErrorHandler(ignoreXErrors);
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File out(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    out.createDirectory();
    const bool extras = argc > 2 && juce::String(argv[2]) == "--extras";
    const auto flavour = BuildFlavour::productName() + "-" + BuildFlavour::productVariant();

    PluginModel::subProjectFactory = SubProjectFactory::create;
    ClosedFirstStartDialog firstStartDialog;
    FirstStartDialog::setForTesting(&firstStartDialog);
    bool ok = true;
    {
        PentaroAudioProcessor processor;
        auto& model = processor.pluginModel;
        // The first opening shows the help page and the first-start dialog; shoot the ordinary state.
        ok &= shootEditor(processor, out.getChildFile("editor-" + flavour + "-first-opening.png"));
        model.boardingInstructionsPending = false;
        ok &= shootEditor(processor, out.getChildFile("editor-" + flavour + ".png"));

        if (auto* subProject = model.subProject.get())
            ok &= shootSubProjectView(*subProject, out.getChildFile("subproject-" + flavour + ".png"));

        if (BuildFlavour::productVariant() == "0")
        {
            addSamplePresets(model);
            const char* screens[] = {"sequencer", "presets", "help"};
            for (int screen = 0; screen < 3; ++screen)
            {
                model.setMainScreenPage(screen);
                ok &=
                    shootEditor(processor, out.getChildFile("editor-" + flavour + "-main-" + screens[screen] + ".png"));
            }
        }

        if (BuildFlavour::productVariant() == "2")
        {
            model.settingsFolderNotWritable = true;
            model.settingsErrorText =
                "Error: It is not possible to write to the settings directory.\nThis is a severe error that means "
                "that the product won't work properly.\n\nSettings directory:\n" +
                LoadSave::settingsDirectory().getFullPathName() + "\nSupport: " + PluginModel::supportWebAddress;
            ok &= shootEditor(processor, out.getChildFile("editor-" + flavour + "-settings-folder-error.png"));
        }

        if (BuildFlavour::productVariant() == "0")
        {
            fillBusyPage(*model.getCurrentPage());
            ok &= shootPageView(model, out, flavour);
        }
    }

    if (extras)
    {
        WidgetBoard board;
        settle(); // the scale chooser follows its model's messages
        ok &= writePng(board.createComponentSnapshot(board.getLocalBounds()), out.getChildFile("widgets.png"));
        ok &= writePng(iconSheet(), out.getChildFile("icons.png"));
        for (auto* name : {"bgLarkmoorMain_png", "bgLarkmoorEdit_png", "bgLarkmoorChoose_png", "settingsHelp_png",
                           "presetBrowserHelp_png", "coverAllPackages_png", "coverMissing_png"})
            ok &= writePng(resourceImage(name), out.getChildFile(juce::String("art-") + name + ".png"));
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    FirstStartDialog::setForTesting(nullptr);
    return ok ? 0 : 1;
}
