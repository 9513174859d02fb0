#pragma once

#include "core/ModelContext.h"
#include "core/PageModel.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <stdexcept>

/** Reading the readable page sources of the build-time compilers: a page is described by lines
    such as "Pattern: 0|-|1|-" between a tool's own start and end lines. Message thread only. */
namespace PageSource
{
    /** A fault in the sources or in writing the output; the tool prints it and fails. */
    struct Failure : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    /** "<file name>:<line number>: ", the start of a message about line `lineIndex` (from 0). */
    juce::String where(const juce::File& file, int lineIndex);

    /** Throws a Failure at line `lineIndex` of `file` when `line` holds anything but printable
        ASCII and tabs: "only printable ASCII belongs in <place>". */
    void requirePrintableAscii(const juce::File& file, int lineIndex, const juce::String& line,
                               const juce::String& place);

    /** A new quiet scratch page of `context` for a description to fill. */
    std::unique_ptr<PageModel> makePage(ModelContext& context);

    /** Reads a "Pattern:", "Trigger type:" or "Arp type:" line into `page`; false when the line
        is none of them. A pattern line fills pattern `nextPattern` from the step notation, makes
        it active and counts `nextPattern` on; past the page's last pattern it throws the Failure
        "too many patterns". */
    bool readPageLine(PageModel& page, const juce::String& line, int& nextPattern);
}
