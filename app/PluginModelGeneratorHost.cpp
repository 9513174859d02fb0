#include "app/PluginModelGeneratorHost.h"

#include "app/BinaryResources.h"
#include "app/PluginModel.h"
#include "app/UserDialogs.h"
#include "core/BuildFlavour.h"

#include <string>

juce::String PluginModelGeneratorHost::getStringVariable(const juce::String& key) const
{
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
    const char* data = BinaryData::getNamedResource(name.toRawUTF8(), size);
    if (data == nullptr)
        return {};

    // One character per byte: bytes from 0x80 up are Latin-1 characters, written here as UTF-8.
    std::string utf8;
    utf8.reserve((size_t) size + (size_t) size / 8);
    for (int i = 0; i < size && data[i] != 0; ++i)
    {
        const auto byte = (unsigned char) data[i];
        if (byte < 0x80)
            utf8.push_back((char) byte);
        else
        {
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
    UserDialogs::get().showNotice(icon == NoticeIcon::warning ? UserDialogs::Icon::warning : UserDialogs::Icon::none,
                                  title, message);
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
