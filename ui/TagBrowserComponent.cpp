/*
 * Shows the preset database as a list narrowed by a search box and by tag toggles, with package
 * tiles and a cover picture in a right column. setDisplayFromModel passes the model's shared
 * database snapshot through filterPresets into presetPaths, which the list box reads. Search edits
 * and package clicks go into the data model and out as its action messages; since the browser
 * listens to the model, they come back to setDisplayFromModel. A selected row shows its folder's
 * cover and info and is announced through the browser's own broadcaster.
 */
#include "ui/TagBrowserComponent.h"

#include "app/BinaryResources.h"
#include "app/PresetFolderInfo.h"
#include "app/ScanTask.h"
#include "app/UserDialogs.h"
#include "core/BuildFlavour.h"
#include "persistence/PackageImport.h"
#include "ui/MainScreenComponent.h"
#include "ui/ToggleButtonPropertyComponent.h"

namespace
{
    constexpr int listOutlineThickness = 1;

    /** What paint draws around the package tiles, relative to the right column (its left edge
        and the browser's height). */
    constexpr int packageFrameTop = 204;
    constexpr int packageFrameWidth = 370;
    constexpr int packageTitleHeight = 32;
    constexpr int packageTitleTextTop = 206;
    /** The title sits left of the strip's middle. */
    constexpr int packageTitleTextShift = 84;
    constexpr float packageOutlineWidth = 369.3f;
    constexpr float packageOutlineThickness = 1.4f;
    /** The right column's offset from the preset list's width, and the room it needs. */
    constexpr int rightColumnOffset = 270;
    constexpr int rightColumnRoom = 368;
    constexpr int coverWidth = 450;
    constexpr int coverHeight = 186;
    constexpr float packageTitleFontHeight = 16.0f;
}

TagBrowserComponent::TagBrowserComponent(TagBrowserDataModel* database, juce::Component* parent)
    : tagBrowserDataModel(database), dialogParent(parent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    addPackageButton.onClick = [this] { addPackage(); };
    rescanButton.onClick = [this] { rescanEverything(); };
    addAndMakeVisible(addPackageButton);
    addAndMakeVisible(rescanButton);

    addAndMakeVisible(searchLabel);
    searchTextEditor.onTextChange = [this] { searchTextChanged(); };
    addAndMakeVisible(searchTextEditor);
    addAndMakeVisible(tagPanel);

    presetList.setModel(this);
    presetList.setOutlineThickness(listOutlineThickness);
    addAndMakeVisible(presetList);

    presetCoverImage.setImagePlacement(juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop);
    presetCoverImage.setImage(usagePicture());
    addAndMakeVisible(presetCoverImage);

    busyIndicator.setPercentageDisplay(false);
    addChildComponent(busyIndicator);

    packageBrowser.addActionListener(this);
    packageViewport.setViewedComponent(&packageBrowser, false);
    addAndMakeVisible(packageViewport);
    packageListHeight = packageBrowser.initAndReturnHeight(tagBrowserDataModel->getBaseDirectory(),
                                                           tagBrowserDataModel->getTagGenerator());

    // Starting the clock now means a selection in the same second as construction is not reported.
    lastSelectionTime = secondsNow();
    tagBrowserDataModel->addActionListener(this);
    // First fill: the empty shownCategories differs from any non-empty category list, so the tag
    // panel is built here.
    setDisplayFromModel(false);
}

TagBrowserComponent::~TagBrowserComponent()
{
    // Stops the timer and drops the chooser, then detaches from both broadcasters and the list so
    // that no callback reaches the browser while its members are destroyed.
    stopTimer();
    fileChooser.reset();
    tagBrowserDataModel->removeActionListener(this);
    packageBrowser.removeActionListener(this);
    presetList.setModel(nullptr);
    tagPanel.clear();
}

juce::Image TagBrowserComponent::usagePicture()
{
    int size = 0;
    const char* data = BinaryData::getNamedResource("presetBrowserHelp_png", size);
    return data != nullptr ? juce::ImageCache::getFromMemory(data, size) : juce::Image();
}

//==================================================================================================
// Layout and painting

void TagBrowserComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The layout was drawn for a browser about 1056 px wide; in a narrower one the right column
    // keeps to the right edge and the preset list gives up the width.
    const int rightColumnX = juce::jmin((int) ((w - sideWidth) * 0.5) + rightColumnOffset, w - rightColumnRoom);
    // At w = 900, (900 - 220) * 0.5 + 270 = 610 exceeds 900 - 368 = 532, so rightColumnX = 532 and
    // a, the preset list's width, is 262. At 1056 both terms give 688.
    const int a = rightColumnX - rightColumnOffset;

    searchLabel.setBounds(0, 0, 60, 30);
    searchTextEditor.setBounds(60, 0, 190, 30);
    tagPanel.setBounds(10, 40, 240, h - 40);
    presetList.setBounds(260, 0, a, h);
    busyIndicator.setBounds(261, h - 11, a - 2, 10);
    presetCoverImage.setBounds(rightColumnX, 1, juce::jmin(coverWidth, w - rightColumnX), coverHeight);

    const int packageAreaHeight = h - packageAreaTop;
    // Only when the tiles are taller than the space below packageAreaTop does the viewport move up
    // 10 px and the tiles narrow by the scroll bar, so that no tile lies under the scroll bar.
    const bool scrolls = packageListHeight > packageAreaHeight;
    packageViewport.setBounds(a + 270, scrolls ? packageAreaTop - 10 : packageAreaTop, packageViewportWidth,
                              packageAreaHeight);
    packageBrowser.setBounds(0, 0, packageViewportWidth - (scrolls ? packageViewport.getScrollBarThickness() : 0),
                             packageListHeight);

    rescanButton.setBounds(rightColumnX + 272, 211, 60, 20);
    addPackageButton.setBounds(rightColumnX + 336, 211, 24, 20);
}

void TagBrowserComponent::paint(juce::Graphics& g)
{
    auto& lookAndFeel = getLookAndFeel();
    g.fillAll(MainScreenComponent::backgroundColourOf(*this));
    g.setColour(lookAndFeel.findColour(juce::ListBox::backgroundColourId));
    // The frame starts one pixel left of the tile viewport and runs to the bottom. The title is
    // centred in a box shifted 84 px left, which puts it left of the strip's middle.
    const int left = packageViewport.getX() - 1;
    const int frameHeight = getHeight() - packageFrameTop;
    g.fillRect(left, packageFrameTop, packageFrameWidth, frameHeight);
    g.setColour(lookAndFeel.findColour(juce::TextButton::buttonColourId));
    g.fillRect(left, packageFrameTop, packageFrameWidth, packageTitleHeight);
    g.setColour(juce::Colours::white);
    g.setFont(packageTitleFontHeight);
    g.drawText(packagesTitle, left - packageTitleTextShift, packageTitleTextTop, packageFrameWidth, packageTitleHeight,
               juce::Justification::centred);
    g.setColour(lookAndFeel.findColour(juce::ListBox::outlineColourId));
    g.drawRect(juce::Rectangle<float>((float) left, (float) packageFrameTop, packageOutlineWidth, (float) frameHeight),
               packageOutlineThickness);
}

//==================================================================================================
// Showing the database

TagBrowserDataModel::FilteredPresets
TagBrowserComponent::filterPresets(std::shared_ptr<const TagBrowserDataModel::Database> database,
                                   const juce::File& presetsFolder, const juce::String& searchText,
                                   const juce::Array<TagInfo>& activeTags)
{
    auto rows = database->listing.rowsWith(searchText.toLowerCase(), activeTags);
    // The result takes over the shared snapshot, which keeps the database alive for as long as the
    // rows listed from it.
    return {std::move(database), presetsFolder, std::move(rows)};
}

void TagBrowserComponent::setDisplayFromModel(bool rebuildTags)
{
    const auto database = tagBrowserDataModel->getDatabase();

    // The tag panel is left alone when the category list and each category's tag names equal what
    // was last shown. rebuildTags forces a rebuild.
    bool unchanged = !rebuildTags && database->categories == shownCategories;
    for (int i = 0; unchanged && i < shownCategories.size(); ++i)
        unchanged = database->categoryTags[shownCategories[i]] == shownTagsByCategory[shownCategories[i]];

    if (!unchanged)
    {
        shownCategories = database->categories;
        shownTagsByCategory.clear();
        tagPanel.clear();
        int section = 0;
        for (const auto& category : shownCategories)
        {
            // Empty category names get no section, and section counts only added sections. With
            // categories "", "Style", "Mood", Style gets index 0 and Mood gets index 1.
            if (category.isEmpty())
                continue;
            const auto names = database->categoryTags[category];
            juce::Array<juce::PropertyComponent*> rows;
            for (const auto& name : names)
                rows.add(new ToggleButtonPropertyComponent(name, tagBrowserDataModel, TagInfo{category, name}));
            tagPanel.addSection(category, rows, true);
            shownTagsByCategory.set(category, names);
            tagPanel.setSectionOpen(section++,
                                    !tagBrowserDataModel->getActiveSearchTagsForCategory(category).isEmpty());
        }
    }

    // No text-change callback fires, so showing the model's text does not write it back.
    searchTextEditor.setText(tagBrowserDataModel->getSearchText(), juce::dontSendNotification);

    // The filtered rows are stored in the model and also assigned to the list's rows.
    auto& filtered = tagBrowserDataModel->getFilteredFiles();
    filtered = filterPresets(database, tagBrowserDataModel->getBaseDirectory(), tagBrowserDataModel->getSearchText(),
                             tagBrowserDataModel->getActiveSearchTags());

    presetPaths = filtered;
    // Deselecting reaches selectedRowsChanged, which finds no selected row and reports nothing.
    // The list then returns to its top.
    presetList.deselectAllRows();
    presetList.scrollToEnsureRowIsOnscreen(0);
    presetList.updateContent();
    presetList.repaint();
}

