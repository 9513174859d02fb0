/*
 * Adapts the plug-in model to the generator's host interface. Most methods read or write one model
 * field or forward to one model call; the others show dialogs, pull the embedded script out of the
 * binary resources, or run an offline render. renderOffline is the one with an order of steps: it
 * swaps in a seeded random source and puts the engine into offline mode with its own tempo. It
 * then runs one block through processBlock, stops playback, restores each swapped value and
 * returns the recorder's file. Folder settings share the model's string settings with
 * getStringVariable, and each write is saved at once.
 */
#include "app/PluginModelGeneratorHost.h"

#include "app/BinaryResources.h"
#include "app/FileDialogs.h"
#include "app/PluginModel.h"
#include "app/UserDialogs.h"
#include "core/BuildFlavour.h"
#include "engine/MidiFileRecorder.h"
#include "engine/SeededRandomSource.h"

#include <limits>
#include <string>

juce::String PluginModelGeneratorHost::getStringVariable(const juce::String& key) const
{
    // A missing key gives an empty string instead of adding an entry; getFolderSetting does the
    // same lookup.
    return model.stringSettings.contains(key) ? model.stringSettings[key] : juce::String();
}

int PluginModelGeneratorHost::getIntVariable(const juce::String& key) const
{
    return model.getIntVariable(key);
}

bool PluginModelGeneratorHost::isDeveloperMode() const
{
    return model.devMode;
}

juce::String PluginModelGeneratorHost::getEmbeddedGeneratorScript() const
{
    // The script resource is "extraData" + product name + "_txt".
    const auto name = "extraData" + BuildFlavour::productName() + "_txt";
    int size = 0;
    // The lookup fills in size; a null pointer means there is no resource of that name, and the
    // script is then empty.
    const char* data = BinaryData::getNamedResource(name.toRawUTF8(), size);
    if (data == nullptr)
        return {};

    // One character per byte: bytes from 0x80 up are Latin-1 characters, written here as UTF-8.
    std::string utf8;
    // Reserves room for the bytes plus one more for every eight of them, as headroom for the
    // two-byte characters; needing more only makes the string grow.
    utf8.reserve((size_t) size + (size_t) size / 8);
    // Stops at the first zero byte, so a resource with a zero inside yields only the text before
    // it.
    for (int i = 0; i < size && data[i] != 0; ++i)
    {
        const auto byte = (unsigned char) data[i];
        if (byte < 0x80)
            utf8.push_back((char) byte);
        else
        {
            // A byte of 0x80 or more becomes two bytes: for 0xE9, 0xC0 | (0xE9 >> 6) gives 0xC3
            // and 0x80 | (0xE9 & 0x3F) gives 0xA9.
            utf8.push_back((char) (0xC0 | (byte >> 6)));
            utf8.push_back((char) (0x80 | (byte & 0x3F)));
        }
    }
    return juce::String::fromUTF8(utf8.data(), (int) utf8.size());
}

void PluginModelGeneratorHost::setGeneratorTempo(double beatsPerMinute)
{
    model.generatorTempo = beatsPerMinute;
}

void PluginModelGeneratorHost::recalculateEngineTiming()
{
    model.calculateTickAdder(false);
}

void PluginModelGeneratorHost::showNotice(NoticeIcon icon, const juce::String& title, const juce::String& message)
{
    // Only the warning icon is mapped; any other NoticeIcon shows with no icon.
    UserDialogs::get().showNotice(icon == NoticeIcon::warning ? UserDialogs::Icon::warning : UserDialogs::Icon::none,
                                  title, message, "OK", model.editor);
}

ModelContext& PluginModelGeneratorHost::getModelContext()
{
    return model;
}

LoadSave& PluginModelGeneratorHost::getLoadSave()
{
    return *model.loadSave;
}

void PluginModelGeneratorHost::setCurrentPageNumber(int pageNumber, bool force)
{
    model.setCurrentPageNumber(pageNumber, force);
}

PageModel* PluginModelGeneratorHost::getCurrentPage()
{
    return model.getCurrentPage();
}

double PluginModelGeneratorHost::getSampleRate() const
{
    return model.sampleRate;
}

PageModel* PluginModelGeneratorHost::getPage(int index)
{
    // The index is checked against the page count, so -1 or pages.size() gives null instead of a
    // read past the end.
    return juce::isPositiveAndBelow(index, model.pages.size()) ? model.pages[index] : nullptr;
}

void PluginModelGeneratorHost::setInstanceTransformer(const juce::String& text)
{
    model.inputTransformer.setValuesFromString(text);
}

