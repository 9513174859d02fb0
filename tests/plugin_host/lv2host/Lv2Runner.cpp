/*
 * Hosts one LV2 plug-in through lilv for tests. Each entry point loads only the given bundle into
 * a lilv world of its own. `readLv2PluginData` reads the plug-in's descriptive data and preset
 * labels. `Lv2Runner` instantiates the plug-in with URID map and unmap, options and bounded-block
 * features, and connects each audio, control and atom port to buffers owned by `Impl`. `Impl` also
 * owns the URID table shared by the plug-in, the forge and a user interface, so a URI keeps one
 * number across construction, state restore and every run. `run` forges a `time:Position` object
 * and the MIDI into the input sequence, offers the output as an empty chunk, runs one block and
 * collects the MIDI the plug-in wrote; without an instance, `run` and `restoreStringState` do
 * nothing.
 */
#include "Lv2Runner.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace
{
    // Bytes per atom buffer: the forge writes the input sequence into at most this many bytes, and
    // the output is offered to the plug-in as a chunk of this size less its atom header.
    constexpr size_t eventBufferBytes = 65536;

    /** Atom buffers, aligned for the atoms in them. */
    struct EventBuffer
    {
        // Held as 64-bit words so the buffer starts 8-byte aligned, as atoms require: 65536 / 8 =
        // 8192 words, zero-initialised.
        std::vector<uint64_t> words = std::vector<uint64_t>(eventBufferBytes / sizeof(uint64_t));
        void* data() { return words.data(); }
        // The same storage read as a sequence header; `run` uses it to prepare and then walk the
        // output.
        LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*>(words.data()); }
    };
}

namespace
{
    /** Loads the one bundle: the machine may hold other LV2 plug-ins, and loading them is not the
        test. */
    const LilvPlugin* loadPlugin(LilvWorld* world, const std::string& bundlePath, const std::string& pluginUri)
    {
        // lilv takes a bundle as a folder URI ending in a slash: "/tmp/x.lv2" becomes
        // "/tmp/x.lv2/", and an empty path becomes "/".
        std::string folder = bundlePath;
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, folder.c_str());
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        LilvNode* uri = lilv_new_uri(world, pluginUri.c_str());
        // Null when the loaded data names no plug-in with this URI; the plug-in belongs to `world`
        // and is valid only while that world lives.
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        return plugin;
    }

    // Takes ownership of `node` and frees it; a null node gives "". The lilv getters passed in
    // return nodes the caller must free.
    std::string textOf(LilvNode* node)
    {
        std::string text = node != nullptr ? lilv_node_as_string(node) : "";
        lilv_node_free(node);
        return text;
    }
}

Lv2PluginData readLv2PluginData(const std::string& bundlePath, const std::string& pluginUri)
{
    Lv2PluginData data;
    // A world used only for this call and freed before returning, so every value in `data` is a
    // copied string.
    LilvWorld* world = lilv_world_new();
    if (const LilvPlugin* plugin = loadPlugin(world, bundlePath, pluginUri))
    {
        data.found = true;
        data.name = textOf(lilv_plugin_get_name(plugin));
        data.authorName = textOf(lilv_plugin_get_author_name(plugin));
        data.authorHomepage = textOf(lilv_plugin_get_author_homepage(plugin));
        data.authorEmail = textOf(lilv_plugin_get_author_email(plugin));
        LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
        LilvNode* label = lilv_new_uri(world, LILV_NS_RDFS "label");
        // Presets are resources related to the plug-in with the type `pset:Preset`; their data may
        // live in files of their own, so each one is loaded before its label is looked up.
        LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
        LILV_FOREACH(nodes, i, presets)
        {
            const LilvNode* preset = lilv_nodes_get(presets, i);
            lilv_world_load_resource(world, preset);
            LilvNodes* labels = lilv_world_find_nodes(world, preset, label, nullptr);
            // One entry per preset, in lilv's order: a preset without an `rdfs:label` gives "",
            // and when there are several labels the first is used.
            data.presetLabels.push_back(labels != nullptr && lilv_nodes_size(labels) > 0
                                            ? lilv_node_as_string(lilv_nodes_get_first(labels))
                                            : "");
            lilv_nodes_free(labels);
        }
        lilv_nodes_free(presets);
        lilv_node_free(label);
        lilv_node_free(presetClass);
    }
    lilv_world_free(world);
    return data;
}

