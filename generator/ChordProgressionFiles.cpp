/*
 * Implements the chord progression file helpers: a wrapping string hash, listing and trimming the
 * recent folder, building the dated and numbered file names, and reading and writing through the
 * persistence helpers.
 */
#include "generator/ChordProgressionFiles.h"

#include "core/FolderWalk.h"
#include "generator/MidiDataModel.h"
#include "persistence/AtomicTextFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

int ChordProgressionFiles::getChordHash(const juce::String& text)
{
    // Worked example: "ab" gives 31 * 97 + 98 = 3105.
    juce::uint32 hash = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        hash = 31u * hash + (juce::uint32) p.getAndAdvance();

    const auto signedHash = (juce::int32) hash;
    // The most negative value is returned unchanged because negating it would overflow a 32-bit
    // int.
    if (signedHash < 0 && signedHash != std::numeric_limits<juce::int32>::min())
        return -signedHash;
    return signedHash;
}

juce::StringArray ChordProgressionFiles::listAndPruneRecentFolder(const juce::File& folder)
{
    if (folder == juce::File() || !folder.isDirectory())
        return {};

    // Subfolders are listed without following links, so a link cannot lead the search elsewhere
    // or round in circles.
    FolderWalk::Options options;
    options.wildcard = juce::String("*") + extension;
    options.links = FolderWalk::Links::doNotEnter;
    juce::StringArray names;
    for (const auto& file : FolderWalk::find(folder, options))
        names.add(file.getFileName());

    // Plain character-code comparison, so the dated names sort oldest first.
    std::sort(names.begin(), names.end(),
              [](const juce::String& a, const juce::String& b) { return a.compare(b) < 0; });

    // Names are ascending, so the first surplus entries are the oldest. When the folder holds
    // maxRecentFiles or fewer, surplus is zero or negative and nothing is deleted.
    const int surplus = names.size() - maxRecentFiles;
    for (int i = 0; i < surplus; ++i)
    {
        // Only a regular file directly in the folder goes: never a link (and so nothing it points
        // to), never a file in a subfolder that merely has the same name.
        const auto candidate = folder.getChildFile(names[i]);
        // A name found only in a subfolder resolves here to a file that may be missing or may be a
        // different file; these checks skip it instead of deleting.
        if (candidate.getParentDirectory() == folder && !candidate.isSymbolicLink() && candidate.existsAsFile())
            candidate.deleteFile();
    }
    if (surplus > 0)
        names.removeRange(0, surplus);
    return names;
}

juce::String ChordProgressionFiles::getRecentFileName(const juce::Time& time, const juce::String& scaleNameWithRoot,
                                                      int numberOfChords)
{
    const auto chords =
        numberOfChords == 1 ? juce::String(" (1 chord)") : " (" + juce::String(numberOfChords) + " chords)";
    // The minute is written after "##" exactly as the format string gives it, in local time.
    return time.formatted("%Y-%m-%d %H##%M") + " " + scaleNameWithRoot + chords + extension;
}

juce::String ChordProgressionFiles::getNumberedFileName(const juce::String& fileName, int number)
{
    if (number <= 1)
        return fileName;
    // Worked example: "X.cps" with number 3 gives "X 3.cps"; a name without the extension gets "
    // 3" appended and no extension.
    const auto stem = fileName.endsWith(extension) ? fileName.dropLastCharacters((int) strlen(extension)) : fileName;
    return stem + " " + juce::String(number) + (fileName.endsWith(extension) ? extension : "");
}

bool ChordProgressionFiles::writeFile(const juce::File& file, const juce::String& text)
{
    return AtomicTextFile::write(file, text);
}

// Twice the text limit, plus one byte for the "^" that joins the two texts.
const size_t ChordProgressionFiles::maxFileBytes = 2 * MidiDataModel::maxTextBytes + 1;

RegularFile::Outcome ChordProgressionFiles::readFile(const juce::File& file, juce::String& text)
{
    const auto outcome = RegularFile::loadText(file, maxFileBytes, text);
    text = text.trim();
    return outcome;
}
