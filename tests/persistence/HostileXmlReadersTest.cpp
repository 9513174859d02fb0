// Every reader of XML from outside, fed documents that the framework's parser cannot survive:
// nesting deep enough to overflow its stack, and texts that end inside a character reference
// (its reference reader then reads past the end of the text). Each reader must fail the way it
// fails for any unreadable document, leave what it would have filled as it was, and not crash
// (also under AddressSanitizer).

#include "app/DatastringImportFlow.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "persistence/LoadSave.h"
#include "persistence/StandaloneSettings.h"
#include "persistence/TagBrowserDataModel.h"

#include "support/FakeFileDialogs.h"
#include "support/FakeUserDialogs.h"
#include "support/ManualClock.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace
{
    /** Far deeper than the parser's stack allows (it overflows at some tens of thousands). */
    constexpr int hostileDepth = 100000;

    using testing_support::repeated;

    // Takes the UTF-8 bytes of the text without a terminating NUL, so the document ends exactly
    // where the text ends.
    juce::MemoryBlock bytesOf(const juce::String& text)
    {
        return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    /** A hostile document whose root element has the tag (and an attribute) its reader wants. */
    struct HostileForm
    {
        // The name is used in SCOPED_TRACE to identify which form failed.
        juce::String name;
        // Builds the document around the root tag its reader expects.
        std::function<juce::MemoryBlock(const juce::String& root)> bytes;
    };

    // Builds 14 forms: one nested far too deep, 3 truncated references times 4 paddings, and one
    // with a NUL right after the reference start.
    std::vector<HostileForm> hostileForms()
    {
        std::vector<HostileForm> forms;
        forms.push_back({"nested far too deep", [](const juce::String& root)
                         {
                             // If this document were accepted, the settings reader would take
                             // "deep" for lastMidiPatternImportFolder; the settings check that
                             // "/kept" survives catches that.
                             return bytesOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + root +
                                            " versionCode=\"1.0\" lastMidiPatternImportFolder=\"deep\">" +
                                            repeated("<a>", hostileDepth) + repeated("</a>", hostileDepth) + "</" +
                                            root + ">");
                         }});

        // Each with 0 to 3 characters more: the framework rounds text buffers to four bytes, so the
        // end of the text falls at every place within that rounding once.
        const struct
        {
            const char* name;
            const char* before;
            const char* reference;
        } endings[] = {
            {"ends in \"&#x\" inside a value", " tags=\"", "&#x"},
            {"ends in \"&#x\" and hex digits inside a value", " tags=\"", "&#x1F"},
            {"ends in \"&#X\" inside text", ">", "&#X"},
        };
        for (const auto& ending : endings)
        {
            for (int padding = 0; padding < 4; ++padding)
            {
                const auto text =
                    juce::String(ending.before) + juce::String::repeatedString("x", padding) + ending.reference;
                forms.push_back({juce::String(ending.name) + " after " + juce::String(padding) + " characters",
                                 [text](const juce::String& root)
                                 { return bytesOf("<" + root + " versionCode=\"1.0\"" + text); }});
            }
        }

        forms.push_back({"a NUL byte right after \"&#x\"", [](const juce::String& root)
                         {
                             auto bytes = bytesOf("<" + root + " versionCode=\"1.0\" tags=\"&#x");
                             // The four bytes are appended by count, because a string literal
                             // would stop at the NUL. Readers of raw bytes see the quote and tag
                             // that follow it, while text made by textOf ends at "&#x".
                             bytes.append("\0\"/>", 4);
                             return bytes;
                         }});
        return forms;
    }

    /** Text as the system makes it of bytes from outside; a NUL byte ends it. */
    juce::String textOf(const juce::MemoryBlock& bytes)
    {
        return juce::String::createStringFromData(bytes.getData(), (int) bytes.getSize());
    }

    /** The framework's binary XML form of a host state, around any bytes. */
    juce::MemoryBlock stateChunkAround(const juce::MemoryBlock& text)
    {
        juce::MemoryOutputStream out;
        // This is the header that copyXmlToBinary writes, a magic number followed by the text
        // length; the text and a zero byte follow it. The second test checks parseStateChunk
        // against that form.
        out.writeInt(0x21324356);
        out.writeInt((int) text.getSize());
        out.write(text.getData(), text.getSize());
        out.writeByte(0);
        return out.getMemoryBlock();
    }
}

