#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** What the page XML needs of the plug-in model's sub-project (variant "1" builds): its state of
    one page as the element "subProject", the last child of a "page" element.

    Seam: the sub-project (`SubProject`, subprojects/) implements it; the plug-in model hands it to
    `LoadSave::subProjectXml` in variant "1". In every other build no implementation is set.
*/
class SubProjectPageXml
{
public:
    virtual ~SubProjectPageXml() = default;

    /** A new element "subProject" holding the sub-project's state of page `pageIndex`. */
    virtual std::unique_ptr<juce::XmlElement> getXml(int pageIndex) = 0;

    /** Checks, without changing anything, whether `setFromXml` would accept `xml` (its tag,
        product and version). On refusal returns false and puts the reason into `errorText`. */
    virtual bool canReadXml(const juce::XmlElement& xml, juce::String& errorText) const = 0;

    /** Reads a "subProject" element into page `pageIndex`; false with the reason in
        `errorText` when it is refused. */
    virtual bool setFromXml(const juce::XmlElement& xml, int pageIndex, juce::String& errorText) = 0;

    /** When a parameter changed and the shown page has not been generated for it yet, generates
        it now, as the sub-project's view is about to, so that a state written next holds the page
        the instance shows. Nothing otherwise (and nothing in a format without a sub-project's
        changes to generate). Message thread. */
    virtual void generatePendingChange() {}

    /** True while a parameter changed and the shown page waits for the change check to generate
        it (what `generatePendingChange` would generate now). Message thread. */
    virtual bool hasPendingChange() { return false; }
};