std::optional<juce::MidiFile> PluginModelGeneratorHost::renderOffline(const OfflineRender& render)
{
    // The engine takes its block length as an int; a longer render is refused rather than cut.
    if (render.numSamples < 0 || render.numSamples > std::numeric_limits<int>::max())
        return std::nullopt;

    auto& recorder = *model.midiFileRecorder;
    // Set before the block runs, so the recording carries this render's name.
    recorder.trackName = render.recorderName;

    // Sequencers take their random numbers from a source seeded for this render. It lives as long
    // as this object: a sequencer left running by a render keeps its reference.
    renderRandom = SeededRandomSource(render.randomSeed);
    // Kept so that the source the engine used before the render is put back when it ends,
    // completed or not.
    auto* const previousRandom = model.engineRandomSource;
    model.engineRandomSource = &renderRandom;

    // This thread prepared the pages; the engine plays what is published of them.
    model.pageEngine.publishPageSnapshots();
    model.offlineRender = true;
    model.pageEngine.offlineTempo = render.tempo;
    model.calculateTickAdder(false);
    model.resetTickClock();
    juce::MidiBuffer input(render.input);
    // The whole render is one block of numSamples samples, which is why the range check above
    // bounds it by int.
    model.processBlock((int) render.numSamples, input, nullptr, &model, &render.chordChanges);

    // An abandoned run drops its recording; nothing of it may reach a patch.
    const bool completed = recorder.recording.load();
    if (completed)
    {
        const double lastTick = (double) render.totalTicks;
        // Two events are added at two ticks and one tick before the last tick: with totalTicks 960
        // they land at 958 and 959.
        recorder.sequence.addEvent(juce::MidiMessage(0xe0, 0x02, 0x40), lastTick - 2.0);
        recorder.sequence.addEvent(juce::MidiMessage(0xe0, 0x00, 0x40), lastTick - 1.0);
    }
    // This teardown runs whether or not the render completed, so an abandoned render also leaves
    // the model out of offline mode and back on its own random source.
    model.hostStopsPlaying();
    model.offlineRender = false;
    model.pageEngine.offlineTempo = 0.0;
    model.engineRandomSource = previousRandom;

    if (!completed)
        return std::nullopt;
    return recorder.midiFile;
}

void PluginModelGeneratorHost::abortOfflineRender()
{
    // Only raises the model's abort flag; it neither waits for a running render to stop nor clears
    // the flag.
    model.abortRender = true;
}

bool PluginModelGeneratorHost::runWithProgress(const juce::String& title, bool canCancel,
                                               const std::function<void(ProgressTask&)>& job)
{
    // Centred on the plug-in window while one is open.
    return UserDialogs::get().runWithProgress(title, canCancel, job, model.fullScreenComponent);
}

std::unique_ptr<GeneratorHost::OpenChooser>
PluginModelGeneratorHost::chooseFolder(const juce::String& title, const juce::String& startFolder,
                                       std::function<void(const juce::String&)> onChosen)
{
    // Holds the dialog, so the dialog lives exactly as long as the object handed back to the
    // generator.
    struct Chooser final : OpenChooser
    {
        std::unique_ptr<FileDialogs::OpenDialog> dialog;
    };

    FileDialogs::Request request;
    request.title = title;
    request.filePatterns = "*.*";
    request.mode = FileDialogs::Mode::chooseFolder;
    request.window = model.editor;
    request.owner = &model;
    // A start folder that is relative or doesn't exist is ignored, and the dialog keeps its
    // default starting point.
    if (juce::File::isAbsolutePath(startFolder) && juce::File(startFolder).exists())
        request.startingPoint = juce::File(startFolder);
    auto chooser = std::make_unique<Chooser>();
    chooser->dialog = FileDialogs::get().launchAsync(request,
                                                     [onChosen = std::move(onChosen)](const juce::URL& chosen) {
                                                         // A cancelled dialog or a location that isn't a
                                                         // local file reaches onChosen as an empty string.
                                                         onChosen(chosen.isEmpty() || !chosen.isLocalFile()
                                                                      ? juce::String()
                                                                      : chosen.getLocalFile().getFullPathName());
                                                     });
    return chooser;
}

juce::String PluginModelGeneratorHost::getFolderSetting(const juce::String& key) const
{
    return model.stringSettings.contains(key) ? model.stringSettings[key] : juce::String();
}

void PluginModelGeneratorHost::setFolderSetting(const juce::String& key, const juce::String& folder)
{
    model.stringSettings.set(key, folder);
    // The settings are written on every call rather than batched.
    model.loadSave->saveSettings();
}
