/*
 * Builds the page header bar: octave and swing sliders, an 8/16 swing type pair, a scale chooser,
 * an optional preset list, and buttons for page templates, settings, the clipboard, copy, paste,
 * load and save. Controls write into the current page through PageModel setters. Messages from the
 * page and from the plug-in model come back through actionListenerCallback, which re-reads the
 * page with setDisplayFromModel. A bar built without a page takes one later through
 * setNewPageModel, which also moves the listeners. Menus are shown through showMenu; their answers
 * arrive later and are applied to the page captured when the menu opened.
 */
#include "editing/PageBorderComponent.h"

#include "app/DatastringImportFlow.h"
#include "app/LateAnswer.h"
#include "app/PluginModel.h"
#include "app/PopupMenus.h"
#include "app/SettingsHelper.h"
#include "app/TextClipboard.h"
#include "app/UserDialogs.h"
#include "core/BuildFlavour.h"
#include "core/InputTransformer.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "editing/InputTransformerEditor.h"
#include "persistence/LoadSave.h"
#include "persistence/PathGuard.h"
#include "widgets/PluginLookAndFeel.h"
#include "widgets/ThemeManager.h"

#include <algorithm>

namespace
{
    // A cog and a clipboard in light grey, drawn on the button's own background.
    const char* const cogSvg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill="#dddddd" fill-rule="evenodd" )"
        R"(d="M10.3 2h3.4l.5 2.6 1.6.7 2.2-1.5 2.4 2.4-1.5 2.2.7 1.6 2.4.5v3.4l-2.4.5-.7 1.6 1.5 2.2-2.4 )"
        R"(2.4-2.2-1.5-1.6.7-.5 2.6h-3.4l-.5-2.6-1.6-.7-2.2 1.5-2.4-2.4 1.5-2.2-.7-1.6L2 13.7v-3.4l2.6-.5.7-1.6)"
        R"(-1.5-2.2 2.4-2.4 2.2 1.5 1.6-.7zM12 8.5a3.5 3.5 0 1 0 0 7 3.5 3.5 0 1 0 0-7z"/></svg>)";

    const char* const clipboardSvg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill="#dddddd" fill-rule="evenodd" )"
        R"(d="M9 2h6v2h3.5A1.5 1.5 0 0 1 20 5.5v15a1.5 1.5 0 0 1-1.5 1.5h-13A1.5 1.5 0 0 1 4 20.5v-15A1.5 1.5 0 )"
        R"(0 1 5.5 4H9zm1 1.5v2h4v-2zM6 6v14h12V6h-2.5v1.5h-7V6zm2.5 4h7v1.5h-7zm0 3h7v1.5h-7zm0 3h5v1.5h-5z"/></svg>)";

    // The images are set only when the SVG yields a drawable; otherwise the button keeps none.
    void setIcon(juce::DrawableButton& button, const char* svg)
    {
        auto icon = ComboBoxWithArrows::createDrawableFromSVG(svg);
        if (icon != nullptr)
            button.setImages(icon.get());
    }

    // The notice is shown over the given component's window, and its text includes the loader's
    // reason.
    void showLoadFailure(const juce::String& reason, juce::Component& window)
    {
        UserDialogs::get().showNotice(UserDialogs::Icon::none, "Attention", "Couldn't load file. Reason:\n" + reason,
                                      "OK", &window);
    }
}

