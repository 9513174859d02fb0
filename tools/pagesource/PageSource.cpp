/*
 * Shared line reading for the build-time page compilers. A tool makes a scratch page with
 * makePage, passes each description line to readPageLine while keeping one pattern counter across
 * that page's lines, and checks raw lines with requirePrintableAscii. Faults are thrown as
 * Failure; where() builds the "file:line: " start of the message.
 */
#include "tools/pagesource/PageSource.h"

#include "core/PatternModel.h"

namespace PageSource
{
    juce::String where(const juce::File& file, int lineIndex)
    {
        // lineIndex counts from 0, so index 4 of "a.txt" gives "a.txt:5: ".
        return file.getFileName() + ":" + juce::String(lineIndex + 1) + ": ";
    }

    void requirePrintableAscii(const juce::File& file, int lineIndex, const juce::String& line,
                               const juce::String& place)
    {
        // Tab is the only control character let through; every character above 126 fails too.
        for (auto c : line)
            if (c > 126 || (c < 32 && c != '\t'))
                throw Failure((where(file, lineIndex) + "only printable ASCII belongs in " + place).toStdString());
    }

    std::unique_ptr<PageModel> makePage(ModelContext& context)
    {
        auto page = std::make_unique<PageModel>(&context, PageModel::scratchPageIndex);
        page->quiet = true;
        return page;
    }

    bool readPageLine(PageModel& page, const juce::String& line, int& nextPattern)
    {
        const auto value = line.fromFirstOccurrenceOf(":", false, false).trim();
        if (line.startsWith("Pattern:"))
        {
            const auto patterns = page.getPatternModels();
            if (nextPattern >= patterns.size())
                throw Failure("too many patterns");
            // nextPattern fills that pattern, then moves on, so the page's patterns fill in the
            // order of the "Pattern:" lines.
            auto* pattern = patterns[nextPattern++];
            pattern->setFromPatternString(value);
            pattern->setActive(1, true);
            return true;
        }
        if (line.startsWith("Trigger type:"))
            page.setPatternTriggerType(value.getIntValue());
        else if (line.startsWith("Arp type:"))
            page.setArpType(value.getIntValue());
        else
            return false;
        return true;
    }
}
