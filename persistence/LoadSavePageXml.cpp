#include "persistence/LoadSave.h"

#include "core/BuildFlavour.h"
#include "core/ModelContext.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StepData.h"
#include "core/StringTools.h"
#include "core/Tools.h"
#include "persistence/LoadSaveHost.h"
#include "persistence/RegularFile.h"
#include "persistence/XmlDocumentCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

static_assert(LoadSave::statePatternsPerPage == (size_t) PageModel::patternsPerPage);
static_assert(LoadSave::stateStepsPerPattern == (size_t) PatternModel::maxLength);
static_assert(LoadSave::maxStepBytes == 149 + StepData::maxExtraDataBytes);

namespace
{
    /** What files store as a step's "stepType". */
    constexpr int stepTypeEmpty = 0;
    constexpr int stepTypeStop = 1;
    constexpr int stepTypeNote = 2;

    /** True when the last character of `text` that is not white space is ">". Looked for from
        the end, without the copy that trimming would make of a large document. */
    bool lastVisibleCharacterIsClosingBracket(const juce::String& text)
    {
        const auto start = text.getCharPointer();
        auto end = start.findTerminatingNull();
        while (end.getAddress() > start.getAddress())
        {
            --end;
            if (!end.isWhitespace())
                return *end == '>';
        }
        return false;
    }

    /** Element tags are compared without regard to case. */
    bool hasTag(const juce::XmlElement& xml, const char* tag)
    {
        return xml.getTagName().equalsIgnoreCase(tag);
    }

    bool readInt(const juce::XmlElement& xml, const char* name, int& result)
    {
        return LoadSave::readIntAttribute(xml, name, result);
    }

    bool readDouble(const juce::XmlElement& xml, const char* name, double& result)
    {
        if (!xml.hasAttribute(name))
            return false;
        result = StringTools::readDouble(xml.getStringAttribute(name));
        return true;
    }

    /** The stored "versionCode" ("1.0" when absent) is newer than `current`. */
    bool isNewerThan(const juce::XmlElement& xml, const juce::String& current)
    {
        const auto stored = xml.getStringAttribute("versionCode", "1.0");
        return stored != current && Tools::isVersionString1BiggerThanVersionString2(stored, current);
    }

    /** Files store flags as integers; anything but 0 counts as set. */
    int asFlag(int value)
    {
        return value != 0 ? 1 : 0;
    }

    /** Builds of the generator flavour read pages of any version. */
    bool pageVersionIsChecked()
    {
        return BuildFlavour::productVariant() != "2";
    }

    /** The names of a step element and its attributes, looked up in the framework's pool of names
        once instead of at every step. */
    struct StepNames
    {
        juce::Identifier step{"step"}, index{"index"}, stepType{"stepType"}, extraData{"extraData"},
            noteValue{"noteValue"}, octaveShift{"octaveShift"}, strum{"strum"}, velocity{"velocity"};
    };

    const StepNames& stepNames()
    {
        static const StepNames names;
        return names;
    }

    /** The attribute texts of the steps of one pattern. Its steps repeat a few options and
        velocities, and every number a step writes lies within the bounds of a note value, so each
        step element shares one text per value instead of holding a copy of its own: the twelve
        pages of a state hold up to 184,320 steps, whose own texts would otherwise be most of the
        written state's memory and allocations. */
    class StepTexts
    {
    public:
        /** Sets `name` of `xml` to `value` as juce::XmlElement::setAttribute writes an int. */
        static void setInteger(juce::XmlElement& xml, const juce::Identifier& name, int value)
        {
            // Positions (below PatternModel::maxLength), kinds, note values, octave shifts, strums.
            constexpr int shared = StepData::maxNoteValue;
            static_assert(PatternModel::maxLength <= shared);
            static const auto texts = []
            {
                std::vector<juce::String> made;
                made.reserve(2 * shared + 1);
                for (int number = -shared; number <= shared; ++number)
                    made.emplace_back(number);
                return made;
            }();
            if (value >= -shared && value <= shared)
                xml.setAttribute(name, texts[(size_t) (value + shared)]);
            else
                xml.setAttribute(name, value);
        }

