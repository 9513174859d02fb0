#pragma once

#include "core/ScaleModel.h"
#include "widgets/ComboBoxWithArrows.h"
#include "widgets/LabelComponent.h"
#include "widgets/RasterSliderLookAndFeel.h"
#include "widgets/ScaleChooserComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class InputTransformer;
class PageModel;
class PluginModel;
class ThemeManager;

/** The page header bar: a 50 px strip of page-wide controls along the bottom of the view that
    shows a page. From left to right: swing amount, swing grid (8 or 16) and octave shift; the
    page's tonic and scale; a preset list (sub-project views) or the "New.." menu of page templates
    (main screen); the settings menu (themes and the instance-wide chain); the clipboard menu that
    exchanges the page with other programs as a text container; "Copy", "Paste", "Load", "Save".

    Every control edits the page (not owned) or calls the plug-in model's page flows; the bar keeps
    no copy of page values and re-reads the page on its messages and the plug-in model's. It may be
    built without a page (a sub-project whose model has no current page): it then shows defaults
    and its controls do nothing until `setNewPageModel` gives it one.

    Message thread only.
*/
class PageBorderComponent : public juce::Component, public juce::Button::Listener, public juce::ActionListener
{
public:
    //==============================================================================================
    // Fixed values

    /** The bar's height in the views that hold it. */
    static constexpr int barHeight = 50;
    static constexpr juce::uint32 backgroundColour = 0xff3b3f40;
    static constexpr juce::uint32 edgeColour = 0xff101010;
    /** Track of the swing and octave sliders, face of a chosen swing grid button. */
    static constexpr juce::uint32 controlColour = 0xff45b46a;
    /** Colour of the settings and clipboard icons. */
    static constexpr juce::uint32 iconColour = 0xffdddddd;
    static constexpr int swingTypeRadioGroup = 237772;
    static constexpr int pageButtonsRadioGroup = 2425872;
    static constexpr double minSwing = 0.5;
    static constexpr double maxSwing = 0.8;
    static constexpr double swingInterval = 0.01;
    static constexpr int minOctave = -4;
    static constexpr int maxOctave = 4;
    /** How long the swing value stays up after the mouse leaves the slider. */
    static constexpr int swingPopupHoverMs = 2000;
    /** The preset list's first item, which loads nothing. */
    static constexpr int presetsHeaderId = 1;
    static constexpr const char* presetsHeaderText = "[ Presets ]";
    static constexpr const char* presetExtension = ".pge";
    /** Page messages the bar sends or answers. */
    static constexpr const char* refreshMessage = "pageModelSetDisplayFromModel";
    static constexpr const char* triggerTypeMessage = "patternTriggerTypeChange";
    /** Items of the clipboard menu. */
    static constexpr int copyToClipboardItem = 1;
    static constexpr int pasteFromClipboardItem = 2;
    /** Ticks per beat for the developer-mode beat count. */
    static constexpr int ticksPerBeat = 96;
    /** The product whose pages have a tonic-only chooser and their own container type. */
    static constexpr const char* tonicProductName = "Zantiphon";

    //==============================================================================================
    // Construction

    /** Builds the bar for `page` (not owned; may be null) with the preset list shown when
        `showPresetList` is set. The plug-in model is `model`, or the page's when `model` is null. */
    PageBorderComponent(PageModel* page, bool showPresetList, PluginModel* model = nullptr);
    ~PageBorderComponent() override;

    /** Re-points the bar to `page` (may be null): the page listener and the scale chooser move to
        it, and the page is asked to refresh its views ("pageModelSetDisplayFromModel"). */
    void setNewPageModel(PageModel* page);

    /** Shows the page's values and whether it needs a scale. */
    void setDisplayFromModel();

    /** The pop-up menus behind "New..", the settings button and the clipboard button; each opens
        its menu where the mouse is and returns at once, without a nested event loop (a host may
        deliver the click inside a call of its own loop). The choice acts when it comes, on the
        page the bar showed when the menu opened (and its page number); not at all once the bar
        has gone or, for the page's menus, a host restore has replaced the state (LateAnswer). */
    void clickOnNew();
    void clickOnSettings();
    void clickOnClipboard();

    /** Loads the preset chosen in the preset list (item `selectedId`) into the page. */
    void loadPresetFromList(int selectedId);

    void paint(juce::Graphics&) override;
    void resized() override;
    /** Does nothing: every button acts through its own click handler. */
    void buttonClicked(juce::Button*) override;
    void actionListenerCallback(const juce::String& message) override;

