// The Standalone application's settings file, read as the application reads it when it starts:
// what it cannot read (the shapes that crashed, blocked or froze the framework's reader among
// them) is refused without waiting, set aside under another name with every byte, and the
// settings start empty; what it writes, up to the largest state of its plug-in, is read back
// whole, and a write that fails keeps the file there was.

#include "persistence/StandaloneSettings.h"

#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"

#include "support/PipeWaits.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using testing_support::home;

namespace
{
    /** The device set-up as the framework's player stores it: a device and two MIDI inputs. */
    const char* const storedDeviceSetup =
        "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Test output\" audioInputDeviceName=\"\" "
        "audioDeviceRate=\"48000.0\"><MIDIINPUT name=\"Keys\" identifier=\"24-0\"/>"
        "<MIDIINPUT name=\"Pads &amp; knobs\" identifier=\"28-0\"/></DEVICESETUP>";

    /** A device set-up with a word before its second MIDI input, as a hand may leave it: the
        framework's one-line writer, with which a value's element becomes its text, crashes on
        it (an element after a text, with attributes longer than a line). */
    const char* const deviceSetupWithAWordInIt =
        "<DEVICESETUP deviceType=\"ALSA\"><MIDIINPUT name=\"Keys\" identifier=\"24-0\"/>second"
        "<MIDIINPUT name=\"Pads &amp; knobs of the second studio\" identifier=\"28-0\" enabled=\"1\"/>"
        "</DEVICESETUP>";

    juce::File standaloneSettingsFile()
    {
        return home().getChildFile(".config").getChildFile("Larkmoor.settings");
    }

    /** The bound the product's Standalone reads its settings with. */
    size_t productSettingsBound()
    {
        return StandaloneSettings::maxBytesFor(PentaroAudioProcessor::maxStateTextBytes());
    }

    void writeSettingsText(const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        // Written in place: a name of the longest length leaves no room for a temporary one.
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(out.setPosition(0) && out.truncate().wasOk());
        out << text;
    }

    /** The framework's compressed form holding one value of `valueBytes` bytes: its magic number,
        then a zlib stream of the value count, the key and the value. The stream repeats one block
        of a megabyte (each compressed on its own), so it is built in milliseconds; it never ends,
        since no reader ought to get that far. */
    void writeCompressedOneHugeValue(const juce::File& file, juce::int64 valueBytes)
    {
        z_stream stream{};
        ASSERT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
        auto deflated = [&stream](const void* data, size_t size)
        {
            std::vector<unsigned char> out(size + 1024);
            stream.next_in = (Bytef*) data;
            stream.avail_in = (uInt) size;
            stream.next_out = out.data();
            stream.avail_out = (uInt) out.size();
            deflate(&stream, Z_FULL_FLUSH);
            out.resize(out.size() - stream.avail_out);
            return out;
        };
        juce::MemoryOutputStream head;
        head.writeInt(1);
        head.writeString("filterState");
        const auto headBytes = deflated(head.getData(), head.getDataSize());
        constexpr size_t blockBytes = 1024 * 1024;
        const std::vector<char> block(blockBytes, 'A');
        const auto blockDeflated = deflated(block.data(), block.size());
        deflateEnd(&stream);

        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        out.writeInt((int) juce::ByteOrder::littleEndianInt("CPRP"));
        out.write(headBytes.data(), headBytes.size());
        for (juce::int64 written = 0; written < valueBytes; written += (juce::int64) blockBytes)
            out.write(blockDeflated.data(), blockDeflated.size());
    }

    /** `bytes` bytes of the framework's properties form: its first megabyte keys, each of its own
        name, the rest a hole in the file (read as zero bytes), so that it takes no time to make. */
    void writeSettingsOfKeys(const juce::File& file, juce::int64 bytes)
    {
        juce::MemoryOutputStream keys;
        keys << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
        for (int key = 0; keys.getDataSize() < 1024 * 1024; ++key)
            keys << "  <VALUE name=\"key" << key << "\" val=\"" << key << "\"/>\n";
        ASSERT_TRUE(file.replaceWithData(keys.getData(), keys.getDataSize()));
        ASSERT_EQ(truncate(file.getFullPathName().toRawUTF8(), (off_t) bytes), 0);
    }

    /** Reads the settings as the application does, on a thread of its own, however long a slow
        machine takes; fails the test when any thread waits on the named pipe `fifo` meanwhile. */
    std::unique_ptr<StandaloneSettings> readSettingsWithoutWaitingOn(const juce::File& fifo, size_t bound)
    {
        std::unique_ptr<StandaloneSettings> settings;
        EXPECT_TRUE(testing_support::returnsWithoutWaitingOnAPipe(
            [&settings, bound] { settings = std::make_unique<StandaloneSettings>(standaloneSettingsFile(), bound); },
            fifo))
            << "a thread waited on the named pipe";
        return settings;
    }