        /** Sets `name` of `xml` to `value` as juce::XmlElement::setAttribute writes a double. */
        void setVelocity(juce::XmlElement& xml, const juce::Identifier& name, double value)
        {
            // Known by their bits: values that compare equal may be written apart (0.0, -0.0).
            std::uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof(bits));
            const auto known = velocityTexts.find(bits);
            if (known != velocityTexts.end())
            {
                xml.setAttribute(name, known->second);
                return;
            }
            xml.setAttribute(name, value);
            velocityTexts.emplace(bits, xml.getStringAttribute(name));
        }

        /** The step's options as StepData::getExtraDataString writes them. */
        const juce::String& options(const StepData& step)
        {
            // The text is a function of the step's list of options: a step that holds the list of
            // a step met a moment before takes its text without writing it again.
            for (const auto& [source, text] : recentOptions)
                if (source->extraData.size() == step.extraData.size() &&
                    std::equal(step.extraData.begin(), step.extraData.end(), source->extraData.begin(),
                               [](const StepData::ExtraDataEntry& a, const StepData::ExtraDataEntry& b)
                               { return a.key == b.key && a.values == b.values; }))
                    return *text;
            const auto& text = *optionTexts.insert(step.getExtraDataString()).first;
            if (recentOptions.size() < maxRecentOptions)
                recentOptions.emplace_back(&step, &text);
            else
                recentOptions[nextRecentOptions++ % maxRecentOptions] = {&step, &text};
            return text;
        }

    private:
        /** Option lists remembered with their texts: as many as the hash slots of a step. */
        static constexpr size_t maxRecentOptions = StepData::extraDataSlots;

