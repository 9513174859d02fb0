// Reading a pattern text (`PatternModel::setFromPatternString`), as a sub-project's own pattern
// from a page file is read, at an eighth, a quarter, a half and the whole of the page file's bound
// (LoadSave::maxXmlDocumentBytes): a flag of the pattern and the marks of one step, each repeated
// over a fifth of the size. The text must read as its short form, or the benchmark reports an
// error. Counted: the time and the text's size.

#include "RunLength.h"
#include "core/PatternModel.h"
#include "persistence/LoadSave.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_PatternTextRead(benchmark::State& state)
{
    const auto part = LoadSave::maxXmlDocumentBytes * (size_t) state.range(0) / 8 / 5;
    const auto repeated = [part](const std::string& unit)
    {
        std::string text;
        text.reserve(part);
        while (text.size() + unit.size() <= part)
            text += unit;
        return text;
    };
    const juce::String text =
        repeated("MODE_INPUT") + "3" + repeated("B(2)") + repeated("V(50)") + repeated("V1") + repeated("S(5)") + "|-";
    PatternModel shortForm(PatternModel::defaultPatternString, nullptr);
    shortForm.setFromPatternString("MODE_INPUT3B(2)V(50)V1S(5)|-");

    PatternModel pattern(PatternModel::defaultPatternString, nullptr);
    for (auto _ : state)
        pattern.setFromPatternString(text);
    if (pattern.getPatternString() != shortForm.getPatternString() || pattern.mode != shortForm.mode)
        state.SkipWithError("the text does not read as its short form");
    state.counters["textMB"] = (double) text.getNumBytesAsUTF8() / 1024.0 / 1024.0;
}
// The smallest run reads at the whole of the bound.
BENCHMARK(BM_PatternTextRead)->ArgsProduct({run_length::eighthsOfTheBound()})->Unit(benchmark::kMillisecond);