// An explicit model takes precedence; otherwise it is cast from the page's model; with neither it
// stays null. Without a page, the scale chooser works on detachedScale, so it always has a model.
// The tonic product uses the root-note-only mode.
PageBorderComponent::PageBorderComponent(PageModel* page, bool showPresetList, PluginModel* model)
    : pluginModel(model != nullptr ? model
                                   : (page != nullptr ? dynamic_cast<PluginModel*>(page->getModel()) : nullptr)),
      pageModel(page),
      scaleChooser(page != nullptr ? &page->scaleModel : &detachedScale,
                   BuildFlavour::productName() == tonicProductName ? ScaleChooserComponent::rootNoteOnlyMode : 0)
{
    showTonicLabel = BuildFlavour::productName() == tonicProductName;

    presetList.comboBox->setJustificationType(juce::Justification::centred);
    presetList.setVisible(showPresetList);
    addChildComponent(presetList);
    // The list is filled only when it is shown; the refill on a list change also happens only
    // while it is visible.
    if (showPresetList)
        fillPresetList();
    // loadPresetFromList ignores the header id, so selecting the header loads nothing.
    presetList.comboBox->onChange = [this] { loadPresetFromList(presetList.comboBox->getSelectedId()); };

    addAndMakeVisible(scaleChooser);
    addAndMakeVisible(octaveLabel);
    addAndMakeVisible(swingLabel);
    addChildComponent(tonicLabel);
    tonicLabel.setVisible(showTonicLabel);

    // The two swing type buttons share a radio group and toggle on click, so exactly one of them
    // stays on.
    for (auto* button : {&swingType8Button, &swingType16Button})
    {
        button->setRadioGroupId(swingTypeRadioGroup);
        button->setClickingTogglesState(true);
        button->setColour(juce::TextButton::buttonOnColourId, juce::Colour(controlColour));
        button->addListener(this);
        addAndMakeVisible(*button);
    }
    swingType8Button.setConnectedEdges(juce::Button::ConnectedOnRight);
    swingType16Button.setConnectedEdges(juce::Button::ConnectedOnLeft);
    swingType8Button.onClick = [this]
    {
        if (pageModel != nullptr)
            pageModel->setSwingType(8);
    };
    swingType16Button.onClick = [this]
    {
        if (pageModel != nullptr)
            pageModel->setSwingType(16);
    };

    swingSlider.setSliderStyle(juce::Slider::LinearBar);
    swingSlider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    swingSlider.setRange(minSwing, maxSwing, swingInterval);
    // The value pops up while dragging, and also after hovering for swingPopupHoverMs.
    swingSlider.setPopupDisplayEnabled(true, true, this, swingPopupHoverMs);
    swingSlider.setTextValueSuffix(" swing amount");
    swingSlider.setColour(juce::Slider::trackColourId, juce::Colour(controlColour));
    swingSlider.onValueChange = [this]
    {
        if (pageModel != nullptr)
            pageModel->setSwing(swingSlider.getValue());
    };
    addAndMakeVisible(swingSlider);

    octaveSlider.setSliderStyle(juce::Slider::LinearBar);
    octaveSlider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    octaveSlider.setRange(minOctave, maxOctave, 1.0);
    // The octave slider draws with sliderLookAndFeel. It is detached in the destructor, because
    // JUCE expects a look-and-feel to outlive the components that use it.
    octaveSlider.setLookAndFeel(&sliderLookAndFeel);
    octaveSlider.setColour(juce::Slider::trackColourId, juce::Colour(controlColour));
    octaveSlider.onValueChange = [this]
    {
        if (pageModel != nullptr)
            pageModel->setOctaveShift((int) octaveSlider.getValue());
    };
    addAndMakeVisible(octaveSlider);

    newButton.onClick = [this] { clickOnNew(); };
    newButton.addListener(this);
    addAndMakeVisible(newButton);

    setIcon(clipboardButton, clipboardSvg);
    clipboardButton.onClick = [this] { clickOnClipboard(); };
    clipboardButton.addListener(this);
    addAndMakeVisible(clipboardButton);

    setIcon(settingsButton, cogSvg);
    settingsButton.onClick = [this] { clickOnSettings(); };
    settingsButton.addListener(this);
    addAndMakeVisible(settingsButton);

    for (auto* button : {&copyButton, &pasteButton, &loadButton, &saveButton})
    {
        button->setRadioGroupId(pageButtonsRadioGroup);
        button->addListener(this);
        addAndMakeVisible(*button);
    }
    copyButton.setConnectedEdges(juce::Button::ConnectedOnRight);
    pasteButton.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    loadButton.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    saveButton.setConnectedEdges(juce::Button::ConnectedOnLeft);
    // Paste stays disabled until the plug-in model sends "pastePageIsPossibleNow".
    pasteButton.setEnabled(false);
    loadButton.setEnabled(true);
    // Each of the four page actions runs only when both the plug-in model and a page are present.
    copyButton.onClick = [this]
    {
        if (pluginModel != nullptr && pageModel != nullptr)
            pluginModel->copyPage(pageModel, -1, false);
    };
    pasteButton.onClick = [this]
    {
        if (pluginModel != nullptr && pageModel != nullptr)
            pluginModel->pasteToPage(pageModel, false);
    };
    loadButton.onClick = [this]
    {
        if (pluginModel != nullptr && pageModel != nullptr)
            pluginModel->loadPage(pageModel, -1);
    };
    saveButton.onClick = [this]
    {
        if (pluginModel != nullptr && pageModel != nullptr)
            pluginModel->savePage(pageModel, -1);
    };

    // Decided once: templates added later show the button only in bars built after them.
    if (LoadSave::getPresetsNew().isEmpty())
        newButton.setVisible(false);

    // setDisplayFromModel runs after the widgets exist; without a page it returns at once.
    if (pageModel != nullptr)
        pageModel->addActionListener(this);
    if (pluginModel != nullptr)
        pluginModel->addActionListener(this);
    setDisplayFromModel();
}

