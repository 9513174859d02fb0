#include "app/BinaryResources.h"

#include <LarkmoorBinaryData.h>
#include <cstring>

namespace BinaryData
{
    const char* getNamedResource(const char* resourceNameUTF8, int& dataSizeInBytes)
    {
        dataSizeInBytes = 0;
        if (resourceNameUTF8 == nullptr || *resourceNameUTF8 == 0)
            return nullptr;

        // The generated lookup compares only a hash of the name, so the name is matched
        // exactly here first.
        for (int i = 0; i < LarkmoorBinaryData::namedResourceListSize; ++i)
        {
            if (std::strcmp(LarkmoorBinaryData::namedResourceList[i], resourceNameUTF8) == 0)
            {
                int size = 0;
                auto* data = LarkmoorBinaryData::getNamedResource(LarkmoorBinaryData::namedResourceList[i], size);
                if (data == nullptr)
                    return nullptr;
                dataSizeInBytes = size;
                return data;
            }
        }
        return nullptr;
    }
}
