/*
 * Implements the machinery shared by all sub-projects. Per-page seeds, checksums and XML
 * generation counters live in fixed arrays of numberOfPages; reads outside that range give 0 or
 * "", and writes outside it are dropped. Every seed or checksum write bumps the page's generation
 * counter. Parameter changes call startChangeCheck, whose one-shot timer compares the MD5 of the
 * shown page's counted parameters with the checksum stored at its last generation or load, then
 * broadcasts the result. setPageNumber moves the parameters to a page and generates it on first
 * visit, getXml and setFromXml write and read the subProject element, and assembleView with
 * mainComponentWasResized lay out the view.
 */
#include "subprojects/SubProject.h"

#include "app/PluginModel.h"
#include "core/Clock.h"
#include "core/PageModel.h"
#include "core/StringTools.h"
#include "core/Tools.h"
#include "subprojects/SubProjectParameter.h"
#include "subprojects/SubProjectParameterDouble.h"
#include "subprojects/SubProjectParameterInt.h"
#include "subprojects/SubProjectParameterString.h"
#include "subprojects/SubProjectTextParameter.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cmath>

SubProject::SubProject(PluginModel* model) : pluginModel(model)
{
    jassert(model != nullptr);
    // rndSeeds has no initializer, so filling it here is what gives every page a defined seed.
    rndSeeds.fill(defaultSeed);
}

SubProject::~SubProject()
{
    stopTimer();
    header.reset();
}

//==================================================================================================
// Pages, seeds and checksums

void SubProject::setPageNumber(int page, bool force)
{
    if (!force && page == pageNumber)
        return;

    pageNumber = page;
    // The seed is taken before the parameters hear changePageNumber, so anything they trigger
    // already sees the new page's seed.
    rndSeed = getSeedForPage(page);
    for (auto* parameter : parameters)
    {
        // Parameters already on this page get no message, so a forced call reaches only the
        // parameters that lag behind.
        if (parameter->pageNumber == pageNumber)
            continue;
        parameter->pageNumber = pageNumber;
        parameter->sendActionMessage(SubProjectParameter::changePageNumberMessage);
    }

    // The first visit of a page fills it; a page restored from a project or a preset is already
    // marked and keeps what it holds.
    if (auto* current = pluginModel->getCurrentPage(); current != nullptr && !current->subProjectGeneratedDataBefore)
    {
        generate();
        if (auto* afterwards = pluginModel->getCurrentPage())
            afterwards->subProjectGeneratedDataBefore = true;
    }
}

void SubProject::createNewRndSeed()
{
    // A fresh, randomly seeded Random is made on each call; storing the result through
    // setSeedForPage also bumps the page's XML generation.
    juce::Random random;
    random.setSeedRandomly();
    rndSeed = random.nextInt();
    setSeedForPage(pageNumber, rndSeed);
}

juce::String SubProject::getChecksumForParameters(int page)
{
    const int p = page == -1 ? pageNumber : page;
    juce::String text;
    // Pieces are joined without a separator, and a parameter at its default adds nothing unless it
    // is alwaysCounted; e.g. setting a value back to its default restores the earlier checksum.
    for (auto* parameter : parameters)
    {
        if (parameter->excludedFromChecksum)
            continue;
        // The default test uses the parameter's own page, which every caller keeps equal to `p`.
        if (parameter->alwaysCounted || !parameter->isDefaultValue(-1))
            text += parameter->getString(p);
    }
    return juce::MD5(text.toUTF8()).toHexString();
}

int SubProject::getSeedForPage(int page) const
{
    // isPositiveAndBelow rejects negative pages and numberOfPages or above; e.g. page 12 or -1
    // reads seed 0.
    return juce::isPositiveAndBelow(page, numberOfPages) ? rndSeeds[(size_t) page] : 0;
}

juce::String SubProject::getChecksumForPage(int page) const
{
    return juce::isPositiveAndBelow(page, numberOfPages) ? parametersChecksums[(size_t) page] : juce::String();
}

void SubProject::setSeedForPage(int page, int seed)
{
    if (!juce::isPositiveAndBelow(page, numberOfPages))
        return;
    rndSeeds[(size_t) page] = seed;
    pageXmlChanged(page);
}

void SubProject::setChecksumForPage(int page, const juce::String& checksum)
{
    if (!juce::isPositiveAndBelow(page, numberOfPages))
        return;
    parametersChecksums[(size_t) page] = checksum;
    pageXmlChanged(page);
}

unsigned SubProject::getPageXmlGeneration(int page) const
{
    return juce::isPositiveAndBelow(page, numberOfPages) ? pageXmlGenerations[(size_t) page] : 0;
}

void SubProject::pageXmlChanged(int page) noexcept
{
    if (juce::isPositiveAndBelow(page, numberOfPages))
        ++pageXmlGenerations[(size_t) page];
}

