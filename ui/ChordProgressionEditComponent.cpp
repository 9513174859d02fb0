/*
 * Builds the review page around the chord display and the scale chooser, and keeps both in step
 * with the chord progression model. The constructor reads the model once, then listens, so every
 * later message re-reads bars, note range and cursor through setDisplayFromModel. OK and Load
 * other chords both clear the snapshot taken before editing and change the generator's page; OK
 * also hashes and files a changed progression. The suggested-scale menu's ids map back to list
 * positions, so the answer can find the chosen scale.
 */
#include "ui/ChordProgressionEditComponent.h"

#include "app/LateAnswer.h"
#include "app/PluginModel.h"
#include "app/PopupMenus.h"
#include "generator/ChordProgressionFiles.h"
#include "generator/GeneratorModel.h"

ChordProgressionEditComponent::ChordProgressionEditComponent(PluginModel& model)
    : pluginModel(&model), generatorModel(GeneratorModel::of(model)),
      chordProgressionModel(generatorModel != nullptr ? &generatorModel->chordProgressionModel : nullptr),
      chordProgressionDisplay(model), scaleChooser(&generatorModel->scaleModel, 0)
{
    jassert(generatorModel != nullptr);
    setName("chordProgressionReview");

    okButton.setButtonText("OK");
    okButton.setName("okButton");
    okButton.setColour(juce::TextButton::buttonColourId, juce::Colour(okButtonColour));
    loadOtherChordsButton.setButtonText("Load other chords");
    loadOtherChordsButton.setName("loadOtherChordsButton");
    loadOtherChordsButton.setColour(juce::TextButton::buttonColourId, juce::Colour(loadOtherChordsButtonColour));
    scaleLabel.setName("scaleLabel");
    scaleLabel.setText("The progression uses this scale:", juce::dontSendNotification);
    scaleLabel.setJustificationType(juce::Justification::centredLeft);
    suggestedScalesButton.setButtonText("Suggested scales...");
    suggestedScalesButton.setName("suggestedScalesButton");

    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&okButton, &loadOtherChordsButton, &scaleLabel,
                                                 &chordProgressionDisplay, &scaleChooser, &suggestedScalesButton})
        addAndMakeVisible(child);

    okButton.onClick = [this] { acceptChordProgression(juce::Time::getCurrentTime()); };
    loadOtherChordsButton.onClick = [this] { loadOtherChords(); };
    suggestedScalesButton.onClick = [this] { showSuggestedScalesMenu(); };

    // The first read comes before listening, so the display fits the current progression before
    // any message arrives.
    setDisplayFromModel({});
    chordProgressionModel->addActionListener(this);
    chordProgressionDisplay.startTimer(ChordProgressionDisplayComponent::timerIntervalMs);
}

ChordProgressionEditComponent::~ChordProgressionEditComponent()
{
    chordProgressionModel->removeActionListener(this);
}

void ChordProgressionEditComponent::resized()
{
    // For w = 800 the display spans 15 to 785, Load other chords starts at 528 and OK at 680.
    const int w = getWidth(), b = getHeight() - bottomRowOffset;
    chordProgressionDisplay.setBounds(15, 20, w - 30, displayHeight);
    scaleLabel.setBounds(15, b, 220, 30);
    scaleChooser.setBounds(235, b, 200, 30);
    suggestedScalesButton.setBounds(445, b, 155, 30);
    loadOtherChordsButton.setBounds(w - 272, b, 145, 30);
    okButton.setBounds(w - 120, b, 105, 30);
}

void ChordProgressionEditComponent::actionListenerCallback(const juce::String& message)
{
    setDisplayFromModel(message);
}

juce::Range<int> ChordProgressionEditComponent::noteRangeFor(int lowestUsed, int highestUsed)
{
    // Clamps to 0 to 127; a lowest of 127 or more, as left by a scan that found no note-ons, falls
    // back to the empty range.
    int lowest = juce::jmax(0, lowestUsed);
    int highest = juce::jmin(127, highestUsed);
    if (lowest >= 127)
    {
        lowest = emptyRangeLowest;
        highest = emptyRangeHighest;
    }
    // Widens to octave bounds: notes 50 to 67 give 48 to 72; a lone note 48 gives 48 to 48, which
    // is widened to 48 to 60.
    lowest = lowest / 12 * 12;
    highest = (highest + 11) / 12 * 12;
    if (highest <= lowest)
        highest = lowest + 12;
    return {lowest, highest};
}

juce::Range<int> ChordProgressionEditComponent::noteRangeFor(const juce::MidiMessageSequence& sequence)
{
    int lowest = 127, highest = 0;
    for (const auto* holder : sequence)
        if (holder->message.isNoteOn())
        {
            lowest = juce::jmin(lowest, holder->message.getNoteNumber());
            highest = juce::jmax(highest, holder->message.getNoteNumber());
        }
    return noteRangeFor(lowest, highest);
}