        std::unordered_map<std::uint64_t, juce::String> velocityTexts;
        std::unordered_set<juce::String> optionTexts;
        std::vector<std::pair<const StepData*, const juce::String*>> recentOptions;
        size_t nextRecentOptions = 0;
    };

    /** A new "step" element of `step` at `index`. */
    juce::XmlElement* stepElement(const StepData& step, int index, StepTexts& texts)
    {
        const auto& names = stepNames();
        auto* xml = new juce::XmlElement(names.step);
        StepTexts::setInteger(*xml, names.index, index);
        StepTexts::setInteger(*xml, names.stepType, step.stepType);
        if (step.hasExtraData())
            if (const auto& extraData = texts.options(step); extraData.isNotEmpty())
                xml->setAttribute(names.extraData, extraData);
        if (step.isNote)
        {
            StepTexts::setInteger(*xml, names.noteValue, step.noteValue);
            StepTexts::setInteger(*xml, names.octaveShift, step.octaveShift);
            StepTexts::setInteger(*xml, names.strum, step.strum);
            texts.setVelocity(*xml, names.velocity, step.velocity);
        }
        return xml;
    }

    /** True when every step of a "pattern" element holds options that a step may hold: a step
        refuses longer ones, and a page or pattern that held them could be written larger than
        its reader takes. */
    bool stepOptionsFit(const juce::XmlElement& pattern)
    {
        for (auto* steps : pattern.getChildIterator())
            if (hasTag(*steps, "patternsteps"))
                for (auto* step : steps->getChildIterator())
                    if (hasTag(*step, "step") && !StepData::extraDataTextFits(step->getStringAttribute("extraData")))
                        return false;
        return true;
    }

    /** The attributes of a "step" element that its reader reads, each the first of its name (as
        juce::XmlElement::getStringAttribute finds it), found in one walk over the element's
        attributes instead of one search per name: a state holds up to 184,320 steps. */
    struct StepAttributes
    {
        const juce::String* index = nullptr;
        const juce::String* stepType = nullptr;
        const juce::String* extraData = nullptr;
        const juce::String* noteValue = nullptr;
        const juce::String* octaveShift = nullptr;
        const juce::String* strum = nullptr;
        const juce::String* velocity = nullptr;

        explicit StepAttributes(const juce::XmlElement& xml)
        {
            const auto all = fields();
            const int count = xml.getNumAttributes();
            for (int i = 0; i < count; ++i)
            {
                // Attribute names are juce::Identifiers, each text kept once in the framework's
                // pool: names are equal when their texts are one (as Identifier compares them).
                const auto name = xml.getAttributeName(i).getCharPointer();
                for (const auto& [fieldName, field] : all)
                {
                    if (*field == nullptr && name == fieldName->getCharPointer())
                    {
                        *field = &xml.getAttributeValue(i);
                        break;
                    }
                }
            }
        }

        /** Each attribute the reader reads: its name and the field that points at its value. */
        std::array<std::pair<const juce::Identifier*, const juce::String**>, 7> fields()
        {
            const auto& names = stepNames();
            return {{{&names.index, &index},
                     {&names.stepType, &stepType},
                     {&names.extraData, &extraData},
                     {&names.noteValue, &noteValue},
                     {&names.octaveShift, &octaveShift},
                     {&names.strum, &strum},
                     {&names.velocity, &velocity}}};
        }
    };

    /** Gives the "step" elements below `element` one text per repeated value, in place of the
        copy the parser made for each: a state's steps repeat a few values, so the state the host
        handed over holds a fraction of the memory until it is taken, and the restore builds the
        models and the state published from them largely in the memory the copies leave. Of an
        attribute named more than once, the first (the one the step reader takes) is shared. */
    void shareRepeatedStepTexts(juce::XmlElement& element, std::unordered_set<juce::String>& texts)
    {
        const auto& names = stepNames();
        for (auto* child : element.getChildIterator())
        {
            // Tag names are kept once in the framework's pool, as attribute names are.
            if (child->getTagName().getCharPointer() != names.step.getCharPointer())
            {
                shareRepeatedStepTexts(*child, texts); // as deep as the document check lets through
                continue;
            }
            StepAttributes attributes(*child);
            for (const auto& [name, field] : attributes.fields())
            {
                const auto* value = *field;
                if (value == nullptr)
                    continue;
                const auto& shared = *texts.insert(*value).first;
                if (shared.getCharPointer() != value->getCharPointer())
                    child->setAttribute(*name, shared);
            }
        }
    }

    void readStep(StepData& step, const StepAttributes& xml)
    {
        if (xml.stepType != nullptr)
        {
            switch (StringTools::readLeadingInteger(*xml.stepType))
            {
                case stepTypeNote: step.setNote(); break;
                case stepTypeStop: step.setStop(); break;
                case stepTypeEmpty: step.setEmpty(); break;
                default: break; // an unknown kind keeps the one the reset gave
            }
        }
        if (xml.extraData != nullptr)
            step.setExtraDataValuesFromString(*xml.extraData);

        if (!step.isNote)
            return;
        if (xml.noteValue != nullptr)
            step.setNoteValue(StringTools::readLeadingInteger(*xml.noteValue));
        if (xml.octaveShift != nullptr)
            step.setOctaveShift(StringTools::readLeadingInteger(*xml.octaveShift));
        step.setStrum(xml.strum != nullptr ? StringTools::readLeadingInteger(*xml.strum) : 0);
        if (xml.velocity != nullptr)
            step.setVelocityD(StringTools::readDouble(*xml.velocity));
    }
}

//==================================================================================================
// Attribute values

bool LoadSave::readIntAttribute(const juce::XmlElement& xml, const char* name, int& result)
{
    if (!xml.hasAttribute(name))
        return false;
    result = StringTools::readLeadingInteger(xml.getStringAttribute(name));
    return true;
}

//==================================================================================================
// Writing

std::unique_ptr<juce::XmlElement> LoadSave::getXmlForPageModel(PageModel* page, int index, bool withPresetName) const
{
    auto xml = getXmlForPageAttributes(page, index, withPresetName);
    // From the last child to the first, each put in front: adding at the end would walk the list
    // of the children before it.
    auto children = getXmlForPageChildren(page, index);
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        xml->prependChildElement(child->release());
    return xml;
}

