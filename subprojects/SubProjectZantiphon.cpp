/*
 * Builds a songwriting page from four rows (top, chords, bottom and extra) plus page-wide
 * settings: mode, arp, tripletize, input transform and two effects. Each row picks a concept from
 * a folder under the data directory. The constructor fills the rows' concept lists, sets which
 * parameters draw a new seed or are always counted, and lays out the labels before building the
 * view. generate copies all shown-page values into a ZantiphonSettings and hands them to the
 * builder with the three folders and the page seed. The preset-load hooks restore the row channels
 * when a load sets all of them to 1.
 */
#include "subprojects/SubProjectZantiphon.h"

#include "app/HelpPages.h"
#include "app/PluginModel.h"
#include "app/UserDialogs.h"
#include "core/PatternTransformer.h"
#include "core/Tools.h"
#include "persistence/LoadSave.h"
#include "subprojects/SubProjectZantiphonComponent.h"
#include "subprojects/ZantiphonEffects.h"

namespace
{
    constexpr int chordsRowY = 31;
    constexpr int topRowY = 100;
    constexpr int bottomRowY = 169;
    constexpr int extraRowY = 238;

    constexpr int labelGap = 5;
    constexpr int labelHeightPx = 15;
    constexpr int patternLabelIndent = 12;
    constexpr int sideLabelHeight = 21;
    constexpr int modeLabelWidth = 47;
    constexpr int fxLabelWidth = 33;

    const juce::StringArray operationModes{"Restart on chord change", "Keep on running"};
    const juce::StringArray arpModes{"Constant direction", "Octave cycle"};

    /** The leading decimal number of a text; 0 when it does not start with a digit. */
    int leadingNumber(const juce::String& text)
    {
        return juce::CharacterFunctions::isDigit(text[0]) ? text.getIntValue() : 0;
    }
}

SubProjectZantiphon::SubProjectZantiphon(PluginModel* model)
    : SubProject(model), top(*this, "top", topRowY, "Nothing", "nonchords"),
      chords(*this, "chords", chordsRowY, defaultChordsConcept, "chords"),
      bottom(*this, "bottom", bottomRowY, "Nothing", "nonchords"),
      extra(*this, "extra", extraRowY, "Nothing", "nonchords"),
      operationMode(this, "operationMode", "Mode", 193, 21, 74, 338, operationModes, operationModes[0], "combobox"),
      arpMode(this, "arpMode", "Arp", 193, 21, 74, 363, arpModes, arpModes[0], "combobox"),
      tripletize(this, "tripletize", "Tripletize", 70, 21, 289, 338, ZantiphonRow::offOnChoices(), "Off", "button"),
      globalInputTransformData(this, "globalInputTransformData", "Page CFX data", 0, 0, 0, 0, {}, {}, "hidden"),
      globalInputTransform(this, &globalInputTransformData, "globalInputTransform", "Page CFX", 70, 21, 289, 363, {}),
      fx1(this, "fx1", "FX 1", 214, 21, 411, 338, getFxList("fx"), "Nothing", "combobox"),
      fx2(this, "fx2", "FX 2", 214, 21, 411, 363, getFxList("fx"), "Nothing", "combobox"),
      builder(*model, *model->loadSave)
{
    preferredWidth = viewWidth;
    preferredHeight = viewHeight;
    showOctave = true;
    showHeader = true;
    showSwing = true;
    tonicLayout = 1;

    const auto data = LoadSave::dataDirectory();
    chordsConceptDirectory = data.getChildFile(chordsFolderName);
    // Bass and melody rows read the same merged folder; chords have a folder of their own.
    bassConceptDirectory = data.getChildFile(mergedFolderName);
    melodyConceptDirectory = data.getChildFile(mergedFolderName);

    // The concept lists need the folders set just above.
    setUpPatternChoices();
    setUpParameters();
    setUpLabels();

    view = std::make_unique<SubProjectZantiphonComponent>(*this);
    assembleView(*view, &view->generateButton);
}

SubProjectZantiphon::~SubProjectZantiphon()
{
    // Drops any pending end-of-load update before the members go away, so its callback cannot run
    // on a destroyed object.
    presetLoadEnd.cancelPendingUpdate();
    view.reset();
    mainComponent = nullptr;
    generateButton = nullptr;
}

juce::StringArray SubProjectZantiphon::getFxList(const juce::String& listName)
{
    return ZantiphonEffects::getFxList(listName);
}