PageBorderComponent::~PageBorderComponent()
{
    if (pageModel != nullptr)
        pageModel->removeActionListener(this);
    if (pluginModel != nullptr)
        pluginModel->removeActionListener(this);
    octaveSlider.setLookAndFeel(nullptr);
}

// The header comes first, then each preset name with id presetsHeaderId + 1 + index. For example,
// the third name gets presetsHeaderId + 3.
void PageBorderComponent::fillPresetList()
{
    auto& box = *presetList.comboBox;
    box.clear(juce::dontSendNotification);
    box.addItem(presetsHeaderText, presetsHeaderId);
    const auto names = LoadSave::getPresetsList(pluginModel);
    for (int i = 0; i < names.size(); ++i)
        box.addItem(names[i], presetsHeaderId + 1 + i);
    box.setSelectedId(presetsHeaderId, juce::dontSendNotification);
}

// The page listener always moves to the new page. The plug-in model is taken from that page only
// when the bar has none yet.
void PageBorderComponent::setNewPageModel(PageModel* page)
{
    if (pageModel != nullptr)
        pageModel->removeActionListener(this);
    pageModel = page;
    if (pageModel != nullptr)
        pageModel->addActionListener(this);

    // A bar built without a page takes the plug-in model of its first page.
    if (pluginModel == nullptr && pageModel != nullptr)
    {
        pluginModel = dynamic_cast<PluginModel*>(pageModel->getModel());
        if (pluginModel != nullptr)
            pluginModel->addActionListener(this);
    }

    scaleChooser.setScaleModel(pageModel != nullptr ? &pageModel->scaleModel : &detachedScale);

    // The refresh goes out through the page, which this bar now listens to, so the bar and any
    // other listeners of the page redraw. Without a page, the bar re-reads directly.
    if (pageModel != nullptr)
        pageModel->sendActionMessage(refreshMessage);
    else
        setDisplayFromModel();
}

// A scale is needed when either of these holds. First, a chord trigger type whose page chain or
// instance-wide chain needs one. Second, any pattern whose mode is neither input nor full chord,
// or whose own chain needs one while its page (this page when it has none) uses a chord trigger
// type. A single-note page with no patterns needs none.
bool PageBorderComponent::pageNeedsAScale(const PageModel& page, const InputTransformer& instanceChain)
{
    if (page.patternTriggerType != PageModel::triggerSingleNotes &&
        (page.inputTransformer.getNeedsAScale() || instanceChain.getNeedsAScale()))
        return true;

    for (auto* pattern : page.getPatternModels())
    {
        if (pattern->mode != PatternModel::modeInput && pattern->mode != PatternModel::modeFullChord)
            return true;
        const auto* patternPage = pattern->getPage() != nullptr ? pattern->getPage() : &page;
        if (pattern->inputTransformer.getNeedsAScale() &&
            patternPage->patternTriggerType != PageModel::triggerSingleNotes)
            return true;
    }
    return false;
}

// For example, the tonic product shows the chooser only when the page needs a scale; other
// products with variant "0" always show it.
bool PageBorderComponent::isScaleChooserShown(bool pageNeedsScale, const juce::String& productName,
                                              const juce::String& productVariant)
{
    return pageNeedsScale || (productName != tonicProductName && productVariant == "0");
}

