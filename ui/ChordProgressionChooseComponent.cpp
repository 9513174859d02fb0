/*
 * Builds and runs the page that offers every way of bringing chords into the chord progression
 * model: a recent-files list, two file dialogs, the MIDI drop zone and a back button. The
 * constructor wires the labels, buttons and list box, with the component itself as the list box
 * model, then fills the display through setDisplayFromModel, which actionListenerCallback repeats
 * on any message. Recent files load with acceptance at once (true), factory files without it
 * (false), and MIDI files go to loadChordProgressionFromMidiFile. Both dialogs launch
 * asynchronously, their answers wrapped in LateAnswer over the plugin model and this component,
 * and fileChooser holds only the latest one.
 */
#include "ui/ChordProgressionChooseComponent.h"

#include "app/HelpPages.h"
#include "app/LateAnswer.h"
#include "app/PluginModel.h"
#include "app/UserDialogs.h"
#include "core/BuildFlavour.h"
#include "core/Tools.h"
#include "generator/ChordProgressionFiles.h"
#include "generator/GeneratorModel.h"
#include "persistence/LoadSave.h"
#include "persistence/RegularFile.h"

namespace
{
    /** The file a dialog's answer names, when it names an existing file. */
    std::optional<juce::File> existingFileFrom(const juce::URL& chosen)
    {
        // A local file URL gives its own path, while any other URL gives its text without
        // parameters; only an absolute path is accepted, so relative or web-style answers yield
        // nothing.
        const auto path = chosen.isLocalFile() ? chosen.getLocalFile().getFullPathName() : chosen.toString(false);
        if (path.isEmpty() || !juce::File::isAbsolutePath(path))
            return std::nullopt;
        const juce::File file(path);
        // Directories and files that vanished after the dialog closed give nullopt, so neither
        // loader ever receives them.
        if (!file.existsAsFile())
            return std::nullopt;
        return file;
    }

    /** The ".cps" text of `file`, trimmed; "" when it cannot be read. A file too large for a
        progression, or a pipe or a device under the name, shows why (it is neither waited on
        nor read, in a notice over `window`); a missing or unreadable one shows nothing. */
    juce::String readProgressionFile(const juce::File& file, juce::Component& window)
    {
        juce::String text;
        juce::String reason;
        // The outcome only chooses the notice. Only tooLarge and notRegular set a reason, so a
        // missing or unreadable file fails silently and the caller sees empty text.
        switch (ChordProgressionFiles::readFile(file, text))
        {
            case RegularFile::Outcome::tooLarge: reason = PluginModel::fileTooLargeMessage; break;
            case RegularFile::Outcome::notRegular: reason = PluginModel::notAFileMessage; break;
            case RegularFile::Outcome::read:
            case RegularFile::Outcome::missing:
            case RegularFile::Outcome::unreadable: break;
        }
        // The notice is attached to the given window, and its text is the shared prefix followed
        // by the model's reason.
        if (reason.isNotEmpty())
            UserDialogs::get().showNotice(UserDialogs::Icon::warning, ChordProgressionModel::alertTitleError,
                                          ChordProgressionChooseComponent::couldNotLoadPrefix + reason, "OK", &window);
        return text;
    }

    // The component name matters beyond display: mouseUp identifies the version label by it.
    void setUpLabel(juce::Label& label, const char* name, const juce::String& text)
    {
        label.setName(name);
        label.setText(text, juce::dontSendNotification);
        label.setJustificationType(juce::Justification::centred);
    }
}

ChordProgressionChooseComponent::ChordProgressionChooseComponent(PluginModel& model)
    : pluginModel(&model), generatorModel(GeneratorModel::of(model)),
      chordProgressionModel(generatorModel != nullptr ? &generatorModel->chordProgressionModel : nullptr),
      midiDragTarget(model)
{
    // Debug builds stop here if GeneratorModel::of found nothing; the chord progression pointer is
    // then null.
    jassert(generatorModel != nullptr);
    setName("chordProgressionChooser");

    setUpLabel(versionInformationLabel, "versionInformationLabel", {});
    versionInformationLabel.setColour(juce::Label::backgroundColourId, juce::Colour(versionLabelBackground));
    setUpLabel(infoMainLabel, "infoMainLabel", "Pick one of these options to load a chord progression:");
    setUpLabel(infoRecentChordProgressionsLabel, "infoRecentChordProgressionsLabel", "Recent chord progressions:");
    // The component listens to its labels' mouse events so mouseUp can see clicks on the version
    // label; the destructor removes these listeners again.
    for (auto* label : {&versionInformationLabel, &infoMainLabel, &infoRecentChordProgressionsLabel})
    {
        addAndMakeVisible(label);
        label->addMouseListener(this, false);
    }

    loadFactoryChordProgressionButton.setButtonText("Load factory chord progression");
    loadMidiFileButton.setButtonText("Load MIDI chords from file");
    backToExistingChordsButton.setButtonText("Back to existing chords");
    for (auto* button : {&loadFactoryChordProgressionButton, &loadMidiFileButton})
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(buttonColour));
    loadFactoryChordProgressionButton.setName("loadFactoryChordProgressionButton");
    loadMidiFileButton.setName("loadMidiFileButton");
    backToExistingChordsButton.setName("backToExistingChordsButton");
    addAndMakeVisible(loadFactoryChordProgressionButton);
    addAndMakeVisible(loadMidiFileButton);
    // Added hidden; setDisplayFromModel shows it only while the model holds a progression.
    addChildComponent(backToExistingChordsButton);
    loadFactoryChordProgressionButton.onClick = [this] { loadFactoryChordProgressionClicked(); };
    loadMidiFileButton.onClick = [this] { loadMidiFileButtonClicked(); };
    // Only tells the model the current progression is fine; any page change follows from the
    // model's own messages.
    backToExistingChordsButton.onClick = [this] { chordProgressionModel->transformedChordProgressionIsOK(); };

    addAndMakeVisible(midiDragTarget);

    chordProgressionList.setName("chordProgressionList");
    // The component is its own list box model, which the destructor clears.
    chordProgressionList.setModel(this);
    chordProgressionList.setOutlineThickness(1);
    addAndMakeVisible(chordProgressionList);

    // The label text is set once here, while the list and back button are refreshed again on every
    // model message.
    setVersionInformationLabelText();
    setDisplayFromModel();
}

