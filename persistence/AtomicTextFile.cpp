#include "persistence/AtomicTextFile.h"

bool AtomicTextFile::write(const juce::File& target, const juce::String& text)
{
    if (target == juce::File() || target.isDirectory())
        return false;
    if (!target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return false;
        if (!out.writeText(text, false, false, "\r\n"))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