    /** What identifies a file's bytes: its size and, for a short file, the bytes themselves. */
    juce::String fingerprintOf(const juce::File& file)
    {
        struct stat status
        {
        };
        if (lstat(file.getFullPathName().toRawUTF8(), &status) != 0)
            return "missing";
        juce::String print = juce::String((juce::int64) status.st_size) + " bytes, mode " +
                             juce::String::toHexString((int) status.st_mode);
        if (S_ISREG(status.st_mode) && status.st_size < 4 * 1024 * 1024)
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData(bytes);
            print << ", " << juce::MD5(bytes).toHexString();
        }
        return print;
    }
}

TEST(StandaloneSettings, aFileItCannotReadIsSetAsideWholeAndTheSettingsStartEmpty)
{
    const struct
    {
        const char* name;
        std::function<void(const juce::File&)> make;
        const char* reason;
    } cases[] = {
        {"XML nested 200,000 deep (the framework's parser overflows its stack)",
         [](const juce::File& file)
         {
             writeSettingsText(file,
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"audioSetup\">" +
                                   juce::String::repeatedString("<a>", 200000) +
                                   juce::String::repeatedString("</a>", 200000) + "</VALUE></PROPERTIES>");
         },
         LoadSave::notCompatibleMessage},
        {"a value nested 200,000 deep (the framework parses it when it is asked for the device set-up)",
         [](const juce::File& file)
         {
             writeSettingsText(file, "<PROPERTIES><VALUE name=\"audioSetup\" val=\"" +
                                         juce::String::repeatedString("&lt;a&gt;", 200000) + "\"/></PROPERTIES>");
         },
         LoadSave::notCompatibleMessage},
        {"a named pipe (the framework's reader blocks in opening it)",
         [](const juce::File& file) { ASSERT_EQ(mkfifo(file.getFullPathName().toRawUTF8(), 0644), 0); },
         LoadSave::notAFileMessage},
        {"a link to a device that never ends",
         [](const juce::File& file) { ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(file, true)); },
         LoadSave::notAFileMessage},
        {"the framework's compressed form: a 3 MB stream of one 3 GB value (the framework inflates it all)",
         [](const juce::File& file) { writeCompressedOneHugeValue(file, juce::int64(3) << 30); },
         LoadSave::notCompatibleMessage},
        {"200 MB of keys (the framework adds each to a list it searches whole)",
         [](const juce::File& file) { writeSettingsOfKeys(file, juce::int64(200) << 20); },
         LoadSave::fileTooLargeMessage},
        {"more keys than the settings hold, within the size bound",
         [](const juce::File& file)
         {
             writeSettingsText(file, "<PROPERTIES>" +
                                         juce::String::repeatedString("<VALUE name=\"k\" val=\"\"/>",
                                                                      (int) StandaloneSettings::maxElements) +
                                         "</PROPERTIES>");
         },
         LoadSave::notCompatibleMessage},
        {"a device set-up with a word in it (the framework's writing of it as a value crashes)",
         [](const juce::File& file)
         {
             writeSettingsText(file, juce::String("<PROPERTIES><VALUE name=\"audioSetup\">") +
                                         deviceSetupWithAWordInIt + "</VALUE></PROPERTIES>");
         },
         LoadSave::notCompatibleMessage},
        {"another document", [](const juce::File& file) { writeSettingsText(file, "<settings inputTransform=\"\"/>"); },
         LoadSave::notCompatibleMessage},
        {"a document cut short",
         [](const juce::File& file) { writeSettingsText(file, "<PROPERTIES><VALUE name=\"windowX\" val=\"12\"/>"); },
         LoadSave::notCompatibleMessage},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = standaloneSettingsFile();
        file.getParentDirectory().deleteRecursively();
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        c.make(file);
        const auto before = fingerprintOf(file);

        const auto settings = readSettingsWithoutWaitingOn(file, productSettingsBound());

        const auto keptAs = StandaloneSettings::setAsideName(file, 1);
        ASSERT_TRUE(settings->getUnread().has_value());
        EXPECT_EQ(settings->getUnread()->reason, c.reason);
        EXPECT_TRUE(settings->getUnread()->setAside);
        EXPECT_EQ(settings->getUnread()->keptAs, keptAs);
        EXPECT_EQ(keptAs.getFileName(), "Larkmoor.settings.unreadable");
        EXPECT_EQ(fingerprintOf(keptAs), before) << "set aside with every byte";
        EXPECT_EQ(fingerprintOf(file), "missing");
        EXPECT_EQ(settings->getAllProperties().size(), 0);

        // The settings it then keeps take the file's place; what was set aside stays.
        settings->setValue("windowX", 40);
        ASSERT_TRUE(settings->save());
        EXPECT_EQ(StandaloneSettings(file, productSettingsBound()).getIntValue("windowX"), 40);
        EXPECT_EQ(fingerprintOf(keptAs), before);
    }
}