std::unique_ptr<juce::XmlElement> LoadSave::getXmlForPageAttributes(PageModel* page, int index,
                                                                    bool withPresetName) const
{
    jassert(page != nullptr);
    auto xml = std::make_unique<juce::XmlElement>("page");
    xml->setAttribute("versionCode", subProjectXml != nullptr ? subProjectPageVersionCode : pageVersionCode);
    xml->setAttribute("index", index);
    xml->setAttribute("patternTriggerType", page->patternTriggerType);
    xml->setAttribute("arpType", page->arpType);
    xml->setAttribute("swing", page->swing);
    xml->setAttribute("swingType", page->swingType);
    xml->setAttribute("inputTransform", page->inputTransformer.getDataString());
    xml->setAttribute("presetName", withPresetName ? page->presetName : juce::String());
    xml->setAttribute("subProjectGeneratedDataBefore", page->subProjectGeneratedDataBefore ? 1 : 0);
    xml->setAttribute("tags", page->tags);
    xml->setAttribute("octaveShift", page->octaveShift);
    xml->setAttribute("deterministicFactor", page->deterministicFactor);
    xml->setAttribute("scaleRootNote", page->scaleModel.getRootNote());
    xml->setAttribute("scaleNumber", page->scaleModel.getScaleNumber());
    xml->setAttribute("scaleNoteJumpArray", page->scaleModel.getScaleNoteJumpArrayAsString());
    return xml;
}

std::vector<std::unique_ptr<juce::XmlElement>> LoadSave::getXmlForPageChildren(PageModel* page, int index) const
{
    jassert(page != nullptr);
    std::vector<std::unique_ptr<juce::XmlElement>> children;
    for (int position = 0; position < page->patternIDs.size(); ++position)
        if (auto* pattern = host.getModelContext().getPatternModelForId(page->patternIDs[position]))
            children.push_back(getXmlForPatternModel(pattern, position));

    if (subProjectXml != nullptr)
        if (auto subProject = subProjectXml->getXml(index))
            children.push_back(std::move(subProject));

    return children;
}

std::unique_ptr<juce::XmlElement> LoadSave::getXmlForPatternModel(PatternModel* pattern, int index) const
{
    jassert(pattern != nullptr);
    auto xml = std::make_unique<juce::XmlElement>("pattern");
    xml->setAttribute("versionCode", patternVersionCode);
    xml->setAttribute("index", index);
    if (pattern->active != 1 && pattern->hasBeenTouched != 1)
        return xml;

    xml->setAttribute("version", version);
    xml->setAttribute("active", pattern->active);
    xml->setAttribute("hasBeenTouched", pattern->hasBeenTouched);
    xml->setAttribute("length", pattern->length);
    xml->setAttribute("weight", pattern->weight);
    xml->setAttribute("startHere", pattern->startHere);
    xml->setAttribute("inputSource", pattern->inputSource);
    xml->setAttribute("repeat", pattern->repeat);
    xml->setAttribute("inputTransform", pattern->inputTransformer.getDataString());
    xml->setAttribute("octShift", pattern->octShift);
    xml->setAttribute("gate", pattern->gate);
    xml->setAttribute("mode", pattern->mode);
    xml->setAttribute("noteLength", pattern->noteLength);
    xml->setAttribute("channel", pattern->channel);

    auto* steps = xml->createNewChildElement("patternsteps");
    steps->setAttribute("length", pattern->length);
    steps->setAttribute("version", version);
    // From the last step to the first, each put in front: adding at the end would walk the list
    // of the steps before it.
    StepTexts texts;
    for (int position = pattern->length - 1; position >= 0; --position)
        if (auto* step = pattern->getStepDataForStep(position, false))
            steps->prependChildElement(stepElement(*step, position, texts));

    return xml;
}

//==================================================================================================
// Reading

bool LoadSave::setPageModelFromXml(PageModel* page, const juce::XmlElement& xml, bool withPageSettings,
                                   bool withChannels)
{
    // Every refusal comes before the page is reset, so a refused load never costs the user's page.
    if (juce::String reason; !canReadPage(xml, reason))
    {
        setLastError(reason);
        return false;
    }
    return page != nullptr && readPage(*page, xml, withPageSettings, withChannels);
}