    //==============================================================================================
    // The menus, built as they open

    /** The templates' menu: `names` (those of the presets_new folder) with ids from 1. */
    static juce::PopupMenu buildNewMenu(const juce::StringArray& names);
    /** Theme items have ids 1 to the number of themes; "Default CFX" has `defaultChainItemId`. */
    juce::PopupMenu buildSettingsMenu() const;
    int defaultChainItemId() const;
    juce::PopupMenu buildClipboardMenu() const;

    //==============================================================================================
    // Rules, without a view

    /** True when the page needs a scale: its trigger type is not "single notes" and its own or
        the instance-wide chain needs one; or one of its patterns plays a mode other than 1 or 2,
        or needs one through its own chain while its page's trigger type is not "single notes". */
    static bool pageNeedsAScale(const PageModel& page, const InputTransformer& instanceChain);

    /** True when the scale chooser is shown: the page needs a scale, or the build is variant "0"
        of a product other than "Zantiphon". */
    static bool isScaleChooserShown(bool pageNeedsScale, const juce::String& productName,
                                    const juce::String& productVariant);

    /** The type id of the containers the clipboard menu writes for that product. */
    static juce::String clipboardTypeIdFor(const juce::String& productName);

    /** The lines put before a copied container in developer mode ("Tags: ..." and, for pages of
        trigger type 2, "NumberOfBeats: ..."); empty when there are none. */
    static juce::String developerPreamble(PageModel& page);

    /** The text the clipboard menu copies for `page` of `model`: the page as page XML with
        `pageNumber` (the model's current page number when the menu opened) and the preset name,
        packed in a container of the product's type, after the developer preamble when the model
        is in developer mode. */
    static juce::String clipboardTextFor(PageModel& page, PluginModel& model, const juce::String& productName,
                                         int pageNumber);

    /** The preset file `name` + ".pge" inside `folder`; names may hold sub-folders. A name that
        is not a plain relative path or would lead outside the folder (also through a link) gives
        no file (`juce::File()`). */
    static juce::File resolvePresetFile(const juce::File& folder, const juce::String& name);

private:
    // Declared first: the scale chooser is built on one of them.
    PluginModel* pluginModel = nullptr;
    /** What the scale chooser shows while the bar has no page. */
    ScaleModel detachedScale;

public:
    //==============================================================================================
    // The page and the controls (public for the views and tests that drive them)

    PageModel* pageModel = nullptr;
    ComboBoxWithArrows presetList;
    RasterSliderLookAndFeel sliderLookAndFeel;
    juce::Slider octaveSlider;
    juce::Slider swingSlider;
    juce::TextButton swingType16Button{"16"};
    juce::TextButton swingType8Button{"8"};
    ScaleChooserComponent scaleChooser;
    juce::TextButton newButton{"New.."};
    juce::DrawableButton settingsButton{"settingsButton", juce::DrawableButton::ImageOnButtonBackground};
    juce::DrawableButton clipboardButton{"clipboardButton", juce::DrawableButton::ImageOnButtonBackground};
    juce::TextButton copyButton{"Copy"};
    juce::TextButton pasteButton{"Paste"};
    juce::TextButton saveButton{"Save"};
    juce::TextButton loadButton{"Load"};
    LabelComponent octaveLabel{"Octave", true};
    LabelComponent swingLabel{"Swing", true};
    LabelComponent tonicLabel{"Tonic", false};
    bool showTonicLabel = false;

private:
    /** The preset list's items: the header, then the names from id 2. */
    void fillPresetList();
    /** Loads `file` into `page` without its page-wide values; true when it loaded. A refusal
        with a reason shows the "Attention" notice. */
    bool loadPageFile(PageModel& page, const juce::File& file);
    /** Shows a menu of the bar; `apply` gets the choice while the bar lives and, for a menu that
        `writesTheState`, no host restore came in between. */
    void showMenu(const juce::PopupMenu& menu, std::function<void(int)> apply, bool writesTheState = true);
    /** What the menus do with a choice, given what they were opened for. */
    void applyNewMenuResult(int result, PageModel& page, const juce::StringArray& names);
    void applySettingsMenuResult(int result, PageModel* page, const juce::StringArray& themeNames, int chainItem);
    void applyClipboardMenuResult(int result, PageModel& page, int pageNumber);
    ThemeManager* themeManager() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PageBorderComponent)
};