TEST(StandaloneSettings, aFileSetAsideEarlierIsKeptWhenAnotherIsSetAside)
{
    const auto file = standaloneSettingsFile();
    for (const char* text : {"first", "second", "third"})
    {
        writeSettingsText(file, text);
        EXPECT_TRUE(StandaloneSettings(file, productSettingsBound()).getUnread().has_value());
    }

    EXPECT_EQ(StandaloneSettings::setAsideName(file, 1).loadFileAsString(), "first");
    EXPECT_EQ(StandaloneSettings::setAsideName(file, 2).getFileName(), "Larkmoor.settings.unreadable-2");
    EXPECT_EQ(StandaloneSettings::setAsideName(file, 2).loadFileAsString(), "second");
    EXPECT_EQ(StandaloneSettings::setAsideName(file, 3).loadFileAsString(), "third");
}

TEST(StandaloneSettings, aFileThatCannotBeSetAsideIsNeverWrittenOver)
{
    // No name with ".unreadable" after this one's fits in a folder.
    const auto file = home().getChildFile(juce::String::repeatedString("s", 250));
    writeSettingsText(file, "not the settings");

    StandaloneSettings settings(file, productSettingsBound());
    ASSERT_TRUE(settings.getUnread().has_value());
    EXPECT_FALSE(settings.getUnread()->setAside);
    EXPECT_EQ(settings.getUnread()->keptAs, file);
    settings.setValue("windowX", 40);
    EXPECT_FALSE(settings.save());
    EXPECT_FALSE(settings.saveIfNeeded());
    EXPECT_EQ(file.loadFileAsString(), "not the settings");
}

TEST(StandaloneSettings, theFrameworksOwnFileIsReadAsItWas)
{
    // As the framework's properties file writes it: the device set-up as an element, every other
    // value as text.
    const auto file = standaloneSettingsFile();
    writeSettingsText(file, juce::String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                         "  <VALUE name=\"audioSetup\">\n    ") +
                                storedDeviceSetup +
                                "\n  </VALUE>\n"
                                "  <VALUE name=\"shouldMuteInput\" val=\"1\"/>\n"
                                "  <VALUE name=\"filterState\" val=\"12.VC5TLVKUiCSK2JRX6oS\"/>\n"
                                "  <VALUE name=\"windowX\" val=\"312\"/>\n"
                                "  <VALUE name=\"windowY\" val=\"-4\"/>\n"
                                "</PROPERTIES>\n");

    StandaloneSettings settings(file, productSettingsBound());
    EXPECT_FALSE(settings.getUnread().has_value());
    EXPECT_EQ(settings.getAllProperties().size(), 5);
    const auto setup = settings.getXmlValue("audioSetup");
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->isEquivalentTo(juce::parseXML(storedDeviceSetup).get(), false));
    EXPECT_TRUE(settings.getBoolValue("shouldMuteInput"));
    EXPECT_EQ(settings.getValue("filterState"), "12.VC5TLVKUiCSK2JRX6oS");
    EXPECT_EQ(settings.getIntValue("windowX"), 312);
    EXPECT_EQ(settings.getIntValue("windowY"), -4);
}