bool LoadSave::readPage(PageModel& pageToRead, const juce::XmlElement& xml, bool withPageSettings, bool withChannels)
{
    auto* page = &pageToRead;
    page->init(withPageSettings, withChannels);

    int value = 0;
    if (readInt(xml, "patternTriggerType", value))
        page->setPatternTriggerType(value);
    if (xml.hasAttribute("tags"))
        page->setTags(xml.getStringAttribute("tags"));
    if (xml.hasAttribute("inputTransform"))
        page->inputTransformer.setValuesFromString(xml.getStringAttribute("inputTransform"));
    if (readInt(xml, "arpType", value))
        page->setArpType(value);

    if (withPageSettings)
    {
        double swing = 0.0;
        if (readDouble(xml, "swing", swing))
            page->setSwing(swing);
        if (readInt(xml, "swingType", value))
            page->setSwingType(value);
        if (xml.hasAttribute("presetName"))
            page->setPresetName(xml.getStringAttribute("presetName"));
        if (readInt(xml, "octaveShift", value))
            page->setOctaveShift(value);
        if (readInt(xml, "deterministicFactor", value))
            page->setDeterministicFactor(value);
        if (readInt(xml, "subProjectGeneratedDataBefore", value))
            page->subProjectGeneratedDataBefore = value != 0;
        if (readInt(xml, "scaleRootNote", value))
            page->scaleModel.setRootNote(value);
        if (readInt(xml, "scaleNumber", value))
            page->scaleModel.setScaleNumber(value);
        if (xml.hasAttribute("scaleNoteJumpArray"))
            page->scaleModel.setScaleNoteJumpArrayFromString(xml.getStringAttribute("scaleNoteJumpArray"));
    }

    // Each pattern element resets its pattern before it loads: of several with one index, only the
    // last one that is read counts, so the others are passed over (each would reset up to 512
    // steps for nothing). A newer one is refused as it would be when loaded.
    const auto patternIDs = page->patternIDs;
    std::vector<const juce::XmlElement*> loadedPattern((size_t) patternIDs.size(), nullptr);
    for (auto* child : xml.getChildIterator())
    {
        if (!hasTag(*child, "pattern") || !readInt(*child, "index", value) ||
            !juce::isPositiveAndBelow(value, patternIDs.size()))
            continue;
        if (isNewerThan(*child, patternVersionCode))
            setLastError(newerVersionMessage);
        else
            loadedPattern[(size_t) value] = child;
    }

    for (auto* child : xml.getChildIterator())
    {
        if (hasTag(*child, "pattern"))
        {
            // Its version was checked above, its step options with the page (canReadPage).
            if (readInt(*child, "index", value) && juce::isPositiveAndBelow(value, patternIDs.size()) &&
                loadedPattern[(size_t) value] == child)
                if (auto* pattern = host.getModelContext().getPatternModelForId(patternIDs[value]))
                    readPattern(*pattern, *child, false, withChannels);
        }
        else if (subProjectXml != nullptr && hasTag(*child, "subProject"))
        {
            juce::String reason;
            if (!subProjectXml->setFromXml(*child, page->index, reason))
            {
                setLastError(reason);
                return false;
            }
        }
    }
    return true;
}

bool LoadSave::canReadSubProjectOf(const juce::XmlElement& page, juce::String& reason) const
{
    if (subProjectXml == nullptr)
        return true;
    for (auto* child : page.getChildIterator())
        if (hasTag(*child, "subProject") && !subProjectXml->canReadXml(*child, reason))
            return false;
    return true;
}

bool LoadSave::canReadPage(const juce::XmlElement& xml, juce::String& reason, LongStepOptions longStepOptions) const
{
    if (!hasTag(xml, "page"))
    {
        reason = notCompatibleMessage;
        return false;
    }
    const juce::String currentVersion = subProjectXml != nullptr ? subProjectPageVersionCode : pageVersionCode;
    if (pageVersionIsChecked() && isNewerThan(xml, currentVersion))
    {
        reason = newerVersionMessage;
        return false;
    }
    for (auto* child : xml.getChildIterator())
    {
        if (longStepOptions == LongStepOptions::refusePage && hasTag(*child, "pattern") && !stepOptionsFit(*child))
        {
            reason = notCompatibleMessage;
            return false;
        }
    }
    return canReadSubProjectOf(xml, reason);
}

