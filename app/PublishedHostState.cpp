#include "app/PublishedHostState.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    /** The framework's single-line form writes every element without indentation or line
        breaks, so an element's text is the same alone as inside its parent. */
    juce::XmlElement::TextFormat childFormat()
    {
        return juce::XmlElement::TextFormat().singleLine().withoutHeader();
    }

    /** `element` as the framework writes it, without its closing: "<Tag a="1"/>" becomes
        "<Tag a="1">", "<Tag a="1"><b/></Tag>" becomes "<Tag a="1"><b/>". */
    juce::String openedElement(const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
    {
        juce::MemoryOutputStream text;
        element.writeTo(text, format);
        const auto written = text.toString();
        if (element.getNumChildElements() == 0)
            return written.dropLastCharacters(2) + ">";
        return written.dropLastCharacters(element.getTagName().length() + 3);
    }

    /** Writes `part` as one element. */
    void writePart(juce::OutputStream& out, const PublishedHostState::Part& part)
    {
        const auto format = childFormat();
        if (part.children.empty())
        {
            part.element->writeTo(out, format);
            return;
        }
        out << openedElement(*part.element, format);
        for (const auto& child : part.children)
            child->writeTo(out, format);
        out << "</" << part.element->getTagName() << ">";
    }

    /** A new element equal to `part`. */
    juce::XmlElement* createPartElement(const PublishedHostState::Part& part)
    {
        auto* element = new juce::XmlElement(*part.element);
        for (const auto& child : part.children)
            element->addChildElement(new juce::XmlElement(*child));
        return element;
    }

    /** Same tag and attributes, in their order, as juce::XmlElement::isEquivalentTo compares them. */
    bool sameTagAndAttributes(const juce::XmlElement& a, const juce::XmlElement& b)
    {
        if (a.getTagName() != b.getTagName() || a.getNumAttributes() != b.getNumAttributes())
            return false;
        for (int i = 0; i < a.getNumAttributes(); ++i)
            if (a.getAttributeName(i) != b.getAttributeName(i) || a.getAttributeValue(i) != b.getAttributeValue(i))
                return false;
        return true;
    }

    /** True when `other` is equivalent to `part` with the attributes in their order. */
    bool isPartEquivalentTo(const PublishedHostState::Part& part, const juce::XmlElement& other)
    {
        if (part.children.empty())
            return part.element->isEquivalentTo(&other, false);
        const auto& element = *part.element;
        const int ownChildren = element.getNumChildElements();
        if (!sameTagAndAttributes(element, other) ||
            other.getNumChildElements() != ownChildren + (int) part.children.size())
            return false;
        int index = 0;
        for (const auto* child : other.getChildIterator())
        {
            const auto* expected = index < ownChildren ? element.getChildElement(index)
                                                       : part.children[(size_t) (index - ownChildren)].get();
            if (!expected->isEquivalentTo(child, false))
                return false;
            ++index;
        }
        return true;
    }
}

PublishedHostState::PublishedHostState(Element wholeElement) : whole(std::move(wholeElement))
{
    jassert(whole != nullptr);
}

PublishedHostState::PublishedHostState(const juce::String& tagName, std::vector<Part> children)
    : tag(tagName), parts(std::move(children))
{
}

void PublishedHostState::writeChunk(juce::MemoryBlock& destination) const
{
    if (whole != nullptr)
    {
        juce::AudioProcessor::copyXmlToBinary(*whole, destination);
        return;
    }

    // The root's header and opening tag come from the framework's own writing of the bare root,
    // its closing tag follows the parts.
    juce::MemoryOutputStream bareRoot;
    juce::XmlElement(tag).writeTo(bareRoot, juce::XmlElement::TextFormat().singleLine());
    const auto opening = bareRoot.toString();

    // The framework's binary XML: a magic number, the text length, the text and a zero byte.
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;
    {
        juce::MemoryOutputStream out(destination, false);
        out.writeInt((int) binaryXmlMagic);
        out.writeInt(0);
        if (parts.empty())
        {
            out << opening;
        }
        else
        {
            // "<Tag/>" becomes "<Tag>".
            out << opening.dropLastCharacters(2) << ">";
            for (const auto& part : parts)
                writePart(out, part);
            out << "</" << tag << ">";
        }
        out.writeByte(0);
    }
    static_cast<juce::uint32*>(destination.getData())[1] =
        juce::ByteOrder::swapIfBigEndian((juce::uint32) destination.getSize() - 9);
}

std::unique_ptr<juce::XmlElement> PublishedHostState::createElement() const
{
    if (whole != nullptr)
        return std::make_unique<juce::XmlElement>(*whole);
    auto element = std::make_unique<juce::XmlElement>(tag);
    for (const auto& part : parts)
        element->addChildElement(createPartElement(part));
    return element;
}

bool PublishedHostState::isEquivalentTo(const juce::XmlElement& other) const
{
    if (whole != nullptr)
        return whole->isEquivalentTo(&other, false);
    if (other.getTagName() != tag || other.getNumAttributes() != 0 || other.getNumChildElements() != (int) parts.size())
        return false;
    size_t index = 0;
    for (const auto* child : other.getChildIterator())
        if (!isPartEquivalentTo(parts[index++], *child))
            return false;
    return true;
}

juce::String PublishedHostState::getTagName() const
{
    return whole != nullptr ? whole->getTagName() : tag;
}

int PublishedHostState::getNumChildElements() const
{
    return whole != nullptr ? whole->getNumChildElements() : (int) parts.size();
}
