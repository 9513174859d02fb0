// The host state as the plug-in model publishes it: a part made of an element and children shared
// apart from it (a page's own attributes and its patterns) is written, copied and compared as the
// one element it stands for.

#include "app/PublishedHostState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Parses the text and records a non-fatal failure naming it when parsing gives nothing, then
    // hands the result, possibly null, to Element, so a typo in a case shows up here rather than
    // as a mismatch later.
    PublishedHostState::Element parsed(const juce::String& text)
    {
        auto element = juce::parseXML(text);
        EXPECT_NE(element, nullptr) << text;
        return PublishedHostState::Element(std::move(element));
    }

    /** A part as texts: its element, and the children it holds after the element's own. */
    struct PartText
    {
        const char* element;
        std::vector<const char*> children;
    };

    // Builds one Part per entry, keeping the order of the parts and of each part's children, and
    // publishes them under the root tag "Morvantic"; the expected wholes list their children in
    // this same order, and the byte comparison depends on it.
    PublishedHostState publishedOf(const std::vector<PartText>& parts)
    {
        std::vector<PublishedHostState::Part> built;
        for (const auto& part : parts)
        {
            std::vector<PublishedHostState::Element> children;
            for (const auto* child : part.children)
                children.push_back(parsed(child));
            built.emplace_back(parsed(part.element), std::move(children));
        }
        return PublishedHostState("Morvantic", std::move(built));
    }

    /** "general" whole and a page of its attributes and two patterns, in the shapes the model
        builds. */
    const std::vector<PartText> generalAndPage = {
        {"<general version=\"1.0\" currentPageNumber=\"0\"/>", {}},
        {"<page index=\"0\" presetName=\"Night &amp; &quot;Day&quot; &lt;1&gt;\" tags=\"\"/>",
         {"<pattern index=\"0\" active=\"1\"><patternsteps length=\"2\"><step n=\"1\"/><step n=\"2\"/></patternsteps>"
          "</pattern>",
          "<pattern index=\"1\"/>"}},
    };
    // The one element that generalAndPage stands for: the page's patterns become its children, the
    // self-closed general stays self-closed, and the escaped quote, ampersand and angle brackets
    // in presetName must leave the writer escaped the same way.
    const char* const generalAndPageWhole =
        "<Morvantic><general version=\"1.0\" currentPageNumber=\"0\"/>"
        "<page index=\"0\" presetName=\"Night &amp; &quot;Day&quot; &lt;1&gt;\" tags=\"\">"
        "<pattern index=\"0\" active=\"1\"><patternsteps length=\"2\"><step n=\"1\"/><step n=\"2\"/></patternsteps>"
        "</pattern><pattern index=\"1\"/></page></Morvantic>";
}

// Each case is checked three ways so that writing, copying and comparing cannot drift apart: the
// chunk byte for byte against copyXmlToBinary of the whole, isEquivalentTo against the whole, and
// createElement with the root's child count; the second case puts the page's own child before the
// shared ones.
TEST(PublishedHostState, APartOfAnElementAndSharedChildrenIsWrittenCopiedAndComparedAsTheOneElement)
{
    struct
    {
        const char* name;
        std::vector<PartText> parts;
        const char* whole;
    } const cases[] = {
        {"a page of its attributes and its patterns", generalAndPage, generalAndPageWhole},
        {"an element with children of its own before the shared ones",
         {{"<page index=\"1\"><own a=\"1\"/></page>", {"<pattern index=\"0\"/>", "<subProject seed=\"7\"/>"}}},
         "<Morvantic><page index=\"1\"><own a=\"1\"/><pattern index=\"0\"/><subProject "
         "seed=\"7\"/></page></Morvantic>"},
        {"an element without attributes",
         {{"<page/>", {"<pattern index=\"0\"/>"}}},
         "<Morvantic><page><pattern index=\"0\"/></page></Morvantic>"},
        {"a page without children", {{"<page index=\"2\"/>", {}}}, "<Morvantic><page index=\"2\"/></Morvantic>"},
        {"no parts", {}, "<Morvantic/>"},
    };
    for (const auto& c : cases)
    {
        const auto published = publishedOf(c.parts);
        const auto whole = juce::parseXML(c.whole);
        ASSERT_NE(whole, nullptr) << c.name;

        juce::MemoryBlock written, framework;
        published.writeChunk(written);
        juce::AudioProcessor::copyXmlToBinary(*whole, framework);
        // Both blocks are printed as text on failure, so the first differing attribute or escape
        // can be found.
        EXPECT_EQ(written, framework) << c.name << ": " << written.toString() << "\n" << framework.toString();

        EXPECT_TRUE(published.isEquivalentTo(*whole)) << c.name;
        // The false argument makes attribute order count, so the rebuilt tree must match the whole
        // exactly.
        EXPECT_TRUE(published.createElement()->isEquivalentTo(whole.get(), false)) << c.name;
        // The root holds one child per part, so a part whose shared children leak to the root
        // level would change this count.
        EXPECT_EQ(published.getNumChildElements(), whole->getNumChildElements()) << c.name;
    }
}

// The published state stays fixed while each case changes the expected text in one place: a value,
// attribute order or count, the tag, a nested step, the pattern count or an added text node; every
// case must compare unequal.
TEST(PublishedHostState, APartOfAnElementAndSharedChildrenDiffersFromAnElementThatDiffersAnywhere)
{
    const auto published = publishedOf(generalAndPage);
    const juce::String whole(generalAndPageWhole);
    struct
    {
        const char* name;
        juce::String other;
    } const cases[] = {
        {"another name", whole.replace("Night", "Late")},
        {"the attributes in another order",
         whole.replace("<page index=\"0\" presetName=\"Night &amp; &quot;Day&quot; &lt;1&gt;\"",
                       "<page presetName=\"Night &amp; &quot;Day&quot; &lt;1&gt;\" index=\"0\"")},
        {"an attribute more", whole.replace("<page index=\"0\"", "<page swing=\"0.5\" index=\"0\"")},
        {"an attribute less", whole.replace(" tags=\"\"", "")},
        {"another tag", whole.replace("<page ", "<pages ").replace("</page>", "</pages>")},
        {"another step", whole.replace("<step n=\"2\"/>", "<step n=\"3\"/>")},
        {"a pattern less", whole.replace("<pattern index=\"1\"/>", "")},
        {"a pattern more", whole.replace("</page>", "<pattern index=\"2\"/></page>")},
        {"a text inside the page", whole.replace("</page>", "text</page>")},
    };
    for (const auto& c : cases)
    {
        // Each edited string must still parse, so a broken edit fails here instead of passing as a
        // difference.
        const auto other = juce::parseXML(c.other);
        ASSERT_NE(other, nullptr) << c.name;
        EXPECT_FALSE(published.isEquivalentTo(*other)) << c.name;
    }
}
