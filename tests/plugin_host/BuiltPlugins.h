// The plug-ins this build made, and how a host finds one of them among everything installed: by
// its identity, never by its position in what a scan returns (a musician's machine holds other
// plug-ins, and the framework's LV2 search lists every installed bundle).

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace built_plugins
{
    struct BuiltPlugin
    {
        juce::String product;
        juce::String variant;
        juce::String maker;
        juce::String code; // four characters
        juce::String uri;  // LV2
        juce::String format;
        juce::String path;
        /** The name hosts list it under. */
        juce::String name;
    };

    inline void PrintTo(const BuiltPlugin& plugin, std::ostream* out)
    {
        *out << plugin.product << " " << plugin.variant << " " << plugin.format << " " << plugin.path;
    }

    /** One entry per built plug-in file, from the build's entries (product, variant, maker, code,
        LV2 URI, the VST3, LV2 and VST 2 files, name; empty fields for formats not built). */
    inline std::vector<BuiltPlugin> builtPlugins()
    {
        const char* formats[] = {"VST3", "LV2", "VST"};
        std::vector<BuiltPlugin> result;
        for (const auto& entry : juce::StringArray::fromTokens(LARKMOOR_PLUGINS, ",", ""))
        {
            const auto fields = juce::StringArray::fromTokens(entry, "|", "");
            constexpr int firstFile = 5;
            constexpr int nameField = firstFile + 3;
            for (int f = 0; f < 3 && f + firstFile < fields.size(); ++f)
                if (fields[f + firstFile].isNotEmpty())
                    result.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], formats[f],
                                      fields[f + firstFile], fields[nameField]});
        }
        return result;
    }

    inline std::string testName(const BuiltPlugin& plugin)
    {
        return (plugin.product + "_" + plugin.variant + "_" + plugin.format).toStdString();
    }

    inline std::unique_ptr<juce::AudioPluginFormat> makeFormat(const juce::String& name)
    {
        if (name == "VST3")
            return std::make_unique<juce::VST3PluginFormat>();
        if (name == "LV2")
            return std::make_unique<juce::LV2PluginFormat>();
        return std::make_unique<juce::VSTPluginFormat>();
    }

    /** Whether `description` is `plugin` itself: its maker, and what identifies it in its format
        (the LV2 URI or the VST3 bundle with the plug-in's name; the VST 2 plug-in code, where the
        framework names the description after the file). */
    inline bool isThePlugin(const juce::PluginDescription& description, const BuiltPlugin& plugin)
    {
        if (description.manufacturerName != plugin.maker)
            return false;
        if (plugin.format == "VST")
        {
            int code = 0;
            for (int i = 0; i < 4; ++i)
                code = (code << 8) | (plugin.code[i] & 0xff);
            return description.uniqueId == code && description.fileOrIdentifier == plugin.path;
        }
        if (description.name != plugin.name)
            return false;
        return description.fileOrIdentifier == (plugin.format == "LV2" ? plugin.uri : plugin.path);
    }

    /** The URI of the decoy that stands beside `plugin` in the user's LV2 folder. */
    inline juce::String decoyUri(const BuiltPlugin& plugin)
    {
        return plugin.uri + "-decoy";
    }

    /** A copy of the built LV2 bundle under another URI, in the user's LV2 folder (HOME is the
        test's own): same name, same maker, same binary; only its URI tells it apart. */
    inline void installDecoy(const BuiltPlugin& plugin)
    {
        if (plugin.format != "LV2")
            return;
        const juce::File bundle(plugin.path);
        const auto decoy = juce::File("~/.lv2").getChildFile(bundle.getFileNameWithoutExtension() + "Decoy.lv2");
        ASSERT_TRUE(decoy.createDirectory());
        for (const auto& file : bundle.findChildFiles(juce::File::findFiles, false))
        {
            const auto copy = decoy.getChildFile(file.getFileName());
            if (file.hasFileExtension("ttl"))
                ASSERT_TRUE(copy.replaceWithText(file.loadFileAsString().replace(plugin.uri, decoyUri(plugin))));
            else
                ASSERT_TRUE(file.createSymbolicLink(copy, true));
        }
    }

    /** What a host's scan of the plug-in's file finds: LV2 plug-ins are named by URI, and the
        search of the bundle's folder gives every installed plug-in's URI (the framework loads the
        system's and the user's folders too). */
    struct Scan
    {
        juce::StringArray identifiers;
        juce::OwnedArray<juce::PluginDescription> found;

        /** The plug-in's own description when exactly one found is it, else nullptr. */
        const juce::PluginDescription* own = nullptr;
        /** Every description found, for a failure's message. */
        juce::String listing;
    };

    inline Scan scan(juce::AudioPluginFormat& format, const BuiltPlugin& plugin)
    {
        Scan result;
        result.identifiers = juce::StringArray(plugin.path);
        if (plugin.format == "LV2")
            result.identifiers = format.searchPathsForPlugins(
                juce::FileSearchPath(juce::File(plugin.path).getParentDirectory().getFullPathName()), false, false);
        for (const auto& identifier : result.identifiers)
            format.findAllTypesForFile(result.found, identifier);

        juce::StringArray names;
        int matches = 0;
        for (const auto* description : result.found)
        {
            names.add(description->name + " <" + description->fileOrIdentifier + ">");
            if (isThePlugin(*description, plugin))
            {
                result.own = description;
                ++matches;
            }
        }
        if (matches != 1)
            result.own = nullptr;
        result.listing = plugin.path + " among: " + names.joinIntoString(", ");
        return result;
    }
}