ChordProgressionChooseComponent::~ChordProgressionChooseComponent()
{
    // Detaches the list box before teardown so it no longer refers to this object as its model.
    chordProgressionList.setModel(nullptr);
    for (auto* label : {&versionInformationLabel, &infoMainLabel, &infoRecentChordProgressionsLabel})
        label->removeMouseListener(this);
}

void ChordProgressionChooseComponent::setVersionInformationLabelText()
{
    versionInformationLabel.setText(BuildFlavour::productName() + " v" + versionText, juce::dontSendNotification);
}

void ChordProgressionChooseComponent::setDisplayFromModel()
{
    // The stored list is copied in reverse order, e.g. {a, b, c} becomes {c, b, a}; clearQuick
    // keeps the array's storage for the refill.
    const auto names = ChordProgressionModel::getListOfLastChordProgressions();
    chordProgressionFileNames.clearQuick();
    for (int i = names.size(); --i >= 0;)
        chordProgressionFileNames.add(names[i]);
    // updateContent makes the list box re-ask getNumRows and repaint its rows.
    chordProgressionList.updateContent();
    chordProgressionList.repaint();

    // resized is called only when visibility actually flips, because the button column's position
    // depends on it.
    const bool hasProgression = chordProgressionModel->midiFileSequence.getNumEvents() > 0;
    if (backToExistingChordsButton.isVisible() != hasProgression)
    {
        backToExistingChordsButton.setVisible(hasProgression);
        resized();
    }
}

void ChordProgressionChooseComponent::resized()
{
    // With the back button shown, d is -19, so the factory, MIDI and back buttons sit at y 371,
    // 410 and 449 instead of 390, 429 and 468.
    const int d = backToExistingChordsButton.isVisible() ? buttonShiftWithBackButton : 0;
    versionInformationLabel.setBounds(676, 209, 198, 25);
    infoMainLabel.setBounds(26, 312, 848, 25);
    loadFactoryChordProgressionButton.setBounds(26, 390 + d, 258, 26);
    loadMidiFileButton.setBounds(26, 429 + d, 258, 26);
    backToExistingChordsButton.setBounds(26, 468 + d, 258, 26);
    midiDragTarget.setBounds(321, 356, 258, 134);
    infoRecentChordProgressionsLabel.setBounds(616, 356, 258, 20);
    chordProgressionList.setBounds(616, 382, 258, 106);
}

void ChordProgressionChooseComponent::actionListenerCallback(const juce::String&)
{
    setDisplayFromModel();
}

int ChordProgressionChooseComponent::getNumRows()
{
    return chordProgressionFileNames.size();
}

// Every occurrence is replaced, not only a suffix: "A##B.cps" shows as "A:B".
juce::String ChordProgressionChooseComponent::displayTextForFileName(const juce::String& fileName)
{
    return fileName.replace(ChordProgressionFiles::extension, "").replace("##", ":");
}

void ChordProgressionChooseComponent::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Colours come from the default look and feel, not the component's own.
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    if (selected)
        g.fillAll(lookAndFeel.findColour(juce::PopupMenu::highlightedBackgroundColourId));
    g.setColour(lookAndFeel.findColour(juce::Label::textColourId));
    g.setFont((float) height * rowFontShare);
    // The selection fill and font are set before the range check, so an out-of-range row still
    // shows its highlight but no text.
    if (!juce::isPositiveAndBelow(row, chordProgressionFileNames.size()))
        return;
    // Text starts rowTextInset pixels in, and a name too long for the row ends in an ellipsis.
    g.drawText(displayTextForFileName(chordProgressionFileNames[row]), rowTextInset, 0, width, height,
               juce::Justification::centredLeft, true);
}