int ChordProgressionEditComponent::numberOfBarsFor(double lastTick, int numerator, int denominator)
{
    // Ticks per bar reduce to 384 * numerator / denominator: 384 for 4/4, 288 for 6/8. In 4/4 a
    // last tick of 768 gives 767 / 384 = 1, plus 1 = 2 bars; the minus one keeps an end exactly on
    // a bar line from adding a bar, and 0 gives 1 bar.
    const double quartersPerBeat = denominator > 0 ? 4.0 / denominator : 1.0;
    const int ticksPerBar = juce::jmax(1, (int) (numerator * denominator * 24 * quartersPerBeat * quartersPerBeat));
    return (int) juce::jmax(lastTick - 1.0, 0.0) / ticksPerBar + 1;
}

void ChordProgressionEditComponent::setDisplayFromModel(const juce::String& message)
{
    const auto& file = chordProgressionModel->midiFile;
    double last = 0.0;
    // Takes the latest end time over tracks that have events; empty tracks are skipped.
    for (int i = 0; i < file.getNumTracks(); ++i)
        if (const auto* track = file.getTrack(i); track != nullptr && track->getNumEvents() > 0)
            last = juce::jmax(last, track->getEndTime());

    auto& display = chordProgressionDisplay;
    display.numberOfBars = numberOfBarsFor(last, chordProgressionModel->numerator, chordProgressionModel->denominator);
    const auto range = noteRangeFor(chordProgressionModel->midiFileSequence);
    display.lowestNote = range.getStart();
    display.highestNote = range.getEnd();
    // Polling starts again here, after acceptChordProgression stopped it, on the model's next
    // message.
    display.startTimer(ChordProgressionDisplayComponent::timerIntervalMs);
    // Other messages leave the cursor where it is.
    if (message == ChordProgressionModel::updateMessage)
        display.cursorPosition = -1.0;
    display.repaint();
    scaleChooser.showModel();
}

void ChordProgressionEditComponent::acceptChordProgression(const juce::Time& now)
{
    chordProgressionDisplay.stopTimer();
    chordProgressionDisplay.cursorPosition = -1.0;
    chordProgressionDisplay.repaint();

    const auto text = chordProgressionModel->getChordProgressionDataString();
    // The snapshot is cleared on both paths, so it serves only the visit that set it.
    const bool unchanged = text == chordProgressionModel->dataStringBeforeEditing;
    chordProgressionModel->dataStringBeforeEditing.clear();
    if (unchanged)
    {
        generatorModel->setCurrentPageIndex(GeneratorModel::pagePatches);
        return;
    }

    // A changed progression gets a new hash for chords and scale, is marked accepted and is filed
    // under `now`.
    generatorModel->setHashCodeForChordsAndScale(ChordProgressionFiles::getChordHash(text));
    chordProgressionModel->transformedChordProgressionIsOK();
    chordProgressionModel->fileInRecentChordProgressions(now);
}

void ChordProgressionEditComponent::loadOtherChords()
{
    // Clearing the snapshot means a later OK does not compare against this visit's snapshot.
    chordProgressionModel->dataStringBeforeEditing.clear();
    generatorModel->setCurrentPageIndex(GeneratorModel::pageChoose);
}

void ChordProgressionEditComponent::fillSuggestedScalesMenu(juce::PopupMenu& menu, const juce::StringArray& entries)
{
    if (entries.isEmpty())
    {
        menu.addItem(1, noSuggestionsText, false, false);
        return;
    }
    // Separators use up an index, so ids stay at position + 1: entries A, ---, B give ids 1 and 3.
    for (int i = 0; i < entries.size(); ++i)
    {
        if (entries[i].contains("---"))
            menu.addSeparator();
        else
            menu.addItem(i + 1, entries[i]);
    }
}

void ChordProgressionEditComponent::applySuggestedScale(const juce::StringArray& entries, int id)
{
    // Only ids 1 to size that point at a non-separator pass; in that example id 3 selects
    // entries[2], B.
    if (!juce::isPositiveAndNotGreaterThan(id, entries.size()) || id == 0 || entries[id - 1].contains("---"))
        return;
    generatorModel->scaleModel.setFromScaleString(entries[id - 1]);
}

void ChordProgressionEditComponent::showSuggestedScalesMenu()
{
    // The scales suggested for the progression shown now: after a host restore they are another
    // progression's, and the choice does nothing.
    const auto entries = chordProgressionModel->getSuggestedScaleNamesForChordProgression(nullptr);
    juce::PopupMenu menu;
    fillSuggestedScalesMenu(menu, entries);
    PopupMenus::get().show(
        menu, *this, nullptr,
        LateAnswer(*pluginModel, this).then([this, entries](int id) { applySuggestedScale(entries, id); }));
}
