#pragma once

#include "app/UserDialogs.h"

#include <juce_events/juce_events.h>

/** Installs the factory content (the folder tree, the preview SoundFont, the factory chord
    progressions and the first-start picture) from the embedded zip archive into the product
    folder, once per user account. A marker file in the settings folder records a complete
    installation; while it is missing the content counts as due and every check may install it
    again, overwriting the factory files but leaving the user's other files alone.

    The plug-in model owns one per instance and is its action listener; the installer itself
    sends no message.
*/
class VersionManager : public juce::ActionBroadcaster
{
public:
    /** The marker file's name in the settings folder; it equals the product version. */
    static constexpr const char* markerFileName = "1.0.0";
    /** The marker file's text. */
    static constexpr const char* markerText = "true";
    /** The settings folder below the product folder. */
    static constexpr const char* settingsFolderName = "settings";

    /** An installer that unpacks into `productFolder`. Nothing is read or written yet.
        Any thread.
    */
    explicit VersionManager(const juce::File& productFolder);
    ~VersionManager() override;

    /** The product's folder under the user's Documents folder (maker folder / product name).
        Any thread.
    */
    static juce::File getDefaultProductFolder();

    /** The name of the embedded archive: "factorydata", the product name (left out in product
        variant "0"), "_zip". Any thread.
    */
    static juce::String getArchiveResourceName();

    /** True when the factory content is due: no marker file and an embedded archive exists.
        In product variant "0" a true `skipInVariantZero` answers false at once (that flavour
        installs in a progress window instead of during construction). Any thread.
    */
    bool shouldWork(bool skipInVariantZero) const;

    /** Installs the embedded archive if the content is due. `progress` may be null; when given it
        receives i / N before entry i of N. Returns ok when the content is installed (now or
        before); a failure names the first problem, and then no marker is written so the next
        check tries again. Runs on the calling thread (the constructing thread or the progress
        window's worker); not for the audio thread.
    */
    juce::Result copyFiles(ProgressTask* progress);

    /** The install during the plug-in model's construction: in every product variant except "0",
        when `shouldWork` answers true with true and then with false, runs `copyFiles` without a
        window. Returns true when it installed the content. Thread of the model's constructor.
    */
    bool installDuringConstructionIfDue();

    /** Unpacks the zip archive `zipData` into the product folder and writes the marker when every
        entry was extracted. Entries that are symbolic links, absolute paths or paths containing
        ".." are refused; files are written through a temporary file so a failed entry leaves the
        previous file intact; a failed entry does not stop the others. An empty or unreadable
        archive fails. Returns the first failure, or ok. Any thread but the audio thread.
    */
    juce::Result installArchive(const void* zipData, size_t numBytes, ProgressTask* progress);

    /** The folder the content is unpacked into. Any thread. */
    const juce::File& getProductFolder() const { return productFolder; }

    /** The marker file: product folder / "settings" / "1.0.0". Any thread. */
    juce::File getMarkerFile() const;

private:
    /** `installArchive` without the marker. */
    juce::Result unpackArchive(const void* zipData, size_t numBytes, ProgressTask* progress);
    juce::Result extractEntry(juce::ZipFile& zip, int index) const;
    juce::Result writeMarker() const;

    /** Ok when `entryName` may be unpacked: relative, without "..", not empty. */
    static juce::Result checkEntryName(const juce::String& entryName);

    const juce::File productFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VersionManager)
};