void SubProject::startChangeCheck(int delayMs)
{
    if (mainComponent == nullptr)
        return;
    // The due time is kept apart from the timer, and each call moves it later, so a burst of
    // changes produces a single check.
    changeCheckDueMs = Clock::nowMs() + delayMs;
    startTimer(juce::jmax(1, delayMs));
}

bool SubProject::hasPendingChange()
{
    // A shown page whose parameters differ from those it was generated or loaded with is
    // generated again by the view once the change check runs (its notification may still be on
    // its way, so the check's timer need not be running yet). Without a view no check runs.
    return mainComponent != nullptr && getChecksumForParameters(-1) != getChecksumForPage(pageNumber);
}

void SubProject::generatePendingChange()
{
    if (!hasPendingChange())
        return;
    // The timer is stopped first, so a waiting check does not later report the change that
    // generate has just settled.
    stopTimer();
    generate();
    sendActionMessage(noChangedParametersMessage);
}

void SubProject::timerCallback()
{
    // Due by the system clock (which tests drive by hand), not by the timer alone.
    const double remaining = changeCheckDueMs - Clock::nowMs();
    // When woken early, e.g. due at 1000 ms with the clock at 998.4 ms, the timer is rearmed for
    // ceil(1.6) = 2 ms instead of firing.
    if (remaining > 0.0)
    {
        startTimer(juce::jmax(1, (int) std::ceil(remaining)));
        return;
    }
    // The timer is stopped before sending, so each startChangeCheck burst yields one message.
    stopTimer();
    const bool changed = getChecksumForParameters(-1) != getChecksumForPage(pageNumber);
    sendActionMessage(changed ? changedParametersMessage : noChangedParametersMessage);
}

//==================================================================================================
// Generate button, layout and view

void SubProject::calculateGenerateButtonActiveState()
{
    callBeforeCalculateGenerateButtonActiveState();
    bool active = false;
    // Any one holding condition enables the button, and conditions after it are not evaluated;
    // with no conditions the button stays disabled.
    for (const auto& condition : randomizeConditions)
        active = active || holds(condition);
    if (generateButton != nullptr)
        generateButton->setEnabled(active);
}

bool SubProject::holds(const RandomizeCondition& condition)
{
    // A type other than "string", or a missing parameter, never holds.
    if (condition.type != "string" || condition.parameter == nullptr)
        return false;
    const auto value = condition.parameter->getValue(-1);
    // E.g. the value "abc" holds for contains "b", but fails for isNot "abc".
    if (condition.operation == "contains")
        return value.contains(condition.value);
    if (condition.operation == "isNot")
        return value != condition.value;
    return false;
}

void SubProject::addRandomizeCondition(SubProjectParameterString* parameter, const juce::String& operation,
                                       const juce::String& value)
{
    randomizeConditions.push_back({parameter, "string", operation, value});
}

void SubProject::mainComponentWasResized()
{
    if (mainComponent == nullptr)
        return;
    for (auto* parameter : parameters)
    {
        // A parameter without a control is skipped entirely, including its name label.
        if (parameter->control == nullptr)
            continue;
        parameter->control->setBounds(parameter->x, parameter->y, parameter->width, parameter->height);
        if (parameter->showsDisplayName())
            parameter->displayLabel.setBounds(parameter->labelX, parameter->labelY, parameter->labelWidth,
                                              parameter->labelHeight);
    }
    if (header != nullptr)
    {
        const int w = mainComponent->getWidth();
        const int h = mainComponent->getHeight();
        // The strip is headerHeight tall but never taller than the view; e.g. a view 400 high puts
        // it at y 350, while a view 30 high gets a 30-high strip at y 0.
        const int stripHeight = juce::jmin(h, headerHeight);
        header->setBounds(0, h - stripHeight, w, stripHeight);
    }
}

void SubProject::assembleView(juce::Component& view, juce::Component* generateButtonOfView)
{
    mainComponent = &view;
    generateButton = generateButtonOfView;
    if (showOctave || showHeader || showSwing)
    {
        header = std::make_unique<PageBorderComponent>(currentModelPage(), true, pluginModel);
        view.addAndMakeVisible(*header);
    }
    for (auto* parameter : parameters)
    {
        if (parameter->control == nullptr)
            continue;
        view.addAndMakeVisible(*parameter->control);
        // Hidden controls are still added to the view, so they can be shown later without being
        // added again.
        if (!parameter->controlVisible)
            parameter->control->setVisible(false);
        if (parameter->showsDisplayName())
            view.addAndMakeVisible(parameter->displayLabel);
    }
}

PageModel* SubProject::currentModelPage() const
{
    const int current = pluginModel->getCurrentPageNumber();
    return juce::isPositiveAndBelow(current, PluginModel::numberOfPages) ? pluginModel->getPage(current) : nullptr;
}

void SubProject::pointHeaderAtCurrentPage()
{
    if (header != nullptr)
        header->setNewPageModel(currentModelPage());
}

//==================================================================================================
// Page XML

