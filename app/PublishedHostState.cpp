#include "app/PublishedHostState.h"

#include <juce_audio_processors/juce_audio_processors.h>

PublishedHostState::PublishedHostState(Part wholeElement) : whole(std::move(wholeElement))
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

    // The framework's single-line form writes every element without indentation or line breaks,
    // so a child's text is the same alone as inside its parent: the root's header and opening tag
    // come from the framework's own writing of the bare root, its closing tag follows the
    // children.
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
            const auto childFormat = juce::XmlElement::TextFormat().singleLine().withoutHeader();
            for (const auto& part : parts)
                part->writeTo(out, childFormat);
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
        element->addChildElement(new juce::XmlElement(*part));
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
        if (!parts[index++]->isEquivalentTo(child, false))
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