void PageBorderComponent::setDisplayFromModel()
{
    if (pageModel == nullptr)
        return;

    swingSlider.setValue(pageModel->swing, juce::dontSendNotification);
    octaveSlider.setValue(pageModel->octaveShift, juce::dontSendNotification);

    // Any swing type other than 16 is shown as 8.
    if (pageModel->swingType == 16)
        swingType16Button.setToggleState(true, juce::dontSendNotification);
    else
        swingType8Button.setToggleState(true, juce::dontSendNotification);

    // setText with a name that matches no item leaves the selected id at 0, and then the header is
    // selected instead.
    if (presetList.isVisible())
    {
        auto& box = *presetList.comboBox;
        if (pageModel->presetName.isNotEmpty())
        {
            box.setText(pageModel->presetName, juce::dontSendNotification);
            if (box.getSelectedId() == 0)
                box.setSelectedId(presetsHeaderId, juce::dontSendNotification);
        }
        else
        {
            box.setSelectedId(presetsHeaderId, juce::dontSendNotification);
        }
    }

    // Without a plug-in model the page counts as needing no scale.
    const bool needsScale =
        pluginModel != nullptr && pageNeedsAScale(*pageModel, pluginModel->getInstanceInputTransformer());
    const bool shown = isScaleChooserShown(needsScale, BuildFlavour::productName(), BuildFlavour::productVariant());
    scaleChooser.setVisible(shown);
    tonicLabel.setVisible(shown && showTonicLabel);

    // The box ids are the root note and the scale number plus one, since id 0 means no selection.
    scaleChooser.setScaleModel(&pageModel->scaleModel);
    scaleChooser.rootNoteBox.setSelectedId(pageModel->scaleModel.getRootNote() + 1, juce::dontSendNotification);
    scaleChooser.scaleBox.setSelectedId(pageModel->scaleModel.getScaleNumber() + 1, juce::dontSendNotification);
}

//==================================================================================================
// Menus

ThemeManager* PageBorderComponent::themeManager() const
{
    // Null without a plug-in model, or when its look-and-feel is not a PluginLookAndFeel.
    if (pluginModel == nullptr)
        return nullptr;
    auto* look = dynamic_cast<PluginLookAndFeel*>(pluginModel->lookAndFeel);
    return look != nullptr ? &look->getThemeManager() : nullptr;
}

// Without a plug-in model no menu is shown. Menus that change the plug-in's state hand the model
// to LateAnswer::inView; the settings menu passes null.
void PageBorderComponent::showMenu(const juce::PopupMenu& menu, std::function<void(int)> apply, bool writesTheState)
{
    if (pluginModel == nullptr)
        return;
    const auto answer = LateAnswer::inView(*this, writesTheState ? pluginModel : nullptr);
    PopupMenus::get().show(menu, *this, nullptr, answer.then(std::move(apply)));
}

// Item ids are the index plus one, because a dismissed PopupMenu reports 0.
juce::PopupMenu PageBorderComponent::buildNewMenu(const juce::StringArray& names)
{
    juce::PopupMenu menu;
    for (int i = 0; i < names.size(); ++i)
        menu.addItem(i + 1, names[i]);
    return menu;
}

void PageBorderComponent::clickOnNew()
{
    if (pageModel == nullptr)
        return;
    // The template replaces the patterns of the page shown now, whichever page the bar shows when
    // the choice comes (a page-switch note may come first).
    const auto names = LoadSave::getPresetsNew();
    showMenu(buildNewMenu(names),
             [this, page = pageModel, names](int result) { applyNewMenuResult(result, *page, names); });
}

void PageBorderComponent::applyNewMenuResult(int result, PageModel& page, const juce::StringArray& names)
{
    // Results outside 1..names.size(), including 0 for dismissed, are ignored. The name is looked
    // up in the names captured when the menu opened.
    if (result < 1 || result > names.size())
        return;
    const auto file = resolvePresetFile(LoadSave::presetsNewDirectory(), names[result - 1]);
    if (file.existsAsFile())
        loadPageFile(page, file);
}

// The id sits one past the theme items and is at least 2, so it never collides with them. For
// example, 0 or 1 theme gives 2, and 3 themes give 4.
int PageBorderComponent::defaultChainItemId() const
{
    auto* themes = themeManager();
    return std::max(2, (themes != nullptr ? themes->getThemeNames().size() : 0) + 1);
}