std::unique_ptr<juce::XmlElement> SubProject::getXml(int page)
{
    const int p = page == -1 ? pageNumber : page;
    auto xml = std::make_unique<juce::XmlElement>("subProject");
    xml->setAttribute("versionCode", Tools::getSmallVersionString(xmlFormatVersion));
    xml->setAttribute("projectName", getProjectName());
    xml->setAttribute("index", p);
    xml->setAttribute("rndSeed", getSeedForPage(p));
    xml->setAttribute("parametersChecksum", getChecksumForPage(p));
    for (auto* parameter : parameters)
    {
        const auto type = parameter->getValueType();
        // Each parameter's name becomes an attribute, so a later parameter with the same name
        // overwrites the earlier one's value. Value types other than the four handled here are not
        // written.
        const juce::Identifier attribute(parameter->name);
        if (type == "double")
            xml->setAttribute(attribute, static_cast<SubProjectParameterDouble*>(parameter)->getValue(p));
        else if (type == "int")
            xml->setAttribute(attribute, static_cast<SubProjectParameterInt*>(parameter)->getValue(p));
        else if (type == "string" || type == "stateComponent")
            xml->setAttribute(attribute, static_cast<SubProjectTextParameter*>(parameter)->getValue(p));
    }
    return xml;
}

bool SubProject::canReadXml(const juce::XmlElement& xml, juce::String& errorText) const
{
    if (!xml.getTagName().equalsIgnoreCase("subProject"))
    {
        errorText = differentProductMessage;
        return false;
    }
    // An element without a projectName is accepted.
    if (xml.hasAttribute("projectName") && xml.getStringAttribute("projectName") != getProjectName())
    {
        errorText = differentProductMessage;
        return false;
    }
    const auto currentVersion = Tools::getSmallVersionString(xmlFormatVersion);
    const auto version = xml.getStringAttribute("versionCode", currentVersion);
    // A missing versionCode reads as the current version; only a strictly newer version is
    // refused, and older ones load.
    if (version != currentVersion && Tools::isVersionString1BiggerThanVersionString2(version, currentVersion))
    {
        errorText = newerVersionMessage;
        return false;
    }
    return true;
}

bool SubProject::setFromXml(const juce::XmlElement& xml, int pageIndex, juce::String& errorText)
{
    // This overload reads the refusal reason from errorMessage, which the other overload sets.
    const bool taken = setFromXml(xml, pageIndex);
    if (!taken)
        errorText = errorMessage;
    return taken;
}

bool SubProject::setFromXml(const juce::XmlElement& xml, int page)
{
    juce::String reason;
    if (!canReadXml(xml, reason))
    {
        errorMessage = reason;
        return false;
    }

    const int p = page == -1 ? pageNumber : page;
    // Scratch pages (concept files, previews) hold no sub-project state: nothing is stored and no
    // parameter re-announces itself in the middle of a generation.
    if (!juce::isPositiveAndBelow(p, numberOfPages))
        return true;

    setSeedForPage(p, xml.getIntAttribute("rndSeed", defaultSeed));
    // rndSeed is refreshed from the shown page rather than from p, so loading some other page
    // leaves the shown page's seed in use.
    rndSeed = getSeedForPage(pageNumber);
    // The checksum is stored as read, so a loaded page counts as up to date only when its loaded
    // values reproduce it.
    setChecksumForPage(p, xml.getStringAttribute("parametersChecksum"));

    for (auto* parameter : parameters)
    {
        const auto type = parameter->getValueType();
        const juce::Identifier attribute(parameter->name);
        // "nan" or "inf" would be stored as read, and a value that never equals itself keeps its
        // control announcing it forever: a number that is not finite reads as the default.
        const double stored = StringTools::readDouble(xml.getStringAttribute(attribute));
        const bool finite = std::isfinite(stored);
        if (type == "double")
        {
            auto* number = static_cast<SubProjectParameterDouble*>(parameter);
            // A double without its attribute takes its default, as does a number that is not
            // finite.
            number->setValue(finite && xml.hasAttribute(attribute) ? stored : number->defaultValue, p, false);
        }
        else if (type == "int")
        {
            auto* number = static_cast<SubProjectParameterInt*>(parameter);
            number->setValue(finite ? xml.getIntAttribute(attribute, number->defaultValue) : number->defaultValue, p,
                             false);
        }
        else if (type == "string" || type == "stateComponent")
        {
            auto* text = static_cast<SubProjectTextParameter*>(parameter);
            // A missing attribute gives the text parameter its default.
            text->setValue(xml.getStringAttribute(attribute, text->defaultValue), p, false);
        }
    }

    // The announcements go out only after every value is set, so no listener sees a page that is
    // half loaded.
    for (auto* parameter : parameters)
        parameter->sendActionMessage(SubProjectParameter::valueChangeWithoutNewRndGenerateMessage);

    // The hook runs before the generate button's state is recomputed, so the hook's changes are
    // reflected in that state.
    callAfterLoadButBeforeGenerate();
    calculateGenerateButtonActiveState();
    return true;
}
