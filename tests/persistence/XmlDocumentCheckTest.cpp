#include "persistence/XmlDocumentCheck.h"

#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "persistence/LoadSave.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace
{
    using Result = XmlDocumentCheck::Result;
    constexpr int maxDepth = XmlDocumentCheck::maxNestingDepth;

    using testing_support::repeated;

    /** Levels of nested elements (the root is 1) as the parser built them, without recursion.
        With `tag`, only elements of that name count, so that siblings and text inside the
        innermost level do not. */
    int depthOf(const juce::XmlElement& root, const juce::String& tag = {})
    {
        const auto counts = [&tag](const juce::XmlElement& e)
        { return !e.isTextElement() && (tag.isEmpty() || e.hasTagName(tag)) ? 1 : 0; };
        int deepest = 0;
        std::vector<std::pair<const juce::XmlElement*, int>> pending{{&root, counts(root)}};
        while (!pending.empty())
        {
            const auto [element, depth] = pending.back();
            pending.pop_back();
            deepest = juce::jmax(deepest, depth);
            for (const auto* child : element->getChildIterator())
                pending.emplace_back(child, depth + counts(*child));
        }
        return deepest;
    }

    /** Ways to write `levels` nested elements; each is a complete document the parser reads as
        exactly that many levels. Each hides its closing markers or adds siblings where a
        careless count would go wrong. */
    struct NestingShape
    {
        const char* name;
        std::function<juce::String(int levels)> document;
    };

    const NestingShape nestingShapes[] = {
        {"plain", [](int n) { return repeated("<a>", n) + repeated("</a>", n); }},
        {"closing markers inside attribute values",
         [](int n) { return repeated("<a x=\"/>\" y='</a>' z=\"a>b\">", n) + repeated("</a>", n); }},
        {"closing markers inside comments and CDATA",
         [](int n) { return repeated("<a><!-- </a> --><![CDATA[</a><a/>]]>", n) + repeated("</a>", n); }},
        {"opening markers inside comments and CDATA do not count",
         [](int n) { return repeated("<a><!-- <b> --><![CDATA[<b><b>]]>", n) + repeated("</a>", n); }},
        {"self-closing siblings and text between levels",
         [](int n) { return repeated("<a>text<s/><s v=\"1\"/>&lt;/a&gt;", n) + repeated("</a>", n); }},
        {"references in values and text",
         [](int n) { return repeated("<a v=\"&amp;&#x41;&#65;&LT;\">&quot;&apos;&gt;", n) + repeated("</a>", n); }},
        {"white space after the opening bracket", [](int n) { return repeated("< a >", n) + repeated("</a>", n); }},
        {"declaration and comment before the root",
         [](int n)
         {
             return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- <a><a> -->" + repeated("<a>", n) +
                    repeated("</a junk>", n);
         }},
    };
}

TEST(XmlDocumentCheck, countsNestingExactlyAsTheParserDescends)
{
    for (const auto& shape : nestingShapes)
    {
        const auto deepest = shape.document(maxDepth);
        EXPECT_EQ(XmlDocumentCheck::check(deepest), Result::readable) << shape.name;
        const auto xml = juce::parseXML(deepest);
        ASSERT_NE(xml, nullptr) << shape.name;
        EXPECT_EQ(depthOf(*xml, "a"), maxDepth) << shape.name;

        EXPECT_EQ(XmlDocumentCheck::check(shape.document(maxDepth + 1)), Result::nestedTooDeep) << shape.name;
        // Deep enough to overflow the parser's stack: refused, quickly and without recursion.
        EXPECT_EQ(XmlDocumentCheck::check(shape.document(200000)), Result::nestedTooDeep) << shape.name;
    }
}

TEST(XmlDocumentCheck, readsTheSystemsOwnDocuments)
{
    PluginModel model;
    auto& page = *model.getPage(0);
    page.setTags("Style:\"Rock & Roll\",Mood:<dark>");
    for (auto* pattern : page.getPatternModels())
    {
        pattern->setActive(1, true);
        pattern->setLength(PatternModel::maxLength);
        pattern->setFromPatternString("0|1V(80)|-|#|2S(3)|0B");
    }
    const auto pageText = model.loadSave->getXmlForPageModel(&page, 0, true)->toString();
    EXPECT_EQ(XmlDocumentCheck::check(pageText), Result::readable);

    const auto state = model.loadSave->getXml().toString();
    EXPECT_EQ(XmlDocumentCheck::check(state), Result::readable);
    juce::String error;
    const auto parsed = LoadSave::parseXmlDocument(state, error);
    ASSERT_NE(parsed, nullptr) << error;
    EXPECT_EQ(depthOf(*parsed), 5) << "state, page, pattern, steps, step";

    // Control characters in values are written as decimal references.
    juce::XmlElement withControls("page");
    withControls.setAttribute("tags", juce::String::fromUTF8("a\x01\tb\x1f"));
    EXPECT_EQ(XmlDocumentCheck::check(withControls.toString()), Result::readable);
}

