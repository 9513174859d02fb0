#include "generator/PatchModel.h"

#include "generator/GeneratorModel.h"

PatchModel::PatchModel(PluginModel* owningPluginModel, GeneratorModel* owningGeneratorModel)
    : pluginModel(owningPluginModel), generatorModel(owningGeneratorModel)
{
}

PatchModel::~PatchModel() = default;

void PatchModel::sendMessage(const juce::String& message)
{
    if (generatorModel == nullptr || generatorModel->messagesEnabled.load())
        sendActionMessage(message);
}

void PatchModel::setName(const juce::String& newName)
{
    if (newName == name)
        return;
    name = newName;
    sendMessage("pmNewName");
}

void PatchModel::setIsCurrentlyAvailable(bool available)
{
    if (isCurrentlyAvailable.exchange(available) != available)
        sendMessage("pmAvailabilityChanged");
}

void PatchModel::setIsShowing(bool showing)
{
    if (isShowing.exchange(showing) != showing)
        sendMessage("pmShowingChanged");
}

void PatchModel::setIsDataGenerated(bool generated, bool silently)
{
    if (isDataGenerated.exchange(generated) != generated && !silently)
        sendMessage("pmGeneratedDataChanged");
}

void PatchModel::setMidiFile(const juce::MidiFile& file)
{
    midiFile = file;
    sendMessage("pmNewMidiFile");
}
