/*
 * Unpacks the factory content embedded in the binary as a zip archive into the product folder,
 * then writes the marker file whose presence makes every later check treat the content as
 * installed. copyFiles is the entry point: it picks the archive for the current product variant,
 * unpackArchive walks its entries through extractEntry, and installArchive adds writeMarker only
 * after a complete unpack. Variant "0" differs in two places: it never installs during
 * construction, and it unpacks the product's own archive before its own. The product folder, the
 * marker path and the archive name are the only state the calls share.
 */
#include "app/VersionManager.h"

#include "app/BinaryResources.h"
#include "core/BuildFlavour.h"
#include "core/Tools.h"

namespace
{
    /** The product variant that installs only when its window opens. */
    constexpr const char* windowOnlyVariant = "0";

    bool isWindowOnlyVariant()
    {
        // The variant string is compared exactly; any other value, an empty one included, counts
        // as a regular flavour.
        return BuildFlavour::productVariant() == windowOnlyVariant;
    }
}

VersionManager::VersionManager(const juce::File& productFolderToUse) : productFolder(productFolderToUse) {}

VersionManager::~VersionManager() = default;

juce::File VersionManager::getDefaultProductFolder()
{
    return Tools::getBaseDirectory(BuildFlavour::productName(), false);
}

juce::String VersionManager::getArchiveResourceName()
{
    // Variant "0" yields "factorydata_zip"; every other variant puts the product name between the
    // prefix and "_zip".
    return juce::String("factorydata") + (isWindowOnlyVariant() ? juce::String() : BuildFlavour::productName()) +
           "_zip";
}

juce::File VersionManager::getMarkerFile() const
{
    return productFolder.getChildFile(settingsFolderName).getChildFile(markerFileName);
}

bool VersionManager::shouldWork(bool skipInVariantZero) const
{
    if (skipInVariantZero && isWindowOnlyVariant())
        return false;
    // The marker test comes before the resource lookup, so an installed product answers false even
    // when the binary carries no archive.
    if (getMarkerFile().exists())
        return false;
    int size = 0;
    return BinaryData::getNamedResource(getArchiveResourceName().toRawUTF8(), size) != nullptr;
}

bool VersionManager::installDuringConstructionIfDue()
{
    // Variant "0" leaves installation to the progress window, so construction never installs
    // there.
    if (isWindowOnlyVariant())
        return false;
    if (!shouldWork(true) || !shouldWork(false))
        return false;
    // Runs without progress reporting; a failure becomes false and its message is dropped, and
    // since no marker is written the content stays due.
    return copyFiles(nullptr).wasOk();
}

juce::Result VersionManager::copyFiles(ProgressTask* progress)
{
    // Checked again here, not only in shouldWork, so a call made after another flavour or an
    // earlier run installed the content returns ok without touching any file.
    if (getMarkerFile().exists())
        return juce::Result::ok();

    int size = 0;
    const auto resourceName = getArchiveResourceName();
    const char* data = BinaryData::getNamedResource(resourceName.toRawUTF8(), size);
    // A missing archive fails rather than passing, so a caller that skipped shouldWork learns that
    // nothing was installed.
    if (data == nullptr)
        return juce::Result::fail("No embedded archive named " + resourceName);

    // Variant "0" shares the product folder, and so the marker, with the product's other flavours:
    // it unpacks the product's own content first, so that whichever flavour installs first leaves
    // the folder whole and the other finds nothing missing behind the marker.
    if (isWindowOnlyVariant())
    {
        int productSize = 0;
        const auto productArchive = "factorydata" + BuildFlavour::productName() + "_zip";
        // When the product archive is not embedded this step is skipped; a failed product unpack
        // returns before the variant's archive and the marker are written.
        if (const char* productData = BinaryData::getNamedResource(productArchive.toRawUTF8(), productSize))
        {
            auto result = unpackArchive(productData, (size_t) productSize, progress);
            if (result.failed())
                return result;
        }
    }
    return installArchive(data, (size_t) size, progress);
}

juce::Result VersionManager::installArchive(const void* zipData, size_t numBytes, ProgressTask* progress)
{
    // The marker follows only a complete unpack, so a partial one leaves the content due and the
    // next check overwrites the factory files again.
    auto result = unpackArchive(zipData, numBytes, progress);
    if (result.failed())
        return result;
    return writeMarker();
}