juce::PopupMenu PageBorderComponent::buildSettingsMenu() const
{
    juce::PopupMenu menu;
    // The current theme is ticked. The separator is added only when two or more themes were
    // listed.
    if (auto* themes = themeManager())
    {
        const auto& names = themes->getThemeNames();
        for (int i = 0; i < names.size(); ++i)
            menu.addItem(i + 1, "Theme: " + names[i], true, names[i] == themes->getCurrentThemeName());
        if (names.size() >= 2)
            menu.addSeparator();
    }
    // "Default CFX" is ticked when the instance-wide chain holds any data.
    const bool chainInUse =
        pluginModel != nullptr && pluginModel->getInstanceInputTransformer().getDataString().isNotEmpty();
    menu.addItem(defaultChainItemId(), "Default CFX", true, chainInUse);
    return menu;
}

void PageBorderComponent::clickOnSettings()
{
    // The theme names and the chain item id are captured when the menu opens, so the answer is
    // matched against the same list it was chosen from.
    auto* themes = themeManager();
    const auto names = themes != nullptr ? themes->getThemeNames() : juce::StringArray();
    // Themes and the instance-wide chain are the user's settings, which a host restore leaves as
    // they are.
    showMenu(
        buildSettingsMenu(),
        [this, page = pageModel, names, chainItem = defaultChainItemId()](int result)
        { applySettingsMenuResult(result, page, names, chainItem); },
        false);
}

void PageBorderComponent::applySettingsMenuResult(int result, PageModel* page, const juce::StringArray& themeNames,
                                                  int chainItem)
{
    // 0 means the menu was dismissed.
    if (result <= 0 || pluginModel == nullptr)
        return;

    // The instance-wide chain is edited. An accepted result is written, the settings file is saved
    // when a LoadSave exists, and the captured page is sent a refresh so its header re-checks the
    // scale need.
    if (result == chainItem)
    {
        auto* model = pluginModel;
        InputTransformerEditor::editInputTransformerData(
            model->getInstanceInputTransformer().getDataString(), true, model->fullScreenComponent, model,
            [model, page](const juce::String& edited)
            {
                // Answered only while the window it was opened in, and so the instance, is there.
                if (edited == InputTransformerEditor::cancelResult)
                    return;
                model->getInstanceInputTransformer().setValuesFromString(edited);
                if (model->loadSave != nullptr)
                    model->loadSave->saveSettings();
                if (page != nullptr)
                    page->sendActionMessage(refreshMessage);
            },
            InputTransformerEditor::Chain::instanceWide);
        return;
    }

    auto* themes = themeManager();
    // Results above the captured theme count are ignored. A chosen theme is applied, the
    // full-screen view is repainted, and the settings are spread to all instances.
    if (themes == nullptr || result > themeNames.size())
        return;
    themes->setTheme(themeNames[result - 1], true);
    if (pluginModel->fullScreenComponent != nullptr)
        pluginModel->fullScreenComponent->repaint();
    SettingsHelper::updateSettingsInAllInstances();
}

juce::PopupMenu PageBorderComponent::buildClipboardMenu() const
{
    juce::PopupMenu menu;
    menu.addItem(copyToClipboardItem, "Copy to clipboard");
    menu.addItem(pasteFromClipboardItem, "Paste from clipboard");
    return menu;
}

// The page and the page number are captured now, so a page switch before the choice arrives does
// not redirect the copy or the paste.
void PageBorderComponent::clickOnClipboard()
{
    if (pageModel == nullptr || pluginModel == nullptr)
        return;
    // The page shown now, with the page number the model shows now, whatever follows before the
    // choice.
    showMenu(buildClipboardMenu(), [this, page = pageModel, pageNumber = pluginModel->getCurrentPageNumber()](
                                       int result) { applyClipboardMenuResult(result, *page, pageNumber); });
}

void PageBorderComponent::applyClipboardMenuResult(int result, PageModel& page, int pageNumber)
{
    if (pluginModel == nullptr)
        return;
    // Copy writes this page's datastring. Paste hands the clipboard text to DatastringImportFlow
    // for the captured page.
    if (result == copyToClipboardItem)
        TextClipboard::get().copyText(clipboardTextFor(page, *pluginModel, BuildFlavour::productName(), pageNumber));
    else if (result == pasteFromClipboardItem)
        DatastringImportFlow::handleOdxString(&page, TextClipboard::get().getText(), true);
}

