#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace testing_support
{
    /** Paints `component` (with its children) into a transparent image of its size. */
    inline juce::Image render(juce::Component& component)
    {
        juce::Image image(juce::Image::ARGB, std::max(1, component.getWidth()), std::max(1, component.getHeight()),
                          true);
        juce::Graphics g(image);
        component.paintEntireComponent(g, false);
        return image;
    }

    /** Counts the pixels inside `area` for which `matches` answers true. */
    inline int countPixels(const juce::Image& image, juce::Rectangle<int> area,
                           const std::function<bool(juce::Colour)>& matches)
    {
        int n = 0;
        area = area.getIntersection(image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += matches(image.getPixelAt(x, y)) ? 1 : 0;
        return n;
    }

    /** True when the two colours differ by at most `tolerance` in every channel. */
    inline bool near(juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
               std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
    }
}
