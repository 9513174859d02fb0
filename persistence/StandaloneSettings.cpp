#include "persistence/StandaloneSettings.h"

#include "core/StringTools.h"
#include "persistence/AtomicTextFile.h"
#include "persistence/LoadSave.h"
#include "persistence/RegularFile.h"
#include "persistence/XmlDocumentCheck.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    // The framework's names in its properties form.
    const char* const propertiesTag = "PROPERTIES";
    const char* const valueTag = "VALUE";
    const char* const nameAttribute = "name";
    const char* const valueAttribute = "val";

    /** Names tried before a file that cannot be read is left where it is. */
    constexpr int mostSetAsideAttempts = 100;

    /** True when the framework would read `value` as an XML document when asked for it as one:
        its parser skips white space and then needs an element. */
    bool looksLikeXml(const juce::String& value)
    {
        return value.trimStart().startsWithChar('<');
    }

    /** False when `element` holds, at any depth, an element after a text: the framework's
        one-line writer, with which a value's element becomes its text, writes such an element as
        if it began an indented line and then writes the missing line break (a null text). The
        framework itself never keeps text in its settings' elements. */
    bool writableOnOneLine(const juce::XmlElement& element)
    {
        bool afterText = false;
        for (const auto* child : element.getChildIterator())
        {
            if (child->isTextElement())
            {
                afterText = true;
                continue;
            }
            if (afterText || !writableOnOneLine(*child))
                return false;
        }
        return true;
    }
}

size_t StandaloneSettings::maxBytesFor(size_t maxStateTextBytes)
{
    // The chunk: a magic number and the text's length (eight bytes), the text, its closing zero.
    const size_t chunkBytes = maxStateTextBytes + 9;
    const size_t base64Characters = (chunkBytes * 8 + 5) / 6;
    constexpr size_t lengthInFront = 24;
    return base64Characters + lengthInFront + bytesBesideTheState;
}

StandaloneSettings::StandaloneSettings(const juce::File& settingsFile, size_t maxBytesToRead)
    : juce::PropertySet(false), file(settingsFile), maxBytes(maxBytesToRead)
{
    juce::String reason;
    if (read(reason))
        return;
    getAllProperties().clear();
    const auto keptAs = setAside();
    unread = Unread{reason, keptAs.value_or(file), keptAs.has_value()};
}

StandaloneSettings::~StandaloneSettings() = default;

bool StandaloneSettings::read(juce::String& reason)
{
    juce::MemoryBlock data;
    switch (RegularFile::load(file, maxBytes, data))
    {
        case RegularFile::Outcome::read: break;
        case RegularFile::Outcome::missing: return true;
        case RegularFile::Outcome::tooLarge: reason = LoadSave::fileTooLargeMessage; return false;
        case RegularFile::Outcome::notRegular: reason = LoadSave::notAFileMessage; return false;
        case RegularFile::Outcome::unreadable: reason = LoadSave::notCompatibleMessage; return false;
    }

    auto text = StringTools::textFromBytes(data.getData(), data.getSize());
    data.reset();
    juce::String error;
    const auto xml = LoadSave::parseXmlDocument(text, maxBytes, {maxElements, maxAttributes}, error);
    text = {};
    if (xml == nullptr || !xml->hasTagName(propertiesTag))
    {
        reason = LoadSave::notCompatibleMessage;
        return false;
    }

    auto& properties = getAllProperties();
    for (const auto* element : xml->getChildWithTagNameIterator(valueTag))
    {
        const auto name = element->getStringAttribute(nameAttribute);
        if (name.isEmpty())
            continue;
        const auto* child = element->getFirstChildElement();
        if (child != nullptr && !writableOnOneLine(*child))
        {
            reason = LoadSave::notCompatibleMessage;
            return false;
        }
        const auto value = child != nullptr
                               ? child->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader())
                               : element->getStringAttribute(valueAttribute);
        // The framework parses such a value again, unchecked, when it is asked for as XML.
        if (looksLikeXml(value) && XmlDocumentCheck::check(value) != XmlDocumentCheck::Result::readable)
        {
            reason = LoadSave::notCompatibleMessage;
            return false;
        }
        properties.set(name, value);
    }
    return true;
}

juce::File StandaloneSettings::setAsideName(const juce::File& settingsFile, int attempt)
{
    auto name = settingsFile.getFileName() + ".unreadable";
    if (attempt > 1)
        name << "-" << attempt;
    return settingsFile.getSiblingFile(name);
}

std::optional<juce::File> StandaloneSettings::setAside() const
{
    const auto from = file.getFullPathName();
    for (int attempt = 1; attempt <= mostSetAsideAttempts; ++attempt)
    {
        const auto to = setAsideName(file, attempt);
        // Never over another file: a name that is taken is passed over.
        if (renameat2(AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.getFullPathName().toRawUTF8(), RENAME_NOREPLACE) == 0)
            return to;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        // A file system that cannot rename without replacing: a second name for the file, and
        // then the first one goes.
        if (link(from.toRawUTF8(), to.getFullPathName().toRawUTF8()) != 0)
        {
            if (errno == EEXIST)
                continue;
            return {};
        }
        if (unlink(from.toRawUTF8()) != 0)
            return {};
        return to;
    }
    return {};
}

void StandaloneSettings::propertyChanged()
{
    changed = true;
}

juce::String StandaloneSettings::toText()
{
    juce::XmlElement xml(propertiesTag);
    {
        const juce::ScopedLock lock(getLock());
        const auto& properties = getAllProperties();
        for (int i = 0; i < properties.size(); ++i)
        {
            auto* element = xml.createNewChildElement(valueTag);
            element->setAttribute(nameAttribute, properties.getAllKeys()[i]);
            const auto& value = properties.getAllValues()[i];
            // A value that is an XML document is kept as its element, as the framework keeps it,
            // unless the element could not be read back into a value.
            juce::String error;
            if (looksLikeXml(value))
                if (auto child = LoadSave::parseXmlDocument(value, maxBytes, {maxElements, maxAttributes}, error);
                    child != nullptr && writableOnOneLine(*child))
                {
                    element->addChildElement(child.release());
                    continue;
                }
            element->setAttribute(valueAttribute, value);
        }
    }
    return xml.toString();
}

bool StandaloneSettings::save()
{
    if (unread.has_value() && !unread->setAside)
        return false;
    // What is written must be what the next start reads: values read from a hand-made file may be
    // written larger (characters as references, a value's markup as elements beside the others'),
    // and a file the reader refuses would be set aside at the next start. Such settings are not
    // written; the file keeps what it holds.
    const auto text = toText();
    if (text.getNumBytesAsUTF8() > maxBytes ||
        XmlDocumentCheck::check(text, {maxElements, maxAttributes}) != XmlDocumentCheck::Result::readable)
        return false;
    if (!AtomicTextFile::write(file, text))
        return false;
    changed = false;
    return true;
}

bool StandaloneSettings::saveIfNeeded()
{
    return !changed || save();
}