// Gives each reader a model with distinct known values, so any value a reader overwrote would show
// in the checks.
class HostileXmlReadersTest : public ::testing::Test
{
public:
    // Public: the readers' table reaches the fixture through a reference.
    HostileXmlReadersTest()
    {
        clock.advance(PluginModel::hostNoticeQuietPeriodMs + 1.0);
        // Each of these values would be replaced by a successful read, so finding them unchanged
        // shows that the reader left its target alone.
        page.setSwing(0.7);
        page.setPresetName("Kept");
        pattern.setActive(1, true);
        pattern.setFromPatternString("0|1|2|3");
        model.stringSettings.set("lastMidiPatternImportFolder", "/kept");
    }

    // Page 0 serialised to text, used as a before-and-after snapshot of the whole page.
    juce::String pageText() { return model.loadSave->getXmlForPageModel(&page, 0, true)->toString(); }

    /** What every reader must leave as it was. */
    void expectNothingChanged(const juce::String& pageBefore, int changeNumberBefore)
    {
        EXPECT_EQ(pageText(), pageBefore);
        EXPECT_EQ(pattern.getPatternString(), "0|1|2|3");
        EXPECT_EQ(model.internalChangeNumber.load(), changeNumberBefore) << "the host is not told";
    }

    void expectNoNotice()
    {
        EXPECT_TRUE(dialogs.notices.empty());
        // Clears the notices even when the check fails, so the next reader starts with none.
        dialogs.notices.clear();
    }

    void expectOneNotice(const juce::String& title, const juce::String& message)
    {
        ASSERT_EQ(dialogs.notices.size(), 1u);
        EXPECT_EQ(dialogs.notices[0].title, title);
        EXPECT_EQ(dialogs.notices[0].message, message);
        dialogs.notices.clear();
    }

    juce::File writeFile(const juce::File& file, const juce::MemoryBlock& bytes)
    {
        // Creates the parent folder and writes the bytes unchanged, and returns the file so a
        // reader case can use it in one line.
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        return file;
    }

    testing_support::ManualClock clock;
    testing_support::FakeUserDialogs dialogs;
    testing_support::FakeFileDialogs fileDialogs;
    PluginModel model;
    PageModel& page = *model.getPage(0);
    // The pattern is the one the page lists first.
    PatternModel& pattern = *model.getPatternModelForId(page.patternIDs[0]);
};

