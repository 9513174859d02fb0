#pragma once

// The VST 2 interface for hosting, from Debian's fst headers, with one change: fst declares the
// speaker arrangement's speakers as a flexible array (the struct is 8 bytes), while the
// framework's VST 2 hosting code allocates and fills the classic eight inline speakers and writes
// past the smaller block. Here the struct has its eight speakers, in the same layout.

#define VstSpeakerArrangement VstSpeakerArrangementWithoutSpeakers
#include <pluginterfaces/fst/aeffectx.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    t_fstSpeakerProperties speakers[8];
};
