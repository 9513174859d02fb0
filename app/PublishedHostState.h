#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** The state a plug-in instance hands its host, as the instance publishes it for saves on any
    thread: one element, either held whole (a state a host restored, a state frozen while an editor
    is open) or made of a root tag and its parts, each made of immutable elements that later
    publications share as long as what they were built from stays unchanged. So a publication
    after an edit builds only the elements the edit changed.

    Immutable once made; any thread may read it and write it out.
*/
class PublishedHostState
{
public:
    using Element = std::shared_ptr<const juce::XmlElement>;

    /** One child of the root: `element` (its tag, its attributes and the children of its own),
        holding `children` after those, in this order. The children are shared apart from the
        element: a page's patterns stay shared while only the page's own attributes change. */
    struct Part
    {
        Part() = default;
        Part(Element wholeElement) : element(std::move(wholeElement)) {}
        Part(Element ownElement, std::vector<Element> laterChildren)
            : element(std::move(ownElement)), children(std::move(laterChildren))
        {
        }

        Element element;
        std::vector<Element> children;
    };

    /** A state held whole. */
    explicit PublishedHostState(Element wholeElement);

    /** The element `tagName` (without attributes) holding `children` in this order. */
    PublishedHostState(const juce::String& tagName, std::vector<Part> children);

    /** Writes the chunk a host stores: the framework's binary form of the element, byte for byte
        what juce::AudioProcessor::copyXmlToBinary writes for it (the parts are written one after
        the other, never copied into one element). Replaces what `destination` held. */
    void writeChunk(juce::MemoryBlock& destination) const;

    /** A new element equal to the whole state. */
    std::unique_ptr<juce::XmlElement> createElement() const;

    /** True when `other` is equivalent to the whole state as juce::XmlElement::isEquivalentTo
        sees it with the attributes in their order: same tag, attributes and children. */
    bool isEquivalentTo(const juce::XmlElement& other) const;

    /** The root tag. */
    juce::String getTagName() const;

    /** The number of the root's children. */
    int getNumChildElements() const;

private:
    Element whole;
    juce::String tag;
    std::vector<Part> parts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PublishedHostState)
};
