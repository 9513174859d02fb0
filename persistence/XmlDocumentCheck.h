#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <limits>

/** A look at XML text from outside before the framework's parser reads it, for two shapes that
    the parser cannot survive:

    - Nesting: the parser descends one call per element level, so a document nested some tens of
      thousands of levels deep (a few hundred kilobytes of text) overflows the stack of whichever
      thread reads it.
    - Character and entity references: the parser's reference reader steps past the end of a text
      that stops inside a hexadecimal character reference ("&#x", "&#x1F"), and reads every other
      reference it does not know as text to parse again.
    - Markup the system never writes that makes the parser read other files or loop (below).
    - Names: the parser keeps every element and attribute name in the framework's one pool of
      names, a sorted array into which each new name is inserted, so each distinct name costs
      time in proportion to the names before it.
    - Counts: each element and attribute costs tens of bytes beside its text, so a reader that
      takes large texts (the host's state chunk) also bounds how many of them a text may hold.

    The check walks the text as the parser does, in one pass and without recursion, with a counter
    in place of the parser's descent: it reaches exactly the elements and references that the
    parser would reach, in the same order. It looks at nothing else; the parser still judges
    whether the document is well formed.
*/
class XmlDocumentCheck
{
public:
    /** Deepest nesting of elements accepted (the root element is level 1). The system's own
        documents are at most five levels deep (state, page, pattern, steps, step) plus what a
        sub-project stores inside a page; the margin keeps hand-edited files readable while any
        thread's stack stays far from its end. */
    static constexpr int maxNestingDepth = 64;

    /** Most distinct element and attribute names a document may use. The system's own documents
        use fewer than a hundred (the state, its pages, patterns, steps and a sub-project's
        parameters: about sixty); the rest is room for hand-edited files. */
    static constexpr size_t maxDistinctNames = 256;

    /** Most bytes the parser may copy to grow attribute values that hold references: it grows a
        value by each reference and each run of text between two, copying the whole value each
        time, so a value costs about its references times its length (a value of 1 MB of "&lt;"
        would copy 128 GB). Counted over the whole document. The system writes a reference for
        every character beyond ASCII and each of "&<>\"'": a tag text of a thousand such
        characters costs about 10 MB. */
    static constexpr std::uint64_t maxReferenceCopyBytes = std::uint64_t(1) << 30;

    /** What a document may hold beyond its bytes. */
    struct Limits
    {
        /** Elements, text and CDATA sections counted together (each is an element for the parser). */
        size_t maxElements = std::numeric_limits<size_t>::max();
        size_t maxAttributes = std::numeric_limits<size_t>::max();
        /** What the parser may copy to grow the values that hold references (maxReferenceCopyBytes
            for any document). */
        std::uint64_t maxCopiedBytes = maxReferenceCopyBytes;
    };

    enum class Result
    {
        /** Nothing the parser cannot survive; it may still refuse the document. */
        readable,
        /** Elements nested deeper than maxNestingDepth. */
        nestedTooDeep,
        /** A reference that is not one of "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" (any letter
            case), "&#" and 1 to 12 decimal digits, or "&#x" and 1 to 8 hexadecimal digits, ended
            by ";" and naming a character from U+0001 to U+10FFFF. */
        badReference,
        /** A document type declaration or an entity declaration, or a processing instruction
            other than the leading XML declaration: the system never writes them, and with them
            the parser would expand entities without limit, read other files, or never return. */
        unsupportedMarkup,
        /** More distinct names than maxDistinctNames, more elements or attributes than the limits
            let through, or attribute values whose references would cost more than the limits'
            maxCopiedBytes. */
        tooManyItems
    };

    /** Checks `text` up to its first NUL character (where the parser's view of it ends). Takes
        time linear in the text's length. Any thread. */
    static Result check(const juce::String& text, const Limits& limits);
    /** check with no limits beyond the names. */
    static Result check(const juce::String& text);
};
