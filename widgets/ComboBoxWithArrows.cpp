/*
 * Builds an OnScreenComboBox flanked by two arrow buttons drawn from the embedded SVG chevrons.
 * Each arrow calls goUpOrDown with -1 or +1, which steps the selection by item index rather than
 * by id and stops at either end.
 */
#include "widgets/ComboBoxWithArrows.h"

#include "app/GraphicTools.h"
#include "widgets/OnScreenComboBox.h"

const char* const ComboBoxWithArrows::leftArrowSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 512">)"
    R"(<path d="M196 124L68 256l128 132" fill="none" stroke="#ddd" stroke-width="56" )"
    R"(stroke-linecap="round" stroke-linejoin="round"/></svg>)";

const char* const ComboBoxWithArrows::rightArrowSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 512">)"
    R"(<path d="M60 124l128 132L60 388" fill="none" stroke="#ddd" stroke-width="56" )"
    R"(stroke-linecap="round" stroke-linejoin="round"/></svg>)";

ComboBoxWithArrows::ComboBoxWithArrows() : comboBox(std::make_unique<OnScreenComboBox>())
{
    comboBox->setVisible(true);
    addAndMakeVisible(*comboBox);

    const auto setUpArrow = [this](juce::DrawableButton& button, const char* svg, int delta)
    {
        if (auto icon = createDrawableFromSVG(svg))
            button.setImages(icon.get()); // the button keeps its own copy
        button.onClick = [this, delta] { goUpOrDown(delta); };
        addAndMakeVisible(button);
    };
    setUpArrow(arrowLeft, leftArrowSvg, -1);
    setUpArrow(arrowRight, rightArrowSvg, 1);
}

ComboBoxWithArrows::~ComboBoxWithArrows()
{
    // The items are cleared without a notification before the box is destroyed, so no change
    // callback fires during teardown.
    comboBox->clear(juce::dontSendNotification);
    comboBox.reset();
}

void ComboBoxWithArrows::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The box leaves 15 px on each side. The 13 px arrows sit in that margin, leaving a 2 px gap
    // to the box.
    comboBox->setBounds(boxInset, 0, w - 2 * boxInset, h);
    arrowRight.setBounds(w - arrowWidth, 0, arrowWidth, h);
    arrowLeft.setBounds(0, 0, arrowWidth, h);
}

void ComboBoxWithArrows::goUpOrDown(int delta)
{
    int index = comboBox->getSelectedItemIndex();
    if (index < 0)
    {
        // Text typed into an editable box counts when it names an item.
        const auto text = comboBox->getText().trimEnd();
        // The loop runs to the end, so when several items share the text, the last one wins.
        for (int i = 0; i < comboBox->getNumItems(); ++i)
            if (comboBox->getItemText(i) == text)
                index = i;
        if (index < 0)
            return;
    }

    const int target = index + delta;
    if (target < 0 || target >= comboBox->getNumItems())
        return;
    // Selects by the target item's id, since ids and indices differ. For example, with ids 10, 20,
    // 30 and index 0 selected, +1 selects id 20.
    comboBox->setSelectedId(comboBox->getItemId(target), juce::sendNotificationAsync);
}

std::unique_ptr<juce::Drawable> ComboBoxWithArrows::createDrawableFromSVG(const char* svgText)
{
    return GraphicTools::createDrawableFromSVG(svgText);
}