TEST(StandaloneSettings, theLargestSettingsItWritesAreReadBackWhole)
{
    // The plug-in's largest state, as the framework's player keeps it, beside a device set-up of
    // many MIDI inputs, a path of every kind of character and the window's place.
    juce::MemoryBlock chunk(PentaroAudioProcessor::maxStateTextBytes() + 9);
    juce::Random random(56);
    random.fillBitsRandomly(chunk.getData(), chunk.getSize());
    juce::XmlElement setup(*juce::parseXML(storedDeviceSetup));
    for (int input = 0; input < 200; ++input)
    {
        auto* midi = setup.createNewChildElement("MIDIINPUT");
        midi->setAttribute("name", "Keyboard \"" + juce::String(input) + "\" <&> \xc3\xa9t\xc3\xa9");
        midi->setAttribute("identifier", juce::String(input) + "-0");
    }
    const juce::StringPairArray written = [&]
    {
        juce::StringPairArray values;
        values.set("filterState", chunk.toBase64Encoding());
        values.set("audioSetup", setup.toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        values.set("shouldMuteInput", "1");
        values.set("lastStateFile", juce::CharPointer_UTF8("/home/user/Sta\xc3\xa4te \"&<>'\t/\xf0\x9f\x8e\xb9.state"));
        values.set("windowX", "-120");
        values.set("windowY", "1800");
        return values;
    }();

    const auto file = standaloneSettingsFile();
    {
        StandaloneSettings settings(file, productSettingsBound());
        for (const auto& key : written.getAllKeys())
            settings.setValue(key, written[key]);
        ASSERT_TRUE(settings.saveIfNeeded());
    }
    EXPECT_LE((size_t) file.getSize(), productSettingsBound());

    StandaloneSettings read(file, productSettingsBound());
    ASSERT_FALSE(read.getUnread().has_value()) << read.getUnread()->reason;
    EXPECT_EQ(read.getAllProperties().size(), written.size());
    for (const auto& key : written.getAllKeys())
        EXPECT_TRUE(read.getValue(key) == written[key]) << key;
    juce::MemoryBlock state;
    ASSERT_TRUE(state.fromBase64Encoding(read.getValue("filterState")));
    EXPECT_EQ(state, chunk);
}

TEST(StandaloneSettings, aWriteThatFailsKeepsThePreviousFile)
{
    const auto file = standaloneSettingsFile();
    StandaloneSettings settings(file, productSettingsBound());
    settings.setValue("windowX", 12);
    ASSERT_TRUE(settings.save());
    const auto before = fingerprintOf(file);

    settings.setValue("windowX", 13);
    bool saved = true;
    {
        const testing_support::FullDisk fullDisk(8);
        ASSERT_TRUE(fullDisk.isFull());
        saved = settings.saveIfNeeded();
    }

    EXPECT_FALSE(saved);
    EXPECT_EQ(fingerprintOf(file), before);
    EXPECT_EQ(StandaloneSettings(file, productSettingsBound()).getIntValue("windowX"), 12);
    EXPECT_TRUE(settings.saveIfNeeded()) << "what was not written is written at the next chance";
    EXPECT_EQ(StandaloneSettings(file, productSettingsBound()).getIntValue("windowX"), 13);
}

TEST(StandaloneSettings, valuesThatWouldBeWrittenLargerThanItReadsAreNotWritten)
{
    // A hand-made file within the bound whose value holds characters the writer spells as
    // references (">" as four bytes): read whole, but written it would be past the bound and
    // refused at the next start. It is not written; the file keeps what it held, and the next
    // start reads it as before.
    const auto file = standaloneSettingsFile();
    const auto bound = productSettingsBound();
    const juce::String start = "<PROPERTIES><VALUE name=\"note\" val=\"";
    const juce::String end = "\"/></PROPERTIES>";
    const auto value = juce::String::repeatedString(">", (int) (bound - 64));
    writeSettingsText(file, start + value + end);
    ASSERT_LE((size_t) file.getSize(), bound);
    const auto before = fingerprintOf(file);

    StandaloneSettings settings(file, bound);
    ASSERT_FALSE(settings.getUnread().has_value()) << settings.getUnread()->reason;
    settings.setValue("windowX", 5);
    EXPECT_FALSE(settings.saveIfNeeded());
    EXPECT_EQ(fingerprintOf(file), before);
    EXPECT_FALSE(StandaloneSettings(file, bound).getUnread().has_value());
}

TEST(StandaloneSettings, aValueWhoseMarkupCannotBeWrittenAsItsElementIsKeptAsText)
{
    // Markup in a value is written as its element, unless the element could not be read back:
    // then it is written as the text it is, and read back the same.
    const auto file = standaloneSettingsFile();
    const auto bound = productSettingsBound();
    {
        StandaloneSettings settings(file, bound);
        settings.setValue("audioSetup", deviceSetupWithAWordInIt);
        settings.setValue("windowX", 5);
        ASSERT_TRUE(settings.save());
    }
    StandaloneSettings reread(file, bound);
    ASSERT_FALSE(reread.getUnread().has_value()) << reread.getUnread()->reason;
    EXPECT_EQ(reread.getValue("audioSetup"), deviceSetupWithAWordInIt);
    EXPECT_EQ(reread.getIntValue("windowX"), 5);
    const auto setup = reread.getXmlValue("audioSetup");
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->getNumChildElements(), 3);
}