void SubProjectZantiphon::setUpPatternChoices()
{
    // Every list starts with the nothing entry, so item id 1 is nothing and the name at index i
    // gets id i + 1.
    const auto listFor = [](const juce::File& folder)
    {
        auto names = Tools::getAllConceptNamesForDirectory(folder);
        names.insert(0, ZantiphonEffects::nothing);
        return names;
    };
    const auto melodyNames = listFor(melodyConceptDirectory);
    const auto chordsNames = listFor(chordsConceptDirectory);
    const auto bassNames = listFor(bassConceptDirectory);

    const std::pair<ZantiphonRow*, const juce::StringArray*> choices[] = {
        {&top, &melodyNames}, {&chords, &chordsNames}, {&bottom, &bassNames}, {&extra, &melodyNames}};
    for (const auto& [row, names] : choices)
    {
        auto* box = row->pattern.comboBox;
        // A row whose combo box does not exist yet is skipped.
        if (box == nullptr)
            continue;
        // Cleared without notification, so refilling reports no change.
        box->clear(juce::dontSendNotification);
        for (int i = 0; i < names->size(); ++i)
            box->addItem((*names)[i], i + 1);
    }
}

void SubProjectZantiphon::setUpParameters()
{
    // All parameters are cleared first, then only each row's pattern is set again, so only a
    // pattern change draws a new seed.
    for (auto* parameter : parameters)
        parameter->newSeedOnChange = false;
    for (auto* row : rows)
    {
        row->pattern.newSeedOnChange = true;
        // Inside each row, alwaysCounted is cleared for solo, mute, channel, the two effects, own
        // pattern and input-transform data.
        for (SubProjectParameter* changedOnly :
             std::initializer_list<SubProjectParameter*>{&row->solo, &row->mute, &row->channel, &row->fx1, &row->fx2,
                                                         &row->ownPattern, &row->inputTransformData})
            changedOnly->alwaysCounted = false;
    }
    for (SubProjectParameter* changedOnly :
         std::initializer_list<SubProjectParameter*>{&arpMode, &globalInputTransformData, &fx1, &fx2})
        changedOnly->alwaysCounted = false;

    // Each row's pattern adds a randomize condition on containing "Random"; each of the ten
    // effects adds one on not being the nothing entry.
    for (auto* row : {&top, &chords, &bottom, &extra})
        addRandomizeCondition(&row->pattern, "contains", "Random");
    for (auto* effect :
         {&fx1, &fx2, &top.fx1, &top.fx2, &chords.fx1, &chords.fx2, &bottom.fx1, &bottom.fx2, &extra.fx1, &extra.fx2})
        addRandomizeCondition(effect, "isNot", ZantiphonEffects::nothing);
}

void SubProjectZantiphon::setUpLabels()
{
    for (auto* parameter : parameters)
    {
        // Every label is first centred under its control; the loops below override the pattern,
        // mode and effect labels.
        parameter->showDisplayName = true;
        parameter->placeLabelBelowControl(labelGap, labelHeightPx);
        parameter->displayLabel.setJustificationType(juce::Justification::centred);
    }
    const auto leftAligned = juce::Justification::centredLeft;
    for (auto* row : rows)
    {
        auto& p = row->pattern;
        // The pattern label moves 12 pixels right and shrinks by the same amount, so its right
        // edge stays put: a 200-wide control gets a 188-wide label.
        p.labelWidth = p.width - patternLabelIndent;
        p.labelX = p.x + patternLabelIndent;
        p.displayLabel.setJustificationType(leftAligned);
        for (auto* effect : {&row->fx1, &row->fx2})
        {
            effect->labelWidth = fxLabelWidth;
            effect->labelHeight = sideLabelHeight;
            // Side labels sit left of the control: 33 pixels wide, ending at the control's left
            // edge, on the same y, 21 pixels high.
            effect->labelX = effect->x - fxLabelWidth;
            effect->labelY = effect->y;
            effect->displayLabel.setJustificationType(leftAligned);
        }
    }
    for (auto* mode : {&operationMode, &arpMode})
    {
        mode->labelWidth = modeLabelWidth;
        mode->labelHeight = sideLabelHeight;
        // Mode labels use the same side placement, 47 pixels wide.
        mode->labelX = mode->x - modeLabelWidth;
        mode->labelY = mode->y;
        mode->displayLabel.setJustificationType(leftAligned);
    }
    for (auto* effect : {&fx1, &fx2})
    {
        effect->labelWidth = fxLabelWidth;
        effect->labelHeight = sideLabelHeight;
        effect->labelX = effect->x - fxLabelWidth;
        effect->labelY = effect->y;
        effect->displayLabel.setJustificationType(leftAligned);
    }
}