bool LoadSave::setPatternModelFromXml(PatternModel* pattern, const juce::XmlElement& xml, bool stepsOnly,
                                      bool withChannel)
{
    if (!hasTag(xml, "pattern"))
    {
        setLastError(notCompatibleMessage);
        return false;
    }
    if (isNewerThan(xml, patternVersionCode))
    {
        setLastError(newerVersionMessage);
        return false;
    }
    if (!stepOptionsFit(xml))
    {
        setLastError(notCompatibleMessage);
        return false;
    }
    if (pattern != nullptr)
        readPattern(*pattern, xml, stepsOnly, withChannel);
    return true;
}

void LoadSave::readPattern(PatternModel& patternToRead, const juce::XmlElement& xml, bool stepsOnly, bool withChannel)
{
    auto* pattern = &patternToRead;
    pattern->init(stepsOnly, withChannel);

    // Patterns that were never switched on are stored with "versionCode" and "index" only.
    constexpr int attributesOfAnUntouchedPattern = 2;
    if (xml.getNumAttributes() <= attributesOfAnUntouchedPattern)
        return;

    int value = 0;
    if (!stepsOnly)
    {
        if (readInt(xml, "active", value))
            pattern->setActive(asFlag(value), true);
        if (readInt(xml, "hasBeenTouched", value))
            pattern->hasBeenTouched = asFlag(value);
        if (readInt(xml, "weight", value))
            pattern->setWeight(value);
        if (readInt(xml, "startHere", value))
            pattern->setStartHere(value);
        if (readInt(xml, "inputSource", value))
            pattern->setInputSource(value);
        if (readInt(xml, "repeat", value))
            pattern->setRepeat(value);
        if (xml.hasAttribute("inputTransform"))
            pattern->inputTransformer.setValuesFromString(xml.getStringAttribute("inputTransform"));
        if (readInt(xml, "octShift", value))
            pattern->setOctShift(value);
        double gate = 0.0;
        if (readDouble(xml, "gate", gate) && std::isfinite(gate) && gate != pattern->gate)
        {
            pattern->gate = gate;
            if (!pattern->isQuiet())
                pattern->sendActionMessage("gateChange");
        }
        if (readInt(xml, "mode", value))
            pattern->setMode(value);
        // The model keeps the note length within 1 tick and up, so no later step length divides by 0.
        if (readInt(xml, "noteLength", value))
            pattern->setNoteLength(value);
        if (withChannel && readInt(xml, "channel", value))
            pattern->setChannel(value);
    }
    // The model bounds the length to 1..512: a stored 0 or negative length reads as 1.
    if (readInt(xml, "length", value))
        pattern->setLength(value);

    for (auto* steps : xml.getChildIterator())
    {
        if (!hasTag(*steps, "patternsteps") || !steps->hasAttribute("length"))
            continue;
        for (auto* stepXml : steps->getChildIterator())
        {
            if (!hasTag(*stepXml, "step"))
                continue;
            const StepAttributes attributes(*stepXml);
            if (attributes.index == nullptr)
                continue;
            value = StringTools::readLeadingInteger(*attributes.index);
            if (value < 0 || pattern->length <= 0)
                continue;
            if (auto* step = pattern->getStepDataForStep(value % pattern->length, false))
                readStep(*step, attributes);
        }
    }
}

juce::String LoadSave::textFromOutside(const juce::String& text)
{
    // Plain ASCII has nothing to mend (the usual case, and a state chunk may be large).
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.toRawUTF8());
    while (*bytes != 0 && *bytes < 0x80)
        ++bytes;
    if (*bytes == 0)
        return text;
    // Decoded and encoded again character by character: over-long sequences become the
    // characters they stand for.
    return juce::String(text.toUTF32());
}

std::unique_ptr<juce::XmlElement> LoadSave::parseXmlDocument(const juce::String& textFromFile, juce::String& error)
{
    return parseXmlText(textFromOutside(textFromFile), maxXmlDocumentBytes, {}, error);
}