TEST(XmlDocumentCheck, refusesReferencesTheParserMisreads)
{
    const struct
    {
        const char* name;
        const char* text;
        Result expected;
    } cases[] = {
        // Text that ends inside a hexadecimal reference: the parser steps past the end.
        {"hex marker at the end of a value", "<a v=\"&#x", Result::badReference},
        {"hex digits at the end of a value", "<a v=\"&#x1F", Result::badReference},
        {"upper-case hex marker at the end of text", "<a>&#X", Result::badReference},
        {"hex digits at the end of text", "<a>&#x4", Result::badReference},
        {"decimal reference at the end", "<a>&#12", Result::badReference},
        {"number sign at the end", "<a v='&#", Result::badReference},
        {"ampersand at the end", "<a>&", Result::badReference},
        {"named entity without semicolon at the end", "<a>&amp", Result::badReference},
        // Complete but not what the system writes.
        {"unknown entity", "<a>&nbsp;</a>", Result::badReference},
        {"entity name that holds markup", "<a>&<b><b><b>;</a>", Result::badReference},
        {"no digits", "<a v=\"&#x;\"/>", Result::badReference},
        {"character zero", "<a v=\"&#0;\"/>", Result::badReference},
        {"beyond Unicode", "<a v=\"&#x110000;\"/>", Result::badReference},
        {"nine hex digits", "<a v=\"&#x000000041;\"/>", Result::badReference},
        {"thirteen decimal digits", "<a v=\"&#0000000000065;\"/>", Result::badReference},
        {"letters in a decimal reference", "<a v=\"&#1a;\"/>", Result::badReference},
        {"stray ampersand in text", "<a>rock & roll</a>", Result::badReference},
        // Accepted forms.
        {"largest character", "<a v=\"&#x10FFFF;\"/>", Result::readable},
        {"eight hex digits", "<a v=\"&#x00000041;\"/>", Result::readable},
        {"twelve decimal digits", "<a>&#000000000065;</a>", Result::readable},
        {"named entities in any letter case", "<a v=\"&AMP;&Lt;&gT;&quot;&APOS;\">&amp;</a>", Result::readable},
        // Where the parser reads no references, an ampersand is left to it.
        {"ampersand in a comment", "<a><!-- & --></a>", Result::readable},
        {"ampersand in CDATA", "<a><![CDATA[&#x]]></a>", Result::readable},
        {"ampersand after the root element", "<a/>&#x", Result::readable},
        // Markup that the system never writes.
        {"document type", "<!DOCTYPE a><a/>", Result::unsupportedMarkup},
        {"entity declaration", "<a><!ENTITY x \"y\"></a>", Result::unsupportedMarkup},
        {"processing instruction before text", "<a><?pi?>text</a>", Result::unsupportedMarkup},
        {"leading declaration", "<?xml version=\"1.0\"?><a/>", Result::readable},
        {"leading declaration after white space", " \r\n\t<?xml version=\"1.0\"?>\n<a/>", Result::readable},
        {"processing instruction after the declaration", "<?xml version=\"1.0\"?><a><?pi?>text</a>",
         Result::unsupportedMarkup},
        {"declaration that never ends", "<?xml version=\"1.0\"<a/>", Result::readable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlDocumentCheck::check(juce::String::fromUTF8(c.text)), c.expected) << c.name;

    // A NUL byte ends the text for the parser, so the reference before it is the last thing.
    const char cutByNul[] = "<a v=\"&#x\0\"/>";
    EXPECT_EQ(XmlDocumentCheck::check(juce::String::fromUTF8(cutByNul, (int) sizeof(cutByNul) - 1)),
              Result::badReference);
}

TEST(XmlDocumentCheck, countsElementsAttributesAndDistinctNames)
{
    const XmlDocumentCheck::Limits limits{4, 3};
    auto names = [](int count, const char* kind)
    {
        juce::String text("<a>");
        for (int i = count; i > 0; --i)
            text << (juce::String(kind) == "tags" ? "<n" + juce::String(i) + "/>"
                                                  : "<a n" + juce::String(i) + "=\"\"/>");
        return text + "</a>";
    };
    const struct
    {
        const char* name;
        juce::String text;
        Result unlimited;
        Result limited;
    } cases[] = {
        {"elements up to the limit", "<a><b/><b/><b x=\"1\" y=\"2\"/></a>", Result::readable, Result::readable},
        {"one element more", "<a><b/><b/><b/><b/></a>", Result::readable, Result::tooManyItems},
        {"text and CDATA count as elements", "<a>t<b/>u<![CDATA[c]]></a>", Result::readable, Result::tooManyItems},
        {"white space and comments do not", "<a> <!-- c --> <b/>\n<b/> </a>", Result::readable, Result::readable},
        {"one attribute more", "<a x=\"1\" y=\"2\"><b z=\"3\" w=\"4\"/></a>", Result::readable, Result::tooManyItems},
        {"names in use at the limit", names(XmlDocumentCheck::maxDistinctNames - 1, "tags"), Result::readable,
         Result::tooManyItems},
        {"one tag name more", names(XmlDocumentCheck::maxDistinctNames, "tags"), Result::tooManyItems,
         Result::tooManyItems},
        {"one attribute name more", names(XmlDocumentCheck::maxDistinctNames, "attributes"), Result::tooManyItems,
         Result::tooManyItems},
        // The parser copies a value once per reference: 2,000 references in 8 kB copy 16 MB, 20,000
        // in 80 kB 1.6 GB, and so do ten values of 6,000 in 24 kB.
        {"references in a value", "<a v=\"" + repeated("&lt;", 2000) + "\"/>", Result::readable, Result::readable},
        {"too many references in a value", "<a v=\"" + repeated("&lt;", 20000) + "\"/>", Result::tooManyItems,
         Result::tooManyItems},
        {"too many references in all values",
         "<a>" + repeated("<b v=\"" + repeated("&#x41;", 6000) + "\"/>", 10) + "</a>", Result::tooManyItems,
         Result::tooManyItems},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(XmlDocumentCheck::check(c.text), c.unlimited) << c.name;
        EXPECT_EQ(XmlDocumentCheck::check(c.text, limits), c.limited) << c.name;
    }
}

TEST(XmlDocumentCheck, theFullestStateTheSystemWritesFitsTheStateLimits)
{
    // One page as full as the models let it be (30 patterns of 512 note steps with options) in a
    // state: it holds exactly one page's share of the state's limits, less the sub-project element
    // and its attributes, which this build does not write.
    PluginModel model;
    auto& page = *model.getPage(0);
    juce::StringArray tokens;
    for (int i = 0; i < PatternModel::maxLength; ++i)
        tokens.add("1V(80){r(50)n(40,2)}");
    auto& full = *page.getPatternModels().getFirst();
    full.setActive(1, true);
    full.setFromPatternString(tokens.joinIntoString("|"));
    // The page as the writer gives it, each of its patterns written as that full one.
    auto pageXml = model.loadSave->getXmlForPageModel(&page, 0, true);
    pageXml->deleteAllChildElementsWithTagName("pattern");
    for (int position = 0; position < PageModel::patternsPerPage; ++position)
        pageXml->addChildElement(model.loadSave->getXmlForPatternModel(&full, position).release());
    auto state = model.loadSave->getXml();
    state.deleteAllChildElementsWithTagName("page");
    state.addChildElement(pageXml.release());
    const auto text = state.toString();

    constexpr auto pages = (size_t) LoadSave::numberOfStatePages;
    const XmlDocumentCheck::Limits exact{2 + (LoadSave::maxStateElements - 2) / pages - 1,
                                         4 + (LoadSave::maxStateAttributes - 6) / pages -
                                             XmlDocumentCheck::maxDistinctNames};
    EXPECT_EQ(XmlDocumentCheck::check(text, exact), Result::readable);
    EXPECT_EQ(XmlDocumentCheck::check(text, {exact.maxElements - 1, exact.maxAttributes}), Result::tooManyItems);
    EXPECT_EQ(XmlDocumentCheck::check(text, {exact.maxElements, exact.maxAttributes - 1}), Result::tooManyItems);
}