//==================================================================================================
// Rows and settings

ZantiphonRow* SubProjectZantiphon::getRow(const juce::String& prefix)
{
    // An unknown prefix gives nullptr.
    for (auto* row : rows)
        if (row->prefix == prefix)
            return row;
    return nullptr;
}

juce::File SubProjectZantiphon::getConceptFolderForRow(const juce::String& prefix) const
{
    // Any prefix other than "chords" or "bottom", including an unknown one, gets the melody
    // folder.
    if (prefix == "chords")
        return chordsConceptDirectory;
    if (prefix == "bottom")
        return bassConceptDirectory;
    return melodyConceptDirectory;
}

int SubProjectZantiphon::getOctaveShiftForRow(const juce::String& rowName) const
{
    for (const auto* row : rows)
    {
        if (row->prefix != rowName)
            continue;
        // Only the six signed texts shift; any other text, and any unknown row, gives 0.
        const auto value = row->octave.getValue(-1);
        static const std::pair<const char*, int> shifts[] = {{"+3", 3},  {"+2", 2},  {"+1", 1},
                                                             {"-1", -1}, {"-2", -2}, {"-3", -3}};
        for (const auto& [text, shift] : shifts)
            if (value == text)
                return shift;
        return 0;
    }
    return 0;
}

ZantiphonSettings SubProjectZantiphon::readSettings() const
{
    ZantiphonSettings settings;
    // Settings slots follow the ZantiphonSettings indices, not the rows' order on screen.
    const std::pair<int, const ZantiphonRow*> order[] = {{ZantiphonSettings::chordsRow, &chords},
                                                         {ZantiphonSettings::topRow, &top},
                                                         {ZantiphonSettings::bottomRow, &bottom},
                                                         {ZantiphonSettings::extraRow, &extra}};
    for (const auto& [index, row] : order)
    {
        auto& s = settings.rows[(size_t) index];
        s.concept = row->pattern.getValue(-1);
        s.velocity = row->velocity.getValue(-1);
        s.octaveShift = getOctaveShiftForRow(row->prefix);
        // Switch texts count as on only when they equal "On"; any other text is off.
        s.repeatOn = row->repeat.getValue(-1) == "On";
        s.speed = row->speed.getValue(-1);
        s.solo = row->solo.getValue(-1) == "On";
        s.mute = row->mute.getValue(-1) == "On";
        s.channel = ZantiphonSettings::channelFromText(row->channel.getValue(-1));
        s.ownPattern = row->ownPattern.getValue(-1);
        s.inputTransform = row->inputTransformData.getValue(-1);
        s.fx1 = row->fx1.getValue(-1);
        s.fx2 = row->fx2.getValue(-1);
    }
    settings.operationMode = operationMode.getValue(-1);
    settings.arpMode = arpMode.getValue(-1);
    settings.tripletize = tripletize.getValue(-1) == "On";
    settings.globalInputTransform = globalInputTransformData.getValue(-1);
    settings.fx1 = fx1.getValue(-1);
    settings.fx2 = fx2.getValue(-1);
    return settings;
}

//==================================================================================================
// Generation and effects

void SubProjectZantiphon::generate()
{
    generating = true;
    // The edit and input-transform buttons recompute their text before the settings are read.
    checkTheEditAndInputTransformButtons();
    const auto settings = readSettings();

    // Uses the shown page's stored seed, kept in rndSeed, so the build follows the page seed.
    rndSeed = getSeedForPage(pageNumber);
    if (auto* page = pluginModel->getCurrentPage())
        builder.build(*page, settings, {chordsConceptDirectory, bassConceptDirectory, melodyConceptDirectory}, rndSeed);

    generating = false;
    setChecksumForPage(pageNumber, getChecksumForParameters(pageNumber));
    calculateGenerateButtonActiveState();
    pluginModel->informHostAboutChanges();
}

void SubProjectZantiphon::applyFx(int effectNumber, juce::String rowLabel, PatternTransformer* transformer,
                                  bool rowEffect)
{
    if (transformer == nullptr)
        return;
    juce::String effect;
    if (rowEffect)
    {
        // "Bass" and "Bottom" both map to the bottom row. An unknown label leaves effect empty,
        // and the empty text is still passed on.
        const std::pair<const char*, ZantiphonRow*> labels[] = {
            {"Top", &top}, {"Chords", &chords}, {"Bottom", &bottom}, {"Bass", &bottom}, {"Extra", &extra}};
        for (const auto& [label, row] : labels)
            if (rowLabel == label)
                effect = (effectNumber == 1 ? row->fx1 : row->fx2).getValue(-1);
    }
    else
    {
        // Any effect number other than 1 selects fx2, here and for rows.
        effect = (effectNumber == 1 ? fx1 : fx2).getValue(-1);
    }
    ZantiphonEffects::apply(effect, rowLabel, *transformer);
}

