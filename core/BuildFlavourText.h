#pragma once

/** The build constants as plain text, defined by the one source file compiled per flavour
    (BuildFlavour.cpp), which therefore includes no framework header: it is compiled again for
    every flavour of every build. Read them through BuildFlavour.h. Any thread.
*/
namespace BuildFlavour
{
    const char* productNameText();
    const char* productVariantText();
}
