/*
 * Keeps one text value per page for a parameter, with every page starting at the default. Each
 * read and write goes through resolvePage, so -1 means the shown page, and isStoredPage guards the
 * array index. Each stored change tells the sub-project that the page's XML changed, and only a
 * change on the shown page can send a message to listeners.
 */
#include "subprojects/SubProjectTextParameter.h"

#include "subprojects/SubProject.h"

SubProjectTextParameter::SubProjectTextParameter(SubProject* owner, const juce::String& key,
                                                 const juce::String& shownName, int controlWidth, int controlHeight,
                                                 int controlX, int controlY, const juce::String& defaultValueToUse)
    : SubProjectParameter(owner, key, shownName, controlWidth, controlHeight, controlX, controlY),
      defaultValue(defaultValueToUse)
{
    values.fill(defaultValue);
}

juce::String SubProjectTextParameter::getValue(int page) const
{
    const int p = resolvePage(page);
    return isStoredPage(p) ? values[(size_t) p] : juce::String();
}

void SubProjectTextParameter::setValue(const juce::String& newValue, int page, bool notify)
{
    const int p = resolvePage(page);
    // Equal text returns early, so a no-op set neither marks the page XML changed nor sends a
    // message.
    if (!isStoredPage(p) || values[(size_t) p] == newValue)
        return;
    values[(size_t) p] = newValue;
    subProject->pageXmlChanged(p);
    if (notify && p == pageNumber)
        sendActionMessage(valueChangeMessage);
}

void SubProjectTextParameter::init(int page)
{
    const int p = resolvePage(page);
    if (isStoredPage(p))
    {
        values[(size_t) p] = defaultValue;
        subProject->pageXmlChanged(p);
    }
    // This message goes out even when the page is outside the stored range and nothing was reset.
    sendActionMessage(valueChangeWithoutNewRndGenerateMessage);
}

juce::String SubProjectTextParameter::getString(int page) const
{
    return name + ": " + getValue(page) + "; ";
}

bool SubProjectTextParameter::isDefaultValue(int page) const
{
    return getValue(page) == defaultValue;
}
