#include "persistence/XmlDocumentCheck.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace
{
    using Pointer = juce::String::CharPointerType;

    /** Longest numeric references the parser reads without complaint. */
    constexpr int maxDecimalReferenceDigits = 12;
    constexpr int maxHexReferenceDigits = 8;
    constexpr std::int64_t largestCodePoint = 0x10ffff;

    /** The parser's characters of element and attribute names. */
    bool isNameCharacter(juce::juce_wchar c)
    {
        if (c < 0x80)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                   c == ':' || c == '.';
        return c >= 0xa0 && juce::CharacterFunctions::isLetterOrDigit(c);
    }

    Pointer endOfName(Pointer p)
    {
        while (isNameCharacter(*p))
            ++p;
        return p;
    }

    /** Follows the parser through one document. Every step mirrors the parser's own: what it skips,
        where it stops, and what makes it give up (`outOfData` sticks once set, as there). Where the
        parser would descend into a child element, `depth` counts up instead; where it would
        return from one, down. */
    class Walker
    {
    public:
        Walker(Pointer start, const XmlDocumentCheck::Limits& itemLimits) : p(start), limits(itemLimits) {}

        XmlDocumentCheck::Result run()
        {
            if (p.isEmpty())
                return XmlDocumentCheck::Result::readable;

            skipWhiteSpaceAndComments();
            if (juce::CharacterFunctions::compareUpTo(p, juce::CharPointer_ASCII("<?xml"), 5) == 0)
            {
                const auto end = juce::CharacterFunctions::find(p, juce::CharPointer_ASCII("?>"));
                if (end.isEmpty())
                    return XmlDocumentCheck::Result::readable;
                p = end + 2;
                skipWhiteSpaceAndComments();
            }

            if (startElement() != Element::withChildren)
                return result;

            // One pass over the children of the innermost open element per turn.
            for (int depth = 1; depth > 0 && result == XmlDocumentCheck::Result::readable;)
            {
                switch (nextChild())
                {
                    case Child::endOfElement: --depth; break;
                    case Child::other: count(elements, limits.maxElements); break;
                    case Child::element:
                        switch (startElement())
                        {
                            // The parent stops reading children when no element could be read.
                            case Element::none: --depth; break;
                            case Element::complete: break;
                            case Element::withChildren:
                                if (++depth > XmlDocumentCheck::maxNestingDepth)
                                    result = XmlDocumentCheck::Result::nestedTooDeep;
                                break;
                        }
                        break;
                }
            }
            return result;
        }

    private:
        enum class Element
        {
            none,
            complete,
            withChildren
        };

        enum class Child
        {
            endOfElement,
            element,
            other
        };

        Pointer p;
        const XmlDocumentCheck::Limits& limits;
        bool outOfData = false;
        XmlDocumentCheck::Result result = XmlDocumentCheck::Result::readable;
        /** What the parser copies to grow the values with references read so far. */
        std::uint64_t copiedBytes = 0;
        size_t elements = 0;
        size_t attributes = 0;
        /** The names met so far, as UTF-8 bytes of the text. */
        std::unordered_set<std::string_view> names;

        /** Counts one more of something the parser makes; false (and tooManyItems) beyond its limit. */
        bool count(size_t& counter, size_t limit)
        {
            if (++counter <= limit)
                return true;
            result = XmlDocumentCheck::Result::tooManyItems;
            return false;
        }

        /** Notes the name [start, end); false (and tooManyItems) when it is one too many. */
        bool noteName(Pointer start, Pointer end)
        {
            const std::string_view name(start.getAddress(), (size_t) (end.getAddress() - start.getAddress()));
            if (names.size() < XmlDocumentCheck::maxDistinctNames || names.count(name) != 0)
            {
                names.insert(name);
                return true;
            }
            result = XmlDocumentCheck::Result::tooManyItems;
            return false;
        }

        juce::juce_wchar readNextCharacter()
        {
            const auto c = p.getAndAdvance();
            if (c == 0)
            {
                outOfData = true;
                --p;
            }
            return c;
        }

        /** White space, comments and processing instructions between markup. */
        void skipWhiteSpaceAndComments()
        {
            for (;;)
            {
                p.incrementToEndOfWhitespace();
                if (p.isEmpty())
                {
                    outOfData = true;
                    return;
                }
                if (*p != '<')
                    return;

                if (p[1] == '!' && p[2] == '-' && p[3] == '-')
                {
                    p += 4;
                    const auto close = p.indexOf(juce::CharPointer_ASCII("-->"));
                    if (close < 0)
                    {
                        outOfData = true;
                        return;
                    }
                    p += close + 3;
                    continue;
                }
                if (p[1] == '?')
                {
                    p += 2;
                    const auto close = p.indexOf(juce::CharPointer_ASCII("?>"));
                    if (close < 0)
                    {
                        outOfData = true;
                        return;
                    }
                    p += close + 2;
                    continue;
                }
                return;
            }
        }

        /** At a "&": steps over a reference the parser reads as one character; any other ends
            the walk with badReference. */
        void skipReference()
        {
            auto q = p + 1;
            for (const char* name : {"amp;", "quot;", "apos;", "lt;", "gt;"})
            {
                const int length = (int) std::strlen(name);
                if (q.compareIgnoreCaseUpTo(juce::CharPointer_ASCII(name), length) == 0)
                {
                    p = q + length;
                    return;
                }
            }

            if (*q == '#')
            {
                ++q;
                const bool hex = *q == 'x' || *q == 'X';
                if (hex)
                    ++q;
                const int base = hex ? 16 : 10;
                const int maxDigits = hex ? maxHexReferenceDigits : maxDecimalReferenceDigits;

                std::int64_t code = 0;
                int digits = 0;
                for (; digits <= maxDigits; ++digits, ++q)
                {
                    const auto c = *q;
                    const int value = hex ? juce::CharacterFunctions::getHexDigitValue(c)
                                          : (c >= '0' && c <= '9' ? (int) (c - '0') : -1);
                    if (value < 0)
                        break;
                    code = code * base + value;
                }
                if (*q == ';' && digits >= 1 && digits <= maxDigits && code >= 1 && code <= largestCodePoint)
                {
                    p = q + 1;
                    return;
                }
            }
            result = XmlDocumentCheck::Result::badReference;
        }

        void skipQuotedValue()
        {
            const auto quote = readNextCharacter();
            const auto start = p.getAddress();
            std::uint64_t references = 0;
            while (!outOfData && result == XmlDocumentCheck::Result::readable)
            {
                const auto c = readNextCharacter();
                if (c == quote)
                    break;
                --p;

                if (c == '&')
                {
                    // The parser grows the value by each reference and by each run between two,
                    // copying all of it before: a value costs its references times its length.
                    skipReference();
                    ++references;
                    const auto cost = references * (std::uint64_t)(p.getAddress() - start);
                    if (copiedBytes + cost > limits.maxCopiedBytes)
                        result = XmlDocumentCheck::Result::tooManyItems;
                    continue;
                }
                bool closed = false;
                for (;;)
                {
                    const auto character = *p;
                    if (character == quote)
                    {
                        ++p;
                        closed = true;
                        break;
                    }
                    if (character == '&')
                        break;
                    if (character == 0)
                    {
                        outOfData = true;
                        break;
                    }
                    ++p;
                }
                if (closed)
                    break;
            }
            copiedBytes += references * (std::uint64_t)(p.getAddress() - start);
        }

        /** A start tag: its name and attributes up to "/>" or ">". */
        Element startElement()
        {
            skipWhiteSpaceAndComments();
            if (outOfData || *p != '<')
                return Element::none;

            ++p;
            auto end = endOfName(p);
            if (end == p)
            {
                skipWhiteSpaceAndComments();
                end = endOfName(p);
                if (end == p)
                    return Element::none;
            }
            if (!count(elements, limits.maxElements) || !noteName(p, end))
                return Element::complete;
            p = end;

            while (result == XmlDocumentCheck::Result::readable)
            {
                skipWhiteSpaceAndComments();
                const auto c = *p;
                if (c == '/' && p[1] == '>')
                {
                    p += 2;
                    return Element::complete;
                }
                if (c == '>')
                {
                    ++p;
                    return Element::withChildren;
                }
                if (!isNameCharacter(c))
                    return Element::complete;

                const auto nameEnd = endOfName(p);
                if (!count(attributes, limits.maxAttributes) || !noteName(p, nameEnd))
                    return Element::complete;
                p = nameEnd;
                skipWhiteSpaceAndComments();
                if (readNextCharacter() != '=')
                    return Element::complete;
                skipWhiteSpaceAndComments();
                if (*p != '"' && *p != '\'')
                    return Element::complete;
                skipQuotedValue();
            }
            return Element::complete;
        }

        /** One turn of reading the children of an element: a closing tag, a CDATA section, the
            start of a child element, or a run of text. */
        Child nextChild()
        {
            const auto beforeWhiteSpace = p;
            skipWhiteSpaceAndComments();
            if (outOfData)
                return Child::endOfElement;

            if (*p == '<')
            {
                const auto c1 = p[1];
                if (c1 == '/')
                {
                    const auto close = p.indexOf((juce::juce_wchar) '>');
                    if (close >= 0)
                        p += close + 1;
                    return Child::endOfElement;
                }
                if (c1 == '!' &&
                    juce::CharacterFunctions::compareUpTo(p + 2, juce::CharPointer_ASCII("[CDATA["), 7) == 0)
                {
                    p += 9;
                    for (;;)
                    {
                        const auto c = *p;
                        if (c == 0)
                        {
                            outOfData = true;
                            return Child::endOfElement;
                        }
                        if (c == ']' && p[1] == ']' && p[2] == '>')
                        {
                            p += 3;
                            return Child::other;
                        }
                        ++p;
                    }
                }
                return Child::element;
            }

            p = beforeWhiteSpace;
            while (result == XmlDocumentCheck::Result::readable)
            {
                const auto c = *p;
                if (c == '<')
                {
                    if (p[1] == '!' && p[2] == '-' && p[3] == '-')
                    {
                        p += 4;
                        const auto close = p.indexOf(juce::CharPointer_ASCII("-->"));
                        if (close < 0)
                        {
                            outOfData = true;
                            return Child::endOfElement;
                        }
                        p += close + 3;
                        continue;
                    }
                    return Child::other;
                }
                if (c == 0)
                {
                    outOfData = true;
                    return Child::endOfElement;
                }
                if (c == '&')
                {
                    skipReference();
                    continue;
                }
                for (;; ++p)
                {
                    const auto next = *p;
                    if (next == '<' || next == '&')
                        break;
                    if (next == 0)
                    {
                        outOfData = true;
                        return Child::endOfElement;
                    }
                }
            }
            return Child::other;
        }
    };
}