juce::Result VersionManager::unpackArchive(const void* zipData, size_t numBytes, ProgressTask* progress)
{
    // The archive is read in place; the stream does not copy the embedded bytes.
    juce::ZipFile zip(new juce::MemoryInputStream(zipData, numBytes, false), true);
    // An unreadable archive also yields zero entries, so both cases fail with one message.
    const int numEntries = zip.getNumEntries();
    if (numEntries == 0)
        return juce::Result::fail("The factory archive is empty or unreadable");

    auto result = juce::Result::ok();
    for (int i = 0; i < numEntries; ++i)
    {
        // Progress is set before each entry: with 4 entries the bar shows 0, 0.25, 0.5 and 0.75,
        // and reaches 1 only if the caller sets it afterwards.
        if (progress != nullptr)
            progress->setProgress((double) i / numEntries);
        auto entryResult = extractEntry(zip, i);
        // Only the first failure is kept, yet the loop goes on, so one bad entry does not stop the
        // rest from being written.
        if (entryResult.failed() && result.wasOk())
            result = entryResult;
    }

    return result;
}

juce::Result VersionManager::checkEntryName(const juce::String& entryName)
{
    if (entryName.isEmpty())
        return juce::Result::fail("An entry without a name");
    // Any two dots in a row are refused, including inside a plain file name such as a..b.
    if (entryName.contains(".."))
        return juce::Result::fail("Refused entry with \"..\": " + entryName);
    // A ':' as second character marks a drive path such as C:/x; a name shorter than two
    // characters cannot have one.
    const bool hasDriveLetter = entryName.length() >= 2 && entryName[1] == ':';
    if (entryName.startsWithChar('/') || hasDriveLetter)
        return juce::Result::fail("Refused absolute entry: " + entryName);
    return juce::Result::ok();
}

juce::Result VersionManager::extractEntry(juce::ZipFile& zip, int index) const
{
    const auto* entry = zip.getEntry(index);
    if (entry == nullptr)
        return juce::Result::fail("Missing entry " + juce::String(index));

    // Archives made on Windows may separate folders with backslashes.
    const auto name = entry->filename.replaceCharacter('\\', '/');
    // Checked after backslashes become slashes, so a leading backslash counts as an absolute path
    // too.
    auto check = checkEntryName(name);
    if (check.failed())
        return check;
    if (entry->isSymbolicLink)
        return juce::Result::fail("Refused symbolic link: " + name);

    const auto target = productFolder.getChildFile(name);
    // A second guard on the resolved path rather than on the name's text.
    if (!target.isAChildOf(productFolder))
        return juce::Result::fail("Refused entry outside the product folder: " + name);

    // A name ending in a slash is a folder entry and carries no data.
    if (name.endsWithChar('/'))
        return target.createDirectory();

    auto folder = target.getParentDirectory().createDirectory();
    if (folder.failed())
        return folder;

    std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(index));
    if (in == nullptr)
        return juce::Result::fail("Cannot read entry " + name);

    // A new file replaces the old one only when it was written completely.
    juce::TemporaryFile temp(target);
    {
        // The inner scope closes the stream before the temporary file is renamed over the target;
        // on an early return the TemporaryFile deletes its file and the old target stays.
        juce::FileOutputStream out(temp.getFile());
        if (out.failedToOpen())
            return juce::Result::fail("Cannot write " + target.getFullPathName() + ": " +
                                      out.getStatus().getErrorMessage());
        const auto written = out.writeFromInputStream(*in, -1);
        out.flush();
        // A short copy, such as 900 bytes written of an entry recording 1000, counts as a failed
        // extraction even when the stream reported no error.
        if (out.getStatus().failed() || written != entry->uncompressedSize)
            return juce::Result::fail("Cannot extract " + name);
    }
    if (!temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail("Cannot replace " + target.getFullPathName());
    return juce::Result::ok();
}

juce::Result VersionManager::writeMarker() const
{
    const auto marker = getMarkerFile();
    // The settings folder may not exist yet when the archive holds no entry for it.
    auto folder = marker.getParentDirectory().createDirectory();
    if (folder.failed())
        return folder;
    // Written as plain text without a byte-order mark; this file tests only the marker's
    // existence, never its content.
    if (!marker.replaceWithText(markerText, false, false, "\r\n"))
        return juce::Result::fail("Cannot write " + marker.getFullPathName());
    return juce::Result::ok();
}
