#pragma once

#include <juce_core/juce_core.h>

/** A look at XML text from outside before the framework's parser reads it, for two shapes that
    the parser cannot survive:

    - Nesting: the parser descends one call per element level, so a document nested some tens of
      thousands of levels deep (a few hundred kilobytes of text) overflows the stack of whichever
      thread reads it.
    - Character and entity references: the parser's reference reader steps past the end of a text
      that stops inside a hexadecimal character reference ("&#x", "&#x1F"), and reads every other
      reference it does not know as text to parse again.
    - Markup the system never writes that makes the parser read other files or loop (below).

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
        unsupportedMarkup
    };

    /** Checks `text` up to its first NUL character (where the parser's view of it ends). Takes
        time linear in the text's length. Any thread. */
    static Result check(const juce::String& text);
};
