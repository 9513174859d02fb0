/*
 * Builds the page view's body: a top strip with the trigger type box and the page chain button,
 * then one PatternComponent row per pattern of the page. The box writes the trigger type into the
 * page. The strip is redrawn from the page by setDisplayFromModel whenever the page or the plug-in
 * model sends one of the messages this body handles. Rows are owned here and laid out below the
 * strip, 187 px apart.
 */
#include "editing/PageBodyComponent.h"

#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "core/PageModel.h"
#include "editing/InputTransformerEditor.h"
#include "editing/PageBorderComponent.h"

#include <algorithm>

// pluginModel is whatever the page's model casts to, and may be null; every use below checks for
// that.
PageBodyComponent::PageBodyComponent(PageModel* page)
    : pageModel(page), pluginModel(dynamic_cast<PluginModel*>(page->getModel()))
{
    jassert(page != nullptr);
    const auto patterns = pageModel->getPatternModels();
    // Only the first row is built with true for its second argument.
    for (int i = 0; i < patterns.size(); ++i)
        addAndMakeVisible(patternRows.add(new PatternComponent(patterns[i], i == 0, pluginModel)));

    triggerTypeBox.setJustificationType(juce::Justification::centred);
    // Item ids are the trigger type plus one, because a JUCE ComboBox reserves id 0 for "nothing
    // selected".
    triggerTypeBox.addItem("Single notes", PageModel::triggerSingleNotes + triggerTypeIdOffset);
    triggerTypeBox.addItem("Chords (Restart)", PageModel::triggerChordsRestart + triggerTypeIdOffset);
    triggerTypeBox.addItem("Chords (Sequence)", PageModel::triggerChordsSequence + triggerTypeIdOffset);
    triggerTypeBox.onChange = [this]
    { pageModel->setPatternTriggerType(triggerTypeBox.getSelectedId() - triggerTypeIdOffset); };
    addAndMakeVisible(triggerTypeBox);

    pageModel->addActionListener(this);
    if (pluginModel != nullptr)
        pluginModel->addActionListener(this);

    pageChainButton.onClick = [this] { clickOnPageChain(); };
    addAndMakeVisible(pageChainButton);

    setDisplayFromModel();
}

PageBodyComponent::~PageBodyComponent()
{
    patternRows.clear();
    pageModel->removeActionListener(this);
    if (pluginModel != nullptr)
        pluginModel->removeActionListener(this);
}

// Only the page listener moves here; the display is not re-read and the plug-in model listener
// stays.
void PageBodyComponent::setPageModel(PageModel* page)
{
    jassert(page != nullptr);
    if (page == nullptr || page == pageModel)
        return;
    pageModel->removeActionListener(this);
    pageModel = page;
    pageModel->addActionListener(this);
}

void PageBodyComponent::clickOnPageChain()
{
    // The page is captured by value, so an answer that arrives after the body was re-pointed still
    // lands in this page.
    auto* page = pageModel;
    const bool chordChangeRow = page->patternTriggerType == PageModel::triggerChordsSequence;
    // The answer goes into the chain of the page it was opened on. The page chain travels with
    // the page; the settings file is not written.
    InputTransformerEditor::editInputTransformerData(
        page->inputTransformer.getDataString(), chordChangeRow,
        pluginModel != nullptr ? pluginModel->fullScreenComponent : nullptr, pluginModel,
        [page](const juce::String& edited)
        {
            if (edited != InputTransformerEditor::cancelResult)
                page->inputTransformer.setValuesFromString(edited);
        });
}

void PageBodyComponent::setDisplayFromModel()
{
    // Product variant "2" leaves the strip as it is, both here and in actionListenerCallback.
    if (BuildFlavour::productVariant() == "2")
        return;
    triggerTypeBox.setSelectedId(pageModel->patternTriggerType + triggerTypeIdOffset, juce::dontSendNotification);
    // The chain button appears only for the two chord trigger types; it is ticked when the page
    // chain holds any data.
    pageChainButton.setVisible(pageModel->patternTriggerType != PageModel::triggerSingleNotes);
    pageChainButton.setToggleState(pageModel->inputTransformer.getDataString().isNotEmpty(),
                                   juce::dontSendNotification);
}

void PageBodyComponent::actionListenerCallback(const juce::String& message)
{
    if (BuildFlavour::productVariant() == "2")
        return;
    // The trigger type message is also passed on to every pattern of the page, so the rows redraw
    // themselves too.
    if (message == PageBorderComponent::triggerTypeMessage || message == "setInputTransformerValues")
    {
        setDisplayFromModel();
        if (message == PageBorderComponent::triggerTypeMessage)
            pageModel->sendNewMessageToAllPatterns(PageBorderComponent::triggerTypeMessage);
    }
    else if (message == PageBorderComponent::refreshMessage || message == PluginModel::repaintEverythingMessage)
    {
        setDisplayFromModel();
    }
}

void PageBodyComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(backgroundColour));
}

void PageBodyComponent::resized()
{
    triggerTypeBox.setBounds(80, 11, 170, 28);
    pageChainButton.setBounds(260, 11, 100, 28);

    // The width is 3 px short of the body's width, and never negative.
    const int w = getWidth() - std::min(getWidth(), 3);
    int y = std::min(getHeight(), topStripHeight);
    for (auto* row : patternRows)
    {
        // Each row is clipped to the space left, so a short body gives zero-height rows. Example:
        // height 400 gives rows at y 50 (187 high), 237 (163 high) and 424 (0 high).
        const int h = std::min(rowHeight, std::max(0, getHeight() - y));
        row->setBounds(0, y, w, h);
        y += rowHeight;
    }
}
