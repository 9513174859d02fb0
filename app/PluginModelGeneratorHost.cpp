#include "app/PluginModelGeneratorHost.h"

#include "app/PluginModel.h"
#include "app/UserDialogs.h"

juce::String PluginModelGeneratorHost::getStringVariable(const juce::String& key) const
{
    return model.stringSettings.contains(key) ? model.stringSettings[key] : juce::String();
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