XmlDocumentCheck::Result XmlDocumentCheck::check(const juce::String& text, const Limits& limits)
{
    // Only the declaration at the start may be a processing instruction: the parser never returns
    // from one that stands before text inside an element. A document type declaration would let
    // it expand entities without limit or read other files.
    // What follows the declaration is looked at in place: a copy of it would cost a state chunk's
    // text again in memory.
    const char* body = text.getCharPointer().findEndOfWhitespace().getAddress();
    if (std::strncmp(body, "<?xml", 5) == 0)
    {
        const char* declarationEnd = std::strstr(body, "?>");
        body = declarationEnd != nullptr ? declarationEnd + 2 : "";
    }
    // Both declarations start with "<!", which is quick to look for first; the library's search
    // for plain ASCII in the UTF-8 text is much quicker than the string's own.
    const bool declarations = std::strstr(text.toRawUTF8(), "<!") != nullptr &&
                              (text.containsIgnoreCase("<!DOCTYPE") || text.containsIgnoreCase("<!ENTITY"));
    if (declarations || std::strstr(body, "<?") != nullptr)
        return Result::unsupportedMarkup;

    return Walker(text.getCharPointer(), limits).run();
}

XmlDocumentCheck::Result XmlDocumentCheck::check(const juce::String& text)
{
    return check(text, Limits{});
}
