#include "ui/PentaroAudioProcessorEditor.h"

#include "app/PluginModel.h"
#include "app/PopupMenus.h"
#include "core/BuildFlavour.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/AtomicTextFile.h"
#include "persistence/LoadSave.h"

namespace
{
    /** The look and feels of the open editors, oldest first. The newest is the process-wide
        default; when a window closes, the default goes back to the newest one still open, so a
        second window never keeps a default that has been deleted. Message thread. */
    juce::Array<juce::LookAndFeel*>& openEditorLooks()
    {
        static juce::Array<juce::LookAndFeel*> looks;
        return looks;
    }

    void makeDefault(juce::LookAndFeel* lookAndFeel)
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel);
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

    fullScreenComponent.setLookAndFeel(nullptr);
    fullScreenComponent.setLookAndFeel(&pluginLookAndFeel);
    addAndMakeVisible(fullScreenComponent);

    openEditorLooks().add(&pluginLookAndFeel);
    makeDefault(&pluginLookAndFeel);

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

    auto& looks = openEditorLooks();
    looks.removeFirstMatchingValue(&pluginLookAndFeel);
    makeDefault(looks.isEmpty() ? nullptr : looks.getLast());

    fullScreenComponent.setLookAndFeel(nullptr);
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