TEST_F(HostileXmlReadersTest, everyReaderFailsAsForAnyUnreadableDocument)
{
    using Test = HostileXmlReadersTest;
    // Each row names a reader for the trace, gives the root tag the form should carry, and runs
    // that reader and checks how it failed.
    const struct
    {
        const char* name;
        const char* rootTag;
        std::function<void(Test&, const juce::MemoryBlock&)> readAndCheck;
    } readers[] = {
        {"page file", "page",
         [](Test& t, const juce::MemoryBlock& bytes)
         {
             const auto file = t.writeFile(LoadSave::presetsDirectory().getChildFile("hostile.pge"), bytes);
             // Loading by filename must fail without a notice; the direct call must then leave the
             // same message that any incompatible page leaves.
             EXPECT_FALSE(t.model.loadPageFromFilename(&t.page, file.getFullPathName()));
             t.expectNoNotice();
             t.model.loadSave->lastErrorMessage = {};
             EXPECT_FALSE(t.model.loadSave->setPageModelFromFile(&t.page, file, true, true));
             EXPECT_EQ(t.model.loadSave->lastErrorMessage, LoadSave::notCompatibleMessage);
         }},
        {"preset read by the tag scan", "page",
         [](Test& t, const juce::MemoryBlock& bytes)
         {
             const auto file = t.writeFile(LoadSave::presetsDirectory().getChildFile("scanned.pge"), bytes);
             // Seeds an earlier message, so it shows if the tag scan overwrites it; the scan must
             // return no tags.
             t.model.loadSave->lastErrorMessage = "earlier";
             EXPECT_TRUE(t.model.loadSave->generateTags(file, {}).isEmpty());
             EXPECT_EQ(t.model.loadSave->lastErrorMessage, "earlier");
         }},
        {"pattern file", "pattern",
         [](Test& t, const juce::MemoryBlock& bytes)
         {
             const auto file = t.writeFile(LoadSave::patternsDirectory().getChildFile("hostile.ptn"), bytes);
             // loadPattern opens the fake file dialog, and chooseFile answers it with the hostile
             // file, which runs the load.
             t.model.loadPattern(&t.pattern);
             ASSERT_TRUE(t.fileDialogs.chooseFile(file));
             t.expectNoNotice();
         }},
        {"pattern clipboard", "pattern",
         [](Test& t, const juce::MemoryBlock& bytes)
         {
             t.model.patternClipboard = textOf(bytes);
             t.model.pasteToPattern(&t.pattern);
             t.expectNoNotice();
         }},
        {"page clipboard", "page",
         [](Test& t, const juce::MemoryBlock& bytes)
         {
             t.model.pageClipboard = textOf(bytes);
             t.model.pasteToPage(&t.page, false);
             t.expectNoNotice();
         }},
        {"pasted container", "page",
         [](Test& t, const juce::MemoryBlock& bytes)
         {
             // Wraps the hostile text in a valid datastring container, so that the container's own
             // checks pass and the XML inside it is parsed.
             const auto container = LoadSave::convertStringToDatastring(textOf(bytes), "mvp1");
             ASSERT_TRUE(LoadSave::isValidDatastring(container.removeCharacters(" ")));
             EXPECT_LT(container.length(), 4000) << "a short paste";
             DatastringImportFlow::handleOdxString(&t.page, container, true);
             t.expectNoNotice();
         }},
        {"container file chosen in the page dialog", "page",
         [](Test& t, const juce::MemoryBlock& bytes)
         {
             const auto container = LoadSave::convertStringToDatastring(textOf(bytes), "ztp1");
             // A container file has a "File:" line ahead of the container; loadPage with -1 opens
             // the dialog that reads it.
             const auto file = t.writeFile(LoadSave::presetsDirectory().getChildFile("hostile.odx"),
                                           bytesOf("File: hostile.pge\n" + container));
             t.model.loadPage(&t.page, -1);
             ASSERT_TRUE(t.fileDialogs.chooseFile(file));
             t.expectNoNotice();
         }},
        {"import text without containers", "page",
         [](Test& t, const juce::MemoryBlock& bytes)
         {
             DatastringImportFlow::handleOdxString(&t.page, textOf(bytes), true);
             // With no container in the text, the flow gives its usual no-data notice, the same as
             // for any other text.
             t.expectOneNotice("No Data", "Sorry, no compatible data was found.");
         }},
        {"settings file", "settings",
         [](Test& t, const juce::MemoryBlock& bytes)
         {
             t.writeFile(LoadSave::settingsDirectory().getChildFile("settings.xml"), bytes);
             t.model.loadSave->lastErrorMessage = {};
             t.model.loadSave->loadSettings();
             EXPECT_TRUE(t.model.loadSave->lastErrorMessage.isEmpty()) << "an unreadable file is passed over quietly";
             // The hostile root carries lastMidiPatternImportFolder="deep"; the stored value must
             // still be "/kept".
             EXPECT_EQ(t.model.stringSettings["lastMidiPatternImportFolder"], "/kept");
         }},
        {"Standalone settings", "PROPERTIES",
         [](Test& t, const juce::MemoryBlock& bytes)
         {
             const auto file = t.writeFile(LoadSave::settingsDirectory().getChildFile("Larkmoor.settings"), bytes);
             // StandaloneSettings reads the file with a size limit and must report it as unread,
             // not load properties from it.
             StandaloneSettings settings(file, StandaloneSettings::maxBytesFor(LoadSave::maxStateChunkBytes));
             EXPECT_TRUE(settings.getUnread().has_value());
             EXPECT_EQ(settings.getAllProperties().size(), 0);
             // The unreadable file has been set aside under the name for number 1; deleting it
             // confirms that and leaves the next form the same starting state.
             EXPECT_TRUE(StandaloneSettings::setAsideName(file, 1).deleteFile());
         }},
        {"tag database", "files",
         [](Test& t, const juce::MemoryBlock& bytes)
         {
             const auto folder = LoadSave::presetsDirectory().getChildFile("database test");
             const auto database = t.writeFile(folder.getChildFile(TagBrowserDataModel::databaseFileName), bytes);
             TagBrowserDataModel tags(nullptr, folder);
             // The database must come up empty, and initFilesFromDatabase must report failure.
             EXPECT_EQ(tags.getDatabase()->files.size(), 0);
             EXPECT_FALSE(tags.initFilesFromDatabase());
             // Removes the database, so the next form writes a fresh one.
             database.deleteFile();
         }},
        {"host state", "Morvantic",
         [](Test& t, const juce::MemoryBlock& bytes)
         {
             const auto chunk = stateChunkAround(bytes);
             EXPECT_EQ(LoadSave::parseStateChunk(chunk.getData(), chunk.getSize()), nullptr);
             t.expectNoNotice();
         }},
    };

    // Runs each of the 14 forms through each of the 12 readers, 168 cases in all; a new snapshot
    // is taken before each case, so a failure in one case does not carry into the next.
    for (const auto& form : hostileForms())
    {
        for (const auto& reader : readers)
        {
            SCOPED_TRACE(juce::String(reader.name) + ", " + form.name);
            const auto pageBefore = pageText();
            const int changeNumberBefore = model.internalChangeNumber.load();
            reader.readAndCheck(*this, form.bytes(reader.rootTag));
            expectNothingChanged(pageBefore, changeNumberBefore);
        }
    }
}

