#pragma once

#include "app/FileDialogs.h"
#include "persistence/TagBrowserDataModel.h"
#include "ui/PackageBrowserComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The preset browser of the main screen's presets screen: the presets of the preset tag
    database as a list narrowed by a search text and by tag toggles grouped by category, the
    cover picture and info text of the selected preset's folder, the package tiles, "Rescan" and
    "+" (package import).

    Selecting a preset sends the database's selection message ("newPresetSelected") through the
    browser's own broadcaster, a double click also "tagBrowserDoubleclick"; the plug-in model
    listens. The browser re-reads the database on its messages. Message thread only; the scans run
    on worker threads (the scan task's behind its modal window, or unseen).
*/
class TagBrowserComponent : public juce::Component,
                            public juce::ActionBroadcaster,
                            public juce::ActionListener,
                            public juce::ListBoxModel,
                            public juce::Timer
{
public:
    static constexpr const char* rescanPackageBrowserMessage = "rescanPackageBrowser";
    static constexpr const char* searchStringChangeMessage = "searchStringChange";
    static constexpr const char* doubleClickMessage = "tagBrowserDoubleclick";
    static constexpr const char* packagesTitle = "Available packages:";
    static constexpr const char* packageChooserTitle = "Choose a package...";
    static constexpr const char* attentionTitle = "Attention";
    /** The progress window of a large package import: after the product name and ": ". */
    static constexpr const char* importProgressTitle = "Importing package...";
    /** Packages of at least this many entries or declared bytes are unpacked behind a progress
        window with Cancel: about a tenth of a second of writing. */
    static constexpr int entriesWithProgress = 256;
    static constexpr juce::int64 bytesWithProgress = 32 * 1024 * 1024;

    /** The busy bar's value that shows its endless animation. */
    static constexpr double busyValue = 2.0;
    static constexpr int busyTimeMs = 700;
    static constexpr int scanPollMs = 100;
    /** Selections closer together than this (in whole seconds of wall-clock time) are not
        reported. */
    static constexpr double minimumSecondsBetweenSelections = 0.4;

    /** Layout, in pixels. */
    static constexpr int sideWidth = 220;
    static constexpr int packageViewportWidth = 364;
    static constexpr int packageAreaTop = 252;

    /** `database` (not owned) outlives the browser; `dialogParent` is where the package chooser
        opens. */
    TagBrowserComponent(TagBrowserDataModel* database, juce::Component* dialogParent);
    ~TagBrowserComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void actionListenerCallback(const juce::String& message) override;
    void timerCallback() override;

    // The preset list
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged(int lastRowSelected) override;

    /** Rebuilds the tag panel when the database's categories or tags changed (always with
        `rebuildTags`), shows the search text and fills the list with the presets that pass. */
    void setDisplayFromModel(bool rebuildTags);

    /** Scans the database in its window, then rebuilds the package tiles. */
    void rescanEverything();

    /** The "+" button: asks for a package zip and imports it (see importPackage). */
    void addPackage();

    /** Unpacks `archive` into the presets folder (a large one behind a progress window with
        Cancel); when every entry was written, rescans. A failed or empty import shows "Attention"
        with the reason and does not rescan; a cancelled one keeps the whole files it wrote and
        says nothing. */
    void importPackage(const juce::File& archive);

    /** The presets of `database` (in `presetsFolder`) that pass the search text (in their
        relative path, ignoring case) and carry every active tag, sorted: rows of the database's
        own sorted list, nothing copied. */
    static TagBrowserDataModel::FilteredPresets
    filterPresets(std::shared_ptr<const TagBrowserDataModel::Database> database, const juce::File& presetsFolder,
                  const juce::String& searchText, const juce::Array<TagInfo>& activeTags);

    /** The embedded picture that explains the browser, shown until a preset is chosen. */
    static juce::Image usagePicture();

    TagBrowserDataModel* tagBrowserDataModel;
    std::unique_ptr<FileDialogs::OpenDialog> fileChooser;
    /** The rows of the list: the presets that pass the filter. */
    TagBrowserDataModel::FilteredPresets presetPaths;
    juce::TextButton addPackageButton{"+"};
    juce::TextButton rescanButton{"Rescan"};
    juce::Label searchLabel{{}, "Search:"};
    juce::TextEditor searchTextEditor;
    juce::PropertyPanel tagPanel;
    juce::ListBox presetList;
    juce::ImageComponent presetCoverImage;
    double busyProgress = 0.0;
    juce::ProgressBar busyIndicator{busyProgress};
    int packageListHeight = 0;
    PackageBrowserComponent packageBrowser;
    juce::Viewport packageViewport;
    juce::StringArray shownCategories;
    juce::HashMap<juce::String, juce::StringArray> shownTagsByCategory;
    juce::int64 lastSelectionTime = 0;
    juce::Component* dialogParent;

    /** The clock of the selection notices (whole seconds); tests replace it. */
    std::function<juce::int64()> secondsNow = [] { return juce::Time::currentTimeMillis() / 1000; };

private:
    void notifyAboutSelectedItemIfPossible();
    void searchTextChanged();
    void packageClicked();
    void rebuildPackageBrowser();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TagBrowserComponent)
};