// Its address is the handle of the URID features and of the state retrieve callback, so it lives
// behind the `unique_ptr` and never moves.
struct Lv2Runner::Impl
{
    std::string error;
    // The map feature may be called from any thread the plug-in or its user interface uses, so
    // `map` and `unmapUri` both take this lock.
    std::mutex uridLock;
    // URIDs start at 1: a URI's number is its index in `uridNames` plus one, and 0 is never handed
    // out, since LV2 reserves it for no URID.
    std::map<std::string, LV2_URID> urids;
    std::vector<std::string> uridNames;

    LV2_URID map(const char* uri)
    {
        const std::lock_guard<std::mutex> lock(uridLock);
        // The candidate number is `size() + 1` before insertion, so the first URI gets 1 and the
        // second 2. A repeated URI finds its existing entry, keeps its number and appends nothing.
        auto [it, added] = urids.emplace(uri, (LV2_URID) urids.size() + 1);
        if (added)
            uridNames.push_back(uri);
        return it->second;
    }

    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) { return static_cast<Impl*>(handle)->map(uri); }
    static const char* unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        auto* self = static_cast<Impl*>(handle);
        const std::lock_guard<std::mutex> lock(self->uridLock);
        // Any number outside 1..count, including 0, gives null.
        return urid >= 1 && urid <= self->uridNames.size() ? self->uridNames[urid - 1].c_str() : nullptr;
    }

    LV2_URID_Map mapFeatureData{this, &Impl::mapUri};
    LV2_URID_Unmap unmapFeatureData{this, &Impl::unmapUri};
    // Storage the options entries point at; it must outlive the instance that reads them.
    int32_t maxBlockLength = 0;
    float sampleRateOption = 0.0f;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature{LV2_URID__map, &mapFeatureData};
    LV2_Feature unmapFeature{LV2_URID__unmap, &unmapFeatureData};
    // Its data is set in the constructor once `options` is filled, because only then is the
    // vector's buffer address known.
    LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
    // Carries no data: it tells the plug-in that every run stays within the maximum block length.
    LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    // Null-terminated; used for instantiation and again for state restore.
    std::vector<const LV2_Feature*> features;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    int blockSize = 0;
    // One buffer per port index, whatever the port's kind; only audio ports get theirs connected.
    // Neither this vector nor `controls` is resized after connection, so the connected pointers
    // stay valid.
    std::vector<std::vector<float>> audio;
    // One value per port index; only control ports are connected to their entry.
    std::vector<float> controls;
    EventBuffer input, output;
    LV2_Atom_Forge forge{};

    // Copied here by `restoreStringState` because its retrieve callback captures nothing and
    // reaches them through the handle.
    std::string stateKey, stateValue;
};