TEST_F(HostileXmlReadersTest, hostStateChunksAreReadOnlyWhenWholeAndOfTheirForm)
{
    // The "&" in the tags must be escaped in the XML and restored when it is read back.
    page.setTags("Style:Rock & Roll");
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary(model.loadSave->getXml(), chunk);

    const auto state = LoadSave::parseStateChunk(chunk.getData(), chunk.getSize());
    ASSERT_NE(state, nullptr);
    // parseStateChunk must give the same XML that the framework's own reader gives for a
    // well-formed chunk.
    EXPECT_TRUE(state->isEquivalentTo(
        juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize()).get(), false));

    PluginModel other;
    // A second model loads the parsed state and must end up with the same tags and pattern.
    ASSERT_TRUE(other.loadSave->setStateFromXml(*state));
    EXPECT_EQ(other.getPage(0)->tags, "Style:Rock & Roll");
    EXPECT_EQ(other.getPatternModelForId(other.getPage(0)->patternIDs[0])->getPatternString(), "0|1|2|3");

    auto otherMagic = chunk;
    // Changing the first byte changes the magic number, so the chunk no longer matches its form.
    otherMagic[0] = (char) (otherMagic[0] + 1);
    auto lengthBeyondTheData = chunk;
    // Overwrites the first two bytes of the length field, so it names more bytes than the chunk
    // holds.
    lengthBeyondTheData[4] = (char) 0xff;
    lengthBeyondTheData[5] = (char) 0xff;
    const struct
    {
        const char* name;
        const void* data;
        size_t size;
        bool readable;
    } cases[] = {
        {"no data", nullptr, 0, false},
        {"header only", chunk.getData(), 8, false},
        {"cut short inside the text", chunk.getData(), chunk.getSize() / 2, false},
        {"another magic number", otherMagic.getData(), otherMagic.getSize(), false},
        // The length names more than there is: the text is what there is, and here it is whole.
        {"length beyond the data", lengthBeyondTheData.getData(), lengthBeyondTheData.getSize(), true},
    };
    // Each case's result is compared with its readable flag, and the case name is added to any
    // failure.
    for (const auto& c : cases)
        EXPECT_EQ(LoadSave::parseStateChunk(c.data, c.size) != nullptr, c.readable) << c.name;
}
