#pragma once

// A small LV2 host on lilv: loads one plug-in of one bundle by URI, restores a state, and runs
// blocks with `time:Position` atoms and MIDI in its event input, returning the MIDI of its event
// output. No framework code: the plug-in under test brings its own.

#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/** The properties common LV2 hosts put in a `time:Position` (never `time:beat`). */
struct Lv2TimePosition
{
    int64_t bar = 0;
    float barBeat = 0.0f;
    float beatsPerBar = 4.0f;
    int32_t beatUnit = 4;
    float beatsPerMinute = 120.0f;
    int64_t frame = 0;
    float speed = 0.0f;
};

struct Lv2MidiEvent
{
    int64_t frame;
    std::vector<uint8_t> bytes;
};

/** What the bundle's data says of the plug-in. */
struct Lv2PluginData
{
    bool found = false;
    std::string name;
    /** The maintainer's name, homepage and mailbox ("" when the data names none). */
    std::string authorName;
    std::string authorHomepage;
    std::string authorEmail;
    std::vector<std::string> presetLabels;
};

/** The plug-in's X11 user interface, as the bundle's data names it. */
struct Lv2X11Ui
{
    std::string uri;
    std::string binaryPath;
    std::string bundlePath;
};

/** Reads the data of the plug-in `pluginUri` in the bundle at `bundlePath` (only that bundle). */
Lv2PluginData readLv2PluginData(const std::string& bundlePath, const std::string& pluginUri);

class Lv2Runner
{
public:
    Lv2Runner(const std::string& bundlePath, const std::string& pluginUri, double sampleRate, int blockSize);
    ~Lv2Runner();

    /** Empty when the plug-in is instantiated and its ports connected. */
    const std::string& error() const;

    /** Restores the state property `key` (an atom:String) through the plug-in's state interface. */
    bool restoreStringState(const std::string& key, const std::string& value);

    /** The plug-in's X11 user interface; none when the data names none. */
    std::optional<Lv2X11Ui> x11Ui() const;

    /** The plug-in's own handle, which a user interface with instance access is given. */
    void* instanceHandle() const;

    /** The host's map of URIs, which the user interface shares with the plug-in. */
    LV2_URID_Map* uridMap();

    /** Runs one block with `position` (when given) and `midiIn` at frame 0; returns the MIDI sent. */
    std::vector<Lv2MidiEvent> run(const std::optional<Lv2TimePosition>& position,
                                  const std::vector<std::vector<uint8_t>>& midiIn);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