// The type id marks the datastring with the product. Products other than the two named here get
// "theType".
juce::String PageBorderComponent::clipboardTypeIdFor(const juce::String& productName)
{
    if (productName == tonicProductName)
        return "ztp1";
    if (productName == "Morvantic")
        return "mvp1";
    return "theType";
}

juce::String PageBorderComponent::developerPreamble(PageModel& page)
{
    juce::String preamble;
    const auto tags = LoadSave::generateTags(&page, false);
    if (!tags.isEmpty())
        preamble << "Tags: " << tags.joinIntoString(", ");

    // Only chord-sequence pages get a beat count. It is the longest active pattern's length ×
    // noteLength in ticks, rounded up to whole beats. For example, 2 × ticksPerBeat + 1 ticks
    // gives 3. The product is 64-bit so it cannot overflow int.
    if (page.patternTriggerType == PageModel::triggerChordsSequence)
    {
        juce::int64 longest = 0;
        for (auto* pattern : page.getPatternModels())
            if (pattern->active == 1)
                longest = std::max(longest, (juce::int64) pattern->length * pattern->noteLength);
        if (longest > 0)
        {
            const auto beats = (longest + ticksPerBeat - 1) / ticksPerBeat;
            if (preamble.isNotEmpty())
                preamble << "\n";
            preamble << "NumberOfBeats: " << juce::String(beats);
        }
    }
    return preamble;
}

juce::String PageBorderComponent::clipboardTextFor(PageModel& page, PluginModel& model, const juce::String& productName,
                                                   int pageNumber)
{
    // An empty string comes back when there is no LoadSave or no XML for the page.
    if (model.loadSave == nullptr)
        return {};
    const auto xml = model.loadSave->getXmlForPageModel(&page, pageNumber, true);
    if (xml == nullptr)
        return {};
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    const auto container = LoadSave::convertStringToDatastring(xml->toString(format), clipboardTypeIdFor(productName));

    // In developer mode, the preamble goes before the datastring, separated by a blank line.
    const auto preamble = model.devMode ? developerPreamble(page) : juce::String();
    return preamble.isNotEmpty() ? preamble + "\n\n" + container : container;
}

//==================================================================================================
// Presets

juce::File PageBorderComponent::resolvePresetFile(const juce::File& folder, const juce::String& name)
{
    // The preset extension is appended to the name. An empty name, a name PathGuard does not
    // accept as a plain relative path, or a file that resolves outside the folder all give a
    // default File. That File fails the callers' existsAsFile checks.
    const auto relative = name + presetExtension;
    if (name.isEmpty() || !PathGuard::isPlainRelativePath(relative))
        return {};
    const auto file = folder.getChildFile(relative);
    if (!PathGuard::liesInside(file, folder))
        return {};
    return file;
}

bool PageBorderComponent::loadPageFile(PageModel& page, const juce::File& file)
{
    if (pluginModel == nullptr || pluginModel->loadSave == nullptr)
        return false;
    auto& loadSave = *pluginModel->loadSave;
    // A notice appears only when the loader left an error message. A failure without one stays
    // silent.
    if (loadSave.setPageModelFromFile(&page, file, false, true))
        return true;
    if (loadSave.lastErrorMessage.isNotEmpty())
        showLoadFailure(loadSave.lastErrorMessage, *this);
    return false;
}

void PageBorderComponent::loadPresetFromList(int selectedId)
{
    // The header id and anything below it load nothing.
    if (selectedId <= presetsHeaderId || pageModel == nullptr || pluginModel == nullptr)
        return;
    // The file name comes from the box's shown text, not from the id.
    const auto name = presetList.comboBox->getText();
    const auto file = resolvePresetFile(LoadSave::presetsDirectory(), name);
    if (!file.existsAsFile())
        return;
    // The sub-project's hook runs before every attempted load. The page's preset name is set only
    // when the load succeeds.
    if (pluginModel->subProject != nullptr)
        pluginModel->subProject->callBeforePresetLoad();
    if (loadPageFile(*pageModel, file))
        pageModel->setPresetName(name);
}

//==================================================================================================
// View

void PageBorderComponent::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    // The filled area starts 1 px down (0 when the height is 0). A 1 px frame goes around it, and
    // a 2 px line runs across the top edge.
    const int top = std::min(1, h);
    const juce::Rectangle<int> area(0, top, w, h - top);
    g.setColour(juce::Colour(backgroundColour));
    g.fillRect(area);
    g.setColour(juce::Colour(edgeColour));
    g.drawRect(area, 1);
    g.drawLine(0.0f, 0.0f, (float) w, 0.0f, 2.0f);
}