// On each failure it sets `error` and returns early, so anything after that step keeps its default
// (for example no instance, or an instance that is never activated).
Lv2Runner::Lv2Runner(const std::string& bundlePath, const std::string& pluginUri, double sampleRate, int blockSize)
    : impl(std::make_unique<Impl>())
{
    auto& d = *impl;
    d.blockSize = blockSize;
    d.world = lilv_world_new();
    // Kept even when null, so `x11Ui` can tell that nothing was found.
    const LilvPlugin* plugin = d.plugin = loadPlugin(d.world, bundlePath, pluginUri);
    if (plugin == nullptr)
    {
        d.error = "no plug-in " + pluginUri + " in " + bundlePath;
        return;
    }

    // The one block size serves as both maximum and nominal length; `run` always runs exactly
    // `blockSize` frames.
    d.maxBlockLength = blockSize;
    d.sampleRateOption = (float) sampleRate;
    // Each value points into `Impl`, typed through the same URID map the plug-in gets; the
    // all-zero last entry ends the array.
    d.options = {
        {LV2_OPTIONS_INSTANCE, 0, d.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), d.map(LV2_ATOM__Int),
         &d.maxBlockLength},
        {LV2_OPTIONS_INSTANCE, 0, d.map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), d.map(LV2_ATOM__Int),
         &d.maxBlockLength},
        {LV2_OPTIONS_INSTANCE, 0, d.map("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof(float),
         d.map(LV2_ATOM__Float), &d.sampleRateOption},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    d.optionsFeature.data = d.options.data();
    d.features = {&d.mapFeature, &d.unmapFeature, &d.optionsFeature, &d.boundedFeature, nullptr};

    // Null when the plug-in cannot be instantiated with these features; the host then stops with
    // that error.
    d.instance = lilv_plugin_instantiate(plugin, sampleRate, d.features.data());
    if (d.instance == nullptr)
    {
        d.error = "the plug-in did not instantiate";
        return;
    }

    LilvNode* audioClass = lilv_new_uri(d.world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri(d.world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri(d.world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri(d.world, LV2_CORE__InputPort);
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // Every port index gets a zeroed buffer of `blockSize` floats, used or not.
    d.audio.resize(ports, std::vector<float>((size_t) blockSize, 0.0f));
    d.controls.resize(ports, 0.0f);
    std::vector<float> defaults(ports, 0.0f);
    // lilv fills each port's default; a port without one gets NaN.
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    bool hasInput = false, hasOutput = false;
    for (uint32_t index = 0; index < ports; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        // A port that does not declare itself an input is treated as an output.
        const bool isInput = lilv_port_is_a(plugin, port, inputClass);
        if (lilv_port_is_a(plugin, port, audioClass))
            lilv_instance_connect_port(d.instance, index, d.audio[index].data());
        else if (lilv_port_is_a(plugin, port, atomClass))
        {
            // All atom inputs share `d.input` and all atom outputs share `d.output`; `run` fills
            // and reads just those two buffers.
            lilv_instance_connect_port(d.instance, index, isInput ? d.input.data() : d.output.data());
            (isInput ? hasInput : hasOutput) = true;
        }
        else if (lilv_port_is_a(plugin, port, controlClass))
        {
            // NaN (no default declared) becomes 0.
            d.controls[index] = std::isnan(defaults[index]) ? 0.0f : defaults[index];
            lilv_instance_connect_port(d.instance, index, &d.controls[index]);
        }
    }
    lilv_node_free(audioClass);
    lilv_node_free(controlClass);
    lilv_node_free(atomClass);
    lilv_node_free(inputClass);
    // Without both event ports the instance stays unactivated and `error` is set; activation needs
    // every port already connected.
    if (!hasInput || !hasOutput)
    {
        d.error = "the plug-in has no event input and output";
        return;
    }
    // The forge uses the same map, so the types it writes carry the numbers the plug-in knows.
    lv2_atom_forge_init(&d.forge, &d.mapFeatureData);
    lilv_instance_activate(d.instance);
}

// Deactivates before freeing the instance, and frees the world last, because the plug-in data
// belongs to it.
Lv2Runner::~Lv2Runner()
{
    if (impl->instance != nullptr)
    {
        lilv_instance_deactivate(impl->instance);
        lilv_instance_free(impl->instance);
    }
    lilv_world_free(impl->world);
}

const std::string& Lv2Runner::error() const
{
    return impl->error;
}

// The first user interface of type `ui:X11UI`; its binary and bundle URIs are turned into file
// paths and copied into strings before lilv's copies are freed.
std::optional<Lv2X11Ui> Lv2Runner::x11Ui() const
{
    auto& d = *impl;
    if (d.plugin == nullptr)
        return std::nullopt;
    std::optional<Lv2X11Ui> found;
    LilvUIs* uis = lilv_plugin_get_uis(d.plugin);
    LilvNode* x11Class = lilv_new_uri(d.world, LV2_UI__X11UI);
    LILV_FOREACH(uis, i, uis)
    {
        const LilvUI* ui = lilv_uis_get(uis, i);
        if (!lilv_ui_is_a(ui, x11Class))
            continue;
        char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
        found = Lv2X11Ui{lilv_node_as_uri(lilv_ui_get_uri(ui)), binary, bundle};
        lilv_free(binary);
        lilv_free(bundle);
        break;
    }
    lilv_node_free(x11Class);
    lilv_uis_free(uis);
    return found;
}

void* Lv2Runner::instanceHandle() const
{
    // The plug-in's `LV2_Handle`, which a user interface asking for instance access receives.
    return impl->instance != nullptr ? lilv_instance_get_handle(impl->instance) : nullptr;
}

LV2_URID_Map* Lv2Runner::uridMap()
{
    // Points into `Impl`, so it is valid for as long as this runner.
    return &impl->mapFeatureData;
}

// False without an instance, without a state interface, or without its `restore`; otherwise true
// only when `restore` reports `LV2_STATE_SUCCESS`.
bool Lv2Runner::restoreStringState(const std::string& key, const std::string& value)
{
    auto& d = *impl;
    if (d.instance == nullptr)
        return false;
    const auto* state =
        static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(d.instance, LV2_STATE__interface));
    if (state == nullptr || state->restore == nullptr)
        return false;
    d.stateKey = key;
    d.stateValue = value;
    const auto retrieve = [](LV2_State_Handle handle, uint32_t requested, size_t* size, uint32_t* type,
                             uint32_t* flags) -> const void*
    {
        auto* self = static_cast<Impl*>(handle);
        // Any other key yields null (no value). For the key, the size counts the terminating null
        // that an `atom:String` body carries: "abc" gives 4.
        if (requested != self->map(self->stateKey.c_str()))
            return nullptr;
        *size = self->stateValue.size() + 1;
        *type = self->map(LV2_ATOM__String);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return self->stateValue.c_str();
    };
    // `d` is the handle the callback reads, flags are 0, and the features are those given at
    // instantiation.
    return state->restore(lilv_instance_get_handle(d.instance), retrieve, &d, 0, d.features.data()) ==
           LV2_STATE_SUCCESS;
}

// Returns no events when there is no instance.
std::vector<Lv2MidiEvent> Lv2Runner::run(const std::optional<Lv2TimePosition>& position,
                                         const std::vector<std::vector<uint8_t>>& midiIn)
{
    auto& d = *impl;
    std::vector<Lv2MidiEvent> sent;
    if (d.instance == nullptr)
        return sent;

    // The forge is pointed at the start of the input buffer on every call, so each block's
    // sequence overwrites the previous one.
    lv2_atom_forge_set_buffer(&d.forge, static_cast<uint8_t*>(d.input.data()), eventBufferBytes);
    LV2_Atom_Forge_Frame sequenceFrame;
    // A unit of 0 makes event times audio frames.
    lv2_atom_forge_sequence_head(&d.forge, &sequenceFrame, 0);
    if (position)
    {
        // The position comes first and everything is at frame 0, so the plug-in sees the position
        // before any MIDI in the same block.
        lv2_atom_forge_frame_time(&d.forge, 0);
        LV2_Atom_Forge_Frame objectFrame;
        // A blank object (id 0) of type `time:Position`; each key is followed by a value of the
        // type that property takes.
        lv2_atom_forge_object(&d.forge, &objectFrame, 0, d.map(LV2_TIME__Position));
        lv2_atom_forge_key(&d.forge, d.map(LV2_TIME__frame));
        lv2_atom_forge_long(&d.forge, position->frame);
        lv2_atom_forge_key(&d.forge, d.map(LV2_TIME__speed));
        lv2_atom_forge_float(&d.forge, position->speed);
        lv2_atom_forge_key(&d.forge, d.map(LV2_TIME__barBeat));
        lv2_atom_forge_float(&d.forge, position->barBeat);
        lv2_atom_forge_key(&d.forge, d.map(LV2_TIME__bar));
        lv2_atom_forge_long(&d.forge, position->bar);
        lv2_atom_forge_key(&d.forge, d.map(LV2_TIME__beatUnit));
        lv2_atom_forge_int(&d.forge, position->beatUnit);
        lv2_atom_forge_key(&d.forge, d.map(LV2_TIME__beatsPerBar));
        lv2_atom_forge_float(&d.forge, position->beatsPerBar);
        lv2_atom_forge_key(&d.forge, d.map(LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float(&d.forge, position->beatsPerMinute);
        lv2_atom_forge_pop(&d.forge, &objectFrame);
    }
    for (const auto& bytes : midiIn)
    {
        lv2_atom_forge_frame_time(&d.forge, 0);
        // An atom header with the byte count and `midi:MidiEvent` type, followed by the raw bytes
        // exactly as given.
        lv2_atom_forge_atom(&d.forge, (uint32_t) bytes.size(), d.map(LV2_MIDI__MidiEvent));
        lv2_atom_forge_write(&d.forge, bytes.data(), (uint32_t) bytes.size());
    }
    // Closing the frame sets the sequence's total size.
    lv2_atom_forge_pop(&d.forge, &sequenceFrame);

    // An output sequence starts as an empty chunk the size of the buffer.
    auto* out = d.output.sequence();
    // Must be reset before every run, because the plug-in replaced this header with its own
    // sequence last time. The chunk size is 65536 − 8 = 65528 bytes.
    out->atom.type = d.map(LV2_ATOM__Chunk);
    out->atom.size = (uint32_t) (eventBufferBytes - sizeof(LV2_Atom));

    lilv_instance_run(d.instance, (uint32_t) d.blockSize);

    // Events of any other type in the output are skipped.
    const LV2_URID midiType = d.map(LV2_MIDI__MidiEvent);
    LV2_ATOM_SEQUENCE_FOREACH(out, event)
    {
        if (event->body.type != midiType)
            continue;
        const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&event->body));
        // The frame is the event's offset within this block; the bytes are copied out of the
        // buffer that the next run reuses.
        sent.push_back({event->time.frames, std::vector<uint8_t>(bytes, bytes + event->body.size)});
    }
    return sent;
}
