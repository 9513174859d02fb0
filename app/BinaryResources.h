#pragma once

/** The data files embedded in the program. */
namespace BinaryData
{
    /** Finds an embedded resource by its exact name (case included), e.g.
        "variablesLarkmoor_txt". Returns the resource's bytes, followed by one zero byte that
        is not counted in `dataSizeInBytes`, or nullptr (and size 0) when no resource has that
        name; a null or empty name finds nothing. Any thread.
    */
    const char* getNamedResource(const char* resourceNameUTF8, int& dataSizeInBytes);
}