void PageBorderComponent::resized()
{
    const int w = getWidth();
    // The buttons are centred in a 26 px band of the height minus 1. For example, height 51 gives
    // t 12 and h2 26; height 52 gives t 12 and h2 27.
    const int h1 = getHeight() - std::min(getHeight(), 1);
    const int t = (h1 - 26) / 2;
    const int h2 = h1 - 2 * t;

    const auto* subProject = pluginModel != nullptr ? pluginModel->subProject.get() : nullptr;
    const int x0 = subProject != nullptr ? 22 : 76;

    constexpr int outOfSight = 1000;
    int octaveRow = 27;
    int swingRow = 13;
    if (subProject != nullptr)
    {
        const bool octave = subProject->headerShowsOctave();
        const bool swing = subProject->headerShowsSwing();
        // With both sliders shown, octave sits at 27 and swing at 13. With one shown, it moves to
        // 20 and the other goes to row 1000, out of sight. The swing type buttons and both labels
        // follow these rows even when a slider is hidden.
        octaveRow = octave && swing ? 27 : (!swing ? 20 : outOfSight);
        swingRow = octave && swing ? 13 : (swing ? 20 : outOfSight);
    }

    if (subProject == nullptr || subProject->headerShowsOctave())
        octaveSlider.setBounds(x0 + 58, octaveRow, 101, 11);
    if (subProject == nullptr || subProject->headerShowsSwing())
        swingSlider.setBounds(x0 + 58, swingRow, 66, 11);
    swingType8Button.setBounds(x0 + 127, swingRow, 16, 11);
    swingType16Button.setBounds(x0 + 143, swingRow, 16, 11);
    swingLabel.setBounds(x0, swingRow - 1, 53, 12);
    octaveLabel.setBounds(x0, octaveRow, 53, 12);

    // Tonic layout 1 stacks the chooser and the tonic label in a 30 px column.
    if (subProject != nullptr && subProject->getHeaderTonicLayout() == 1)
    {
        const int half = h2 / 2;
        scaleChooser.setBounds(x0 + 169, t, 30, half + 1);
        tonicLabel.setBounds(x0 + 169, t + (h2 - half) + 2, 30, (h2 - half) - 2);
    }
    else
    {
        scaleChooser.setBounds(x0 + 200, t, 200, h2);
    }

    // A sub-project shows the preset list in this place; otherwise the template button appears.
    if (subProject != nullptr)
        presetList.setBounds(w - 643, t, 290, h2);
    else
        newButton.setBounds(w - 381, t, 53, h2);

    settingsButton.setBounds(w - 320, t, 35, h2);
    settingsButton.setVisible(true);
    clipboardButton.setBounds(w - 277, t, 35, h2);
    copyButton.setBounds(w - 234, t, 53, h2);
    pasteButton.setBounds(w - 181, t, 53, h2);
    loadButton.setBounds(w - 128, t, 53, h2);
    saveButton.setBounds(w - 75, t, 53, h2);
}

// Actions run through each button's onClick; this listener does nothing.
void PageBorderComponent::buttonClicked(juce::Button*) {}

void PageBorderComponent::actionListenerCallback(const juce::String& message)
{
    // Product variant "2" ignores every message.
    if (BuildFlavour::productVariant() == "2")
        return;

    // Page changes re-read the bar. The trigger type message is also passed on to every pattern of
    // the page.
    if (message == triggerTypeMessage || message == "swingChange" || message == "swingTypeChange" ||
        message == "presetNameChange" || message == "octShiftChange" || message == "modeChange" ||
        message == "setInputTransformerValues")
    {
        setDisplayFromModel();
        if (message == triggerTypeMessage && pageModel != nullptr)
            pageModel->sendNewMessageToAllPatterns(triggerTypeMessage);
    }
    else if (message == "pastePageIsPossibleNow")
    {
        pasteButton.setEnabled(true);
    }
    else if (message == "thePresetListHasChanged")
    {
        if (presetList.isVisible())
            fillPresetList();
    }
    else if (message == refreshMessage || message == PluginModel::repaintEverythingMessage)
    {
        setDisplayFromModel();
    }
}
