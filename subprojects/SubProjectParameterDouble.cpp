/*
 * Builds a double parameter whose slider moves in sliderStep steps, and turns a page's value into
 * its checksum piece.
 */
#include "subprojects/SubProjectParameterDouble.h"

#include <locale>
#include <sstream>

SubProjectParameterDouble::SubProjectParameterDouble(SubProject* owner, const juce::String& key,
                                                     const juce::String& shownName, int controlWidth, int controlHeight,
                                                     int controlX, int controlY, double minimum, double maximum,
                                                     double defaultValueToUse, const juce::String& suffix)
    : SubProjectNumberParameter<double>(owner, key, shownName, controlWidth, controlHeight, controlX, controlY, minimum,
                                        maximum, defaultValueToUse, sliderStep, suffix)
{
    finishConstruction();
}

juce::String SubProjectParameterDouble::formatValue(double value)
{
    // Stored checksums depend on this exact text, so the user's locale must not change it.
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    // The default stream precision gives six significant digits, so 0.125 writes as 0.125 and
    // 1234567.0 as 1.23457e+06.
    stream << value;
    return juce::String(stream.str());
}

juce::String SubProjectParameterDouble::getString(int page) const
{
    // For example, key "gain" at 0.5 gives "gain: 0.5; ", trailing space included, and a page
    // outside 0 to 11 reads as 0.
    return name + ": " + formatValue(getValue(page)) + "; ";
}