//==================================================================================================
// Messages

void TagBrowserComponent::actionListenerCallback(const juce::String& message)
{
    // Empty messages are ignored. Any message other than the two named re-reads the database
    // without forcing a tag rebuild; this includes the search and tag change messages sent through
    // the model.
    if (message == PackageBrowserComponent::packageClickedMessage)
        packageClicked();
    else if (message == rescanPackageBrowserMessage)
        rebuildPackageBrowser();
    else if (message.isNotEmpty())
        setDisplayFromModel(false);
}

void TagBrowserComponent::rebuildPackageBrowser()
{
    packageListHeight = packageBrowser.initAndReturnHeight(tagBrowserDataModel->getBaseDirectory(),
                                                           tagBrowserDataModel->getTagGenerator());
    // The new tile height can change whether the viewport scrolls, so the layout is redone. The
    // tile list is laid out explicitly because setBounds calls resized only when its size changes.
    resized();
    packageBrowser.resized();
}

void TagBrowserComponent::rescanEverything()
{
    // The model is marked scanned and the tiles are rebuilt only after the scan call returns.
    ScanTask(tagBrowserDataModel).runThread();
    tagBrowserDataModel->setHasBeenScanned();
    rebuildPackageBrowser();
}

void TagBrowserComponent::searchTextChanged()
{
    const auto text = searchTextEditor.getText();
    // An unchanged text sends nothing, so the list is not refiltered when nothing changed.
    if (text == tagBrowserDataModel->getSearchText())
        return;
    tagBrowserDataModel->setSearchText(text);
    tagBrowserDataModel->sendActionMessage(searchStringChangeMessage);
}

void TagBrowserComponent::packageClicked()
{
    // Search text and tags are cleared first so the list shows only the package's presets.
    // addOrRemoveSearchTag then adds the package tag, since no tag is active any more.
    if (tagBrowserDataModel->getSearchText().isNotEmpty())
    {
        tagBrowserDataModel->setSearchText({});
        tagBrowserDataModel->sendActionMessage(searchStringChangeMessage);
    }

    tagBrowserDataModel->clearSearchTags();
    tagBrowserDataModel->sendActionMessage(TagBrowserDataModel::searchTagChangeMessage);

    const auto& tag = packageBrowser.selectedPackageTag;
    presetCoverImage.setImage(tag.isNotEmpty() ? packageBrowser.selectedPackageImage : usagePicture());
    presetCoverImage.setTooltip(packageBrowser.selectedPackageInfo);

    if (tag.isNotEmpty())
        tagBrowserDataModel->addOrRemoveSearchTag(TagInfo::fromString(tag));
    setDisplayFromModel(true);
}

//==================================================================================================
// Selection

void TagBrowserComponent::notifyAboutSelectedItemIfPossible()
{
    const int row = presetList.getSelectedRow();
    if (row < 0 || row >= presetPaths.size())
        return;

    const auto now = secondsNow();
    // Both times are whole seconds, so against 0.4 only a selection within the same second as the
    // last reported one is skipped. For example, 12 then 12 is skipped, while 12 then 13 passes.
    if (std::abs((double) (now - lastSelectionTime)) <= minimumSecondsBetweenSelections)
        return;

    // A value above 1 makes the bar animate endlessly. The timer checks after 700 ms whether a
    // scan still runs.
    busyProgress = busyValue;
    busyIndicator.setVisible(true);
    startTimer(busyTimeMs);

    const auto path = presetPaths[row];
    tagBrowserDataModel->setSelectedFile(path);
    const auto folder = juce::File(path).getParentDirectory();

    auto cover = PresetFolderInfo::readCoverWithParentFallback(folder);
    // A folder with no cover, in it or its parent, gets the package browser's missing-cover
    // picture.
    if (!cover.isValid())
        cover = PackageBrowserComponent::missingCoverPicture();
    presetCoverImage.setImage(cover);
    presetCoverImage.setTooltip(PresetFolderInfo::readInfoWithParentFallback(folder));

    lastSelectionTime = now;
    sendActionMessage(tagBrowserDataModel->getSelectionMessage());
}

