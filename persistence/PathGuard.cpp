#include "persistence/PathGuard.h"

#include <filesystem>
#include <system_error>

namespace
{
    std::filesystem::path resolved(const juce::File& file)
    {
        std::error_code error;
        const std::filesystem::path path(file.getFullPathName().toStdString());
        auto result = std::filesystem::weakly_canonical(path, error);
        return error ? path.lexically_normal() : result;
    }
}

bool PathGuard::isPlainRelativePath(const juce::String& path)
{
    if (path.isEmpty())
        return false;

    const auto first = path[0];
    if (first == '/' || first == '\\' || first == '~' || (path.length() > 1 && path[1] == ':'))
        return false;

    juce::StringArray components;
    components.addTokens(path, "/\\", "");
    for (const auto& component : components)
        if (component == "." || component == "..")
            return false;
    return true;
}

bool PathGuard::liesInside(const juce::File& target, const juce::File& folder)
{
    if (target == juce::File() || folder == juce::File())
        return false;

    const auto inner = resolved(target);
    const auto outer = resolved(folder);

    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o)
    {
        // A trailing separator of the folder gives an empty last component.
        if (o->empty() && std::next(o) == outer.end())
            break;
        if (i == inner.end() || *i != *o)
            return false;
        ++i;
    }
    // Strictly inside: at least one non-empty component must remain.
    for (; i != inner.end(); ++i)
        if (!i->empty())
            return true;
    return false;
}
