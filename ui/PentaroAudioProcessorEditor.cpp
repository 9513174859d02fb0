#include "ui/PentaroAudioProcessorEditor.h"

#include "app/PluginModel.h"
#include "app/PopupMenus.h"
#include "core/BuildFlavour.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/AtomicTextFile.h"
#include "persistence/LoadSave.h"

namespace
{
    /** The process-wide default look while any plug-in window is open, and how many are. It is
        made the default as the first window opens and given up as the last one closes, never in
        between: the framework tells every window of the process when the default changes, and a
        window would then lose what it shows (a slider's text box is rebuilt, dropping a length
        typed in it). Message thread. */
    struct DefaultLook
    {
        int openWindows = 0;
        std::unique_ptr<PluginLookAndFeel> look;
    };

    DefaultLook& defaultLook()
    {
        static DefaultLook shared;
        return shared;
    }
}

PentaroAudioProcessorEditor::PentaroAudioProcessorEditor(PentaroAudioProcessor& processor)
    : PentaroAudioProcessorEditor(processor, processor.pluginModel)
{
}

PentaroAudioProcessorEditor::PentaroAudioProcessorEditor(juce::AudioProcessor& processor, PluginModel& model)
    : juce::AudioProcessorEditor(processor), fullScreenComponent(model), pluginModel(model)
{
    JUCE_ASSERT_MESSAGE_THREAD
    pluginModel.lookAndFeel = &pluginLookAndFeel;
    pluginModel.editor = this;

    if (BuildFlavour::productVariant() == "3")
    {
        setResizable(true, true);
        setResizeLimits(minimumResizableWidth, minimumResizableHeight, maximumResizableSize, maximumResizableSize);
    }

    // The window and all it shows, the dialogs inside it too, are drawn with its own look.
    setLookAndFeel(&pluginLookAndFeel);
    addAndMakeVisible(fullScreenComponent);

    if (auto& shared = defaultLook(); shared.openWindows++ == 0)
    {
        shared.look = std::make_unique<PluginLookAndFeel>(PluginLookAndFeel::Theme::none);
        juce::LookAndFeel::setDefaultLookAndFeel(shared.look.get());
    }

    const auto* subProject = pluginModel.subProject.get();
    const auto size =
        windowSizeFor(subProject != nullptr, subProject != nullptr ? subProject->getPreferredEditorWidth() : -1,
                      subProject != nullptr ? subProject->getPreferredEditorHeight() : -1,
                      pluginModel.getIntVariable("uiWidth"), pluginModel.getIntVariable("uiHeight"));
    setSize(size.x, size.y);

    pluginModel.fullScreenComponent = &fullScreenComponent;
    markFirstRun();
    pluginModel.theUiOpens();
}

PentaroAudioProcessorEditor::~PentaroAudioProcessorEditor()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A menu opened in the window closes with it, before the look and feel it is drawn with goes.
    PopupMenus::get().closeMenusOpenedIn(*this);
    // An open pattern editor or MIDI converter is part of the full-screen container and closes
    // with it.
    if (pluginModel.lookAndFeel == &pluginLookAndFeel)
        pluginModel.lookAndFeel = nullptr;
    if (pluginModel.fullScreenComponent == &fullScreenComponent)
        pluginModel.fullScreenComponent = nullptr;
    if (pluginModel.editor == this)
    {
        pluginModel.closeDialogsInEditor();
        pluginModel.editor = nullptr;
    }

    if (auto& shared = defaultLook(); --shared.openWindows == 0)
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        shared.look.reset();
    }

    setLookAndFeel(nullptr);
}

juce::Point<int> PentaroAudioProcessorEditor::windowSizeFor(bool hasSubProject, int preferredWidth, int preferredHeight,
                                                            int uiWidth, int uiHeight)
{
    if (hasSubProject)
        return {preferredWidth == -1 ? defaultWidth : preferredWidth,
                preferredHeight == -1 ? defaultHeight : preferredHeight};
    if (uiWidth <= smallestUsableSize || uiHeight <= smallestUsableSize)
        return {defaultWidth, defaultHeight};
    return {uiWidth, uiHeight};
}

void PentaroAudioProcessorEditor::markFirstRun()
{
    const auto marker = LoadSave::settingsDirectory().getChildFile(firstRunMarkerFileName);
    // A folder of that name counts as a missing marker.
    if (marker.existsAsFile())
        return;
    pluginModel.setMainScreenPage(firstRunMainScreenPage);
    // A failed write is not reported: the first-run actions then come again at the next opening.
    AtomicTextFile::write(marker, {});
    pluginModel.boardingInstructionsPending = true;
}

void PentaroAudioProcessorEditor::paint(juce::Graphics& g)
{
    const auto id = juce::ResizableWindow::backgroundColourId;
    g.fillAll(pluginLookAndFeel.isColourSpecified(id) ? pluginLookAndFeel.findColour(id) : juce::Colours::black);
}

void PentaroAudioProcessorEditor::resized()
{
    fullScreenComponent.setBounds(0, 0, getWidth(), getHeight());
}

void PentaroAudioProcessorEditor::showMidiConverterView()
{
    fullScreenComponent.showMidiConverterView();
}