void ChordProgressionChooseComponent::listBoxItemDoubleClicked(int, const juce::MouseEvent&)
{
    // The row argument is ignored; the list box's current selection decides what loads.
    loadSelectedRecentChordProgression();
}

void ChordProgressionChooseComponent::loadSelectedRecentChordProgression()
{
    const int row = chordProgressionList.getSelectedRow();
    if (!juce::isPositiveAndBelow(row, chordProgressionFileNames.size()))
        return;
    // If the recent folder is not a directory, nothing loads and no notice appears.
    const auto& folder = LoadSave::lastChordProgressionsDirectoryShared();
    if (!folder.isDirectory())
        return;
    // The names were read from the folder itself; one that would lead out of it is not followed.
    const auto file = folder.getChildFile(chordProgressionFileNames[row]);
    // A name such as "../x" resolves outside the folder and is dropped here.
    if (!file.isAChildOf(folder))
        return;
    // Empty text means nothing loads; readProgressionFile has already shown any notice. True marks
    // the progression as accepted at once.
    if (const auto text = readProgressionFile(file, *this); text.isNotEmpty())
        chordProgressionModel->loadChordProgressionFromDataString(text, true);
}

void ChordProgressionChooseComponent::loadFactoryChordProgressionClicked()
{
    // If the factory folder is absent, the dialog starts from a default juce::File and the
    // platform chooses the location.
    const auto folder = Tools::getBaseDirectory(BuildFlavour::productName(), false)
                            .getChildFile("data")
                            .getChildFile("chord progressions");
    FileDialogs::Request request;
    request.title = factoryChooserTitle;
    request.startingPoint = folder.isDirectory() ? folder : juce::File();
    request.filePatterns = factoryPatterns;
    request.mode = FileDialogs::Mode::open;
    request.associatedComponent = this;
    request.window = this;
    request.owner = pluginModel;
    // Resetting first closes any earlier dialog before a new one opens.
    fileChooser.reset();
    // The progression replaces the one of the state the chooser was opened on: not a restored one.
    fileChooser = FileDialogs::get().launchAsync(
        request, LateAnswer(*pluginModel, this)
                     .then(
                         [this](const juce::URL& chosen)
                         {
                             if (const auto file = existingFileFrom(chosen))
                                 if (const auto text = readProgressionFile(*file, *this); text.isNotEmpty())
                                     chordProgressionModel->loadChordProgressionFromDataString(text, false);
                         }));
}

void ChordProgressionChooseComponent::loadMidiFileButtonClicked()
{
    juce::File startFolder;
    // A stored folder is used only when the path is absolute and still exists; otherwise the
    // dialog opens at its default place.
    if (pluginModel->stringSettings.contains(lastMidiImportFolderKey))
    {
        const auto stored = pluginModel->stringSettings[lastMidiImportFolderKey];
        if (juce::File::isAbsolutePath(stored) && juce::File(stored).exists())
            startFolder = juce::File(stored);
    }

    FileDialogs::Request request;
    request.title = midiChooserTitle;
    request.startingPoint = startFolder;
    request.filePatterns = midiPatterns;
    request.mode = FileDialogs::Mode::open;
    request.associatedComponent = this;
    request.window = this;
    request.owner = pluginModel;
    fileChooser.reset();
    fileChooser = FileDialogs::get().launchAsync(
        request, LateAnswer(*pluginModel, this)
                     .then(
                         [this](const juce::URL& chosen)
                         {
                             const auto file = existingFileFrom(chosen);
                             if (!file)
                                 return;
                             // The full path is handed to the model, which reports any failed
                             // import itself.
                             chordProgressionModel->loadChordProgressionFromMidiFile(file->getFullPathName());
                             // Remembered whether or not the import worked, so the next dialog opens there.
                             pluginModel->stringSettings.set(lastMidiImportFolderKey,
                                                             file->getParentDirectory().getFullPathName());
                             // Settings are written at once, so the remembered folder survives a
                             // host crash or reload.
                             pluginModel->loadSave->saveSettings();
                         }));
}

juce::String ChordProgressionChooseComponent::aboutTitle()
{
    // The version is the fixed versionText constant, the same text the version label shows after
    // the product name.
    return juce::String("About v") + versionText;
}

juce::String ChordProgressionChooseComponent::aboutMessage()
{
    const auto message = juce::String("Build date: ") + buildDateText + "\n\n" + makerNotice;
    // The help location line is added only when the quick start is installed.
    return HelpPages::quickStartInstalled() ? message + "\n" + HelpPages::locationLine() : message;
}

void ChordProgressionChooseComponent::mouseUp(const juce::MouseEvent& event)
{
    // The version label is matched by component name, so clicks on other labels, or events with no
    // original component, are ignored.
    if (event.originalComponent == nullptr || event.originalComponent->getName() != versionInformationLabel.getName())
        return;
    // Centred on the whole plug-in window, so the box lies inside it wherever the host put it.
    UserDialogs::get().showNotice(UserDialogs::Icon::none, aboutTitle(), aboutMessage(), "OK", getTopLevelComponent());
}