std::unique_ptr<juce::XmlElement> LoadSave::parseXmlDocument(const juce::String& textFromFile, size_t maxBytes,
                                                             const XmlDocumentCheck::Limits& limits,
                                                             juce::String& error)
{
    return parseXmlText(textFromOutside(textFromFile), maxBytes, limits, error);
}

std::unique_ptr<juce::XmlElement> LoadSave::parseXmlText(const juce::String& text, size_t maxBytes,
                                                         const XmlDocumentCheck::Limits& limits, juce::String& error)
{
    // Refused before the parser sees them: shapes it cannot survive (deep nesting, a text that
    // ends inside a reference) and markup the system never writes. The text is in canonical UTF-8
    // (textFromOutside), so its bytes are counted without decoding a state chunk's megabytes.
    if (std::strlen(text.toRawUTF8()) > maxBytes ||
        XmlDocumentCheck::check(text, limits) != XmlDocumentCheck::Result::readable)
    {
        error = notCompatibleMessage;
        return nullptr;
    }

    // The parser hands back what it read of a cut-off document, without a word when the cut
    // falls inside the last tag; only a complete document counts.
    juce::XmlDocument document(text);
    auto xml = document.getDocumentElement();
    if (xml != nullptr && document.getLastParseError().isEmpty() && lastVisibleCharacterIsClosingBracket(text))
        return xml;
    error =
        document.getLastParseError().isNotEmpty() ? document.getLastParseError() : juce::String(notCompatibleMessage);
    return nullptr;
}

std::unique_ptr<juce::XmlElement> LoadSave::parseStateChunk(const void* data, size_t sizeInBytes, size_t maxTextBytes,
                                                            const XmlDocumentCheck::Limits& limits)
{
    // The framework's binary XML: a magic number, the text length and the UTF-8 text, which the
    // host may hand back cut short or altered.
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;
    constexpr size_t headerBytes = 8;
    if (data == nullptr || sizeInBytes <= headerBytes || juce::ByteOrder::littleEndianInt(data) != binaryXmlMagic)
        return nullptr;

    const auto* bytes = static_cast<const char*>(data);
    const auto storedLength = (size_t) juce::ByteOrder::littleEndianInt(bytes + 4);
    // The text ends at its terminating zero byte, if the chunk holds one; a text longer than the
    // limit is refused after looking at no more than one byte beyond it.
    const auto available = juce::jmin(storedLength, sizeInBytes - headerBytes);
    const auto length = strnlen(bytes + headerBytes, juce::jmin(available, maxTextBytes + 1));
    if (length == 0 || length > maxTextBytes)
        return nullptr;

    // The framework writes the text as UTF-8 and its reading takes the bytes unchecked: other
    // bytes would make its later conversions misjudge lengths and write past their buffers.
    if (!juce::CharPointer_UTF8::isValidString(bytes + headerBytes, (int) length))
        return nullptr;

    juce::String error;
    auto state = parseXmlText(textFromOutside(juce::String::fromUTF8(bytes + headerBytes, (int) length)), maxTextBytes,
                              limits, error);
    if (state != nullptr)
    {
        std::unordered_set<juce::String> texts;
        shareRepeatedStepTexts(*state, texts);
    }
    return state;
}

bool LoadSave::setPageModelFromFile(PageModel* page, const juce::File& file, bool withPageSettings, bool withChannels)
{
    juce::MemoryBlock data;
    switch (RegularFile::load(file, maxXmlDocumentBytes, data))
    {
        case RegularFile::Outcome::read: break;
        case RegularFile::Outcome::tooLarge: setLastError(fileTooLargeMessage); return false;
        case RegularFile::Outcome::notRegular: setLastError(notAFileMessage); return false;
        case RegularFile::Outcome::missing:
        case RegularFile::Outcome::unreadable: setLastError(notCompatibleMessage); return false;
    }

    juce::String reason;
    const auto xml = parseXmlDocument(StringTools::textFromBytes(data.getData(), data.getSize()), reason);
    if (xml == nullptr)
    {
        setLastError(reason);
        return false;
    }
    return setPageModelFromXml(page, *xml, withPageSettings, withChannels);
}