void TagBrowserComponent::timerCallback()
{
    // While a scan runs, the bar stays visible and the model is polled every 100 ms.
    if (tagBrowserDataModel->isScanning())
    {
        startTimer(scanPollMs);
        return;
    }
    busyProgress = 0.0;
    stopTimer();
    busyIndicator.setVisible(false);
}

int TagBrowserComponent::getNumRows()
{
    return presetPaths.size();
}

void TagBrowserComponent::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    if (rowIsSelected)
        g.fillAll(lookAndFeel.findColour(juce::PopupMenu::highlightedBackgroundColourId));
    g.setColour(lookAndFeel.findColour(juce::Label::textColourId));
    g.setFont((float) height * 0.7f);
    if (row < 0 || row >= presetPaths.size())
        return;
    g.drawText(tagBrowserDataModel->getStringWithoutBaseDirectory(presetPaths[row]), 5, 0, width, height,
               juce::Justification::centredLeft, true);
}

void TagBrowserComponent::selectedRowsChanged(int)
{
    notifyAboutSelectedItemIfPossible();
}

void TagBrowserComponent::listBoxItemClicked(int, const juce::MouseEvent&)
{
    // A repeated click on the current preset loads it again.
    const int row = presetList.getSelectedRow();
    // A click on any other row was already reported through selectedRowsChanged, so only the
    // current file is reported here, still subject to the same-second check.
    if (row >= 0 && row < presetPaths.size() && presetPaths[row] == tagBrowserDataModel->getSelectedFile())
        notifyAboutSelectedItemIfPossible();
}

void TagBrowserComponent::listBoxItemDoubleClicked(int row, const juce::MouseEvent& event)
{
    // The click logic runs first, so a repeated preset is reported before the double-click
    // message.
    listBoxItemClicked(row, event);
    sendActionMessage(doubleClickMessage);
}

//==================================================================================================
// Package import

void TagBrowserComponent::addPackage()
{
    FileDialogs::Request request;
    request.title = packageChooserTitle;
    request.startingPoint = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    request.filePatterns = "*.zip";
    request.mode = FileDialogs::Mode::open;
    request.useNativeDialog = false;
    request.associatedComponent = dialogParent;

    juce::Component::SafePointer<TagBrowserComponent> safeThis(this);
    fileChooser = FileDialogs::get().launchAsync(
        request,
        [safeThis](const juce::URL& chosen)
        {
            // The SafePointer turns null once the browser is deleted, so a late choice is dropped.
            // An empty URL imports nothing.
            if (safeThis == nullptr || chosen.isEmpty())
                return;
            const auto path = chosen.isLocalFile() ? chosen.getLocalFile().getFullPathName() : chosen.toString(false);
            if (juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile())
                safeThis->importPackage(juce::File(path));
        });
}

void TagBrowserComponent::importPackage(const juce::File& archive)
{
    PackageImport package(archive);
    const auto presets = tagBrowserDataModel->getBaseDirectory();
    // For example, 300 entries or 40 MB declared take the progress path, while 100 entries of 1 MB
    // in all are unpacked directly. result is filled inside the task and read after the progress
    // window returns.
    PackageImport::Result result;
    // A large package is unpacked behind the progress window with Cancel (only after the user's
    // click on "+", so its nested loop never runs inside a host's call).
    if (package.getNumEntries() >= entriesWithProgress || package.getDeclaredBytes() >= bytesWithProgress)
        UserDialogs::get().runWithProgress(
            BuildFlavour::productName() + ": " + importProgressTitle, true,
            [&](ProgressTask& progress) { result = package.unpackInto(presets, &progress); }, dialogParent);
    else
        result = package.unpackInto(presets);
    // Only a complete import rescans. A message is shown whether or not the import completed.
    if (result.complete)
        rescanEverything();
    if (result.message.isNotEmpty())
        UserDialogs::get().showNotice(UserDialogs::Icon::none, attentionTitle, result.message, "OK", dialogParent);
}
