#pragma once

/** The MIDI status bytes the engine reads and writes (channel in the low four bits). */
namespace MidiStatusBytes
{
    constexpr int statusMask = 0xF0;
    constexpr int noteOffStatus = 0x80;
    constexpr int noteOnStatus = 0x90;
    constexpr int controllerStatus = 0xB0;
    constexpr int firstSystemStatus = 0xF0;
}