//==================================================================================================
// Hooks

juce::String SubProjectZantiphon::getWelcomeMessage()
{
    return juce::String("Zantiphon is a flexible and powerful songwriting engine.\nThe presets and extra packages will "
                        "already give you a lot of material to work with.\n") +
           "\nIt is highly recommended to watch the short quickstart tutorial.\n" +
           "Within a few minutes, you will learn to create your own chord transformers.";
}

void SubProjectZantiphon::showBoardingInstructions()
{
    // Runs once per instance; the marker file limits the dialog further to once per settings
    // directory.
    if (boardingInstructionsShown)
        return;
    boardingInstructionsShown = true;

    const auto marker = LoadSave::settingsDirectory().getChildFile(instructionsMarkerName);
    if (marker.existsAsFile())
        return;
    // Shown even when the marker cannot be written; the next instance then shows it again.
    marker.replaceWithText({});

    // Asked inside the plug-in window while it opens: the host's call goes on at once.
    welcomeWindow = UserDialogs::get().askQuestionInWindow(
        UserDialogs::Icon::none, welcomeTitle, getWelcomeMessage(),
        juce::StringArray(watchTutorialButton, cancelButton), pluginModel->editor,
        [this](int answer)
        {
            // Index 0 is the first button passed above, the tutorial button.
            if (answer == 0)
                HelpPages::open(HelpPages::quickStart, openWebPage, pluginModel->editor);
        });
}

void SubProjectZantiphon::callBeforePresetLoad()
{
    // Channels are saved in the order top, chords, bottom, extra, the same order the restore uses.
    presetLoadUnderway = true;
    savedChannels.clear();
    for (auto* row : {&top, &chords, &bottom, &extra})
        savedChannels.add(leadingNumber(row->channel.getValue(-1)));
    // The load runs right after this call; whatever its outcome, the flag ends with it.
    presetLoadEnd.triggerAsyncUpdate();
}

void SubProjectZantiphon::callAfterLoadButBeforeGenerate()
{
    // Acts only after a preset load. If every row came back on channel 1, the saved channels
    // return without notifying: saved 1, 2, 3, 4 with loaded 1, 1, 1, 1 restores 1, 2, 3, 4. A
    // preset with any other channel keeps its own.
    if (presetLoadUnderway)
    {
        bool allOnChannelOne = true;
        for (auto* row : {&top, &chords, &bottom, &extra})
            allOnChannelOne = allOnChannelOne && leadingNumber(row->channel.getValue(-1)) == 1;
        if (allOnChannelOne)
        {
            int index = 0;
            for (auto* row : {&top, &chords, &bottom, &extra})
                row->channel.setValue(juce::String(savedChannels[index++]), -1, false);
        }
    }
    // The load ends here, so the flag clears and the pending async end is dropped.
    presetLoadUnderway = false;
    presetLoadEnd.cancelPendingUpdate();
    checkTheEditAndInputTransformButtons();
}

void SubProjectZantiphon::callBeforeCalculateGenerateButtonActiveState()
{
    checkTheEditAndInputTransformButtons();
}

void SubProjectZantiphon::checkTheEditAndInputTransformButtons()
{
    for (auto* row : {&top, &chords, &bottom, &extra})
        row->edit.calculateDataString(-1);
    for (auto* button : {&top.inputTransform, &chords.inputTransform, &bottom.inputTransform, &extra.inputTransform,
                         &globalInputTransform})
        button->calculateDataString(-1);
}

void SubProjectZantiphon::checkVisibilitiesEtc()
{
    // If either chords effect contains the multi-play marker, the chords repeat control, its
    // toggle and its label are hidden; otherwise they are shown.
    const bool multiPlay = chords.fx1.getValue(-1).contains(ZantiphonEffects::multiPlayMarker) ||
                           chords.fx2.getValue(-1).contains(ZantiphonEffects::multiPlayMarker);
    if (chords.repeat.control != nullptr)
        chords.repeat.control->setVisible(!multiPlay);
    if (chords.repeat.toggleButton != nullptr)
        chords.repeat.toggleButton->setVisible(!multiPlay);
    // The label is toggled only when the parameter shows its name.
    if (chords.repeat.showsDisplayName())
        chords.repeat.displayLabel.setVisible(!multiPlay);
}
