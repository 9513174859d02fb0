// Pictures from outside decoded at their doors, against the framework's own PNG decoder.
//
// BM_OrdinaryPicture / BM_OrdinaryPictureByFramework: ordinary PNG pictures (smooth colours with
// shapes and a little grain, as a drawing or a wallpaper is; one translucent) of 1 x 1 up to
// 3840 x 2160, decoded as a package tile decodes a cover (scaled into the tile, within the
// tiles' budget; only the sizes a cover may have) and as a theme is set (`ThemeManager::setTheme`,
// at the picture's own size), by the decoder alone from bytes in memory
// (BM_OrdinaryPictureDecoded), and by the framework's decoder at their own size. Goal: the
// decoder takes at most a quarter more time than the framework. Counted: the CPU time (cpuMs)
// and the peak resident memory above what the process held before (peakAboveMB).
//
// BM_PictureWithLargeChunks: an 8 x 8 picture with ancillary chunks of one kind (text, compressed
// text, international text, colour profile, suggested palette, a private chunk) before its
// pixels, at an eighth, a quarter, a half and the whole of each of the decoder's bounds:
//   bound 0: one chunk filling the file's bytes (8 MB);
//   bound 1: as many chunks of 1 KB as a picture may have;
//   bound 2: the picture of the most pixels, after one chunk of 4 MB.
// Decoded at the package tile's door (`PresetFolderInfo::readCover` within the tiles' budget) and
// at the theme's. Goal: each returns within 1 s at under 200 MB, growing linearly.

#include "CpuTime.h"
#include "PeakMemory.h"
#include "RunLength.h"
#include "app/PictureDecoder.h"
#include "app/PresetFolderInfo.h"
#include "core/BuildFlavour.h"
#include "core/Tools.h"
#include "tests/support/CraftedPng.h"
#include "ui/PackageBrowserComponent.h"
#include "widgets/ThemeManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <vector>

namespace
{
    namespace crafted = testing_support::crafted_png;

    /** An ordinary picture of `width` x `height`, as the framework's encoder writes it. */
    const juce::MemoryBlock& ordinaryPng(int width, int height, bool translucent)
    {
        static std::map<juce::String, juce::MemoryBlock> made;
        const auto key = juce::String(width) + "x" + juce::String(height) + (translucent ? "a" : "");
        auto& bytes = made[key];
        if (!bytes.isEmpty())
            return bytes;
        juce::Image picture(translucent ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
        {
            juce::Graphics g(picture);
            g.setGradientFill(juce::ColourGradient(juce::Colour(0xff204080), 0.0f, 0.0f,
                                                   juce::Colour(translucent ? 0x40e0a030 : 0xffe0a030), (float) width,
                                                   (float) height, false));
            g.fillAll();
            juce::Random random(width * 7 + height);
            for (int i = 0; i < 12; ++i)
            {
                g.setColour(juce::Colour(random.nextInt(256), random.nextInt(256), random.nextInt(256))
                                .withAlpha(0.3f + 0.5f * random.nextFloat()));
                g.fillEllipse(random.nextFloat() * width, random.nextFloat() * height, random.nextFloat() * width / 3,
                              random.nextFloat() * height / 3);
            }
        }
        // A little grain: a drawing's or a photograph's pixels are not all alike.
        juce::Random grain(3);
        for (int y = 0; y < height; ++y)
            for (int x = grain.nextInt(16); x < width; x += 1 + grain.nextInt(16))
                picture.setPixelAt(x, y, picture.getPixelAt(x, y).brighter(0.04f));
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream(picture, out);
        bytes = out.getMemoryBlock();
        return bytes;
    }

    struct Size
    {
        int width, height;
    };
    constexpr Size ordinarySizes[] = {{1, 1},       {64, 64},     {376, 190},  {1024, 768},
                                      {2048, 2048}, {2560, 1600}, {3840, 2160}};
    constexpr int translucentSize = 4; // 2048 x 2048, also translucent (argument 1)

    juce::File themesFolder()
    {
        return Tools::getBaseDirectory(BuildFlavour::productName(), false).getChildFile("themes");
    }

    /** The theme `name` set in a new manager, as a window's look and feel sets it, with nothing
        of an earlier setting kept. */
    juce::Image setTheme(const juce::String& name)
    {
        juce::ImageCache::releaseUnusedImages();
        ThemeManager themes;
        themes.setTheme(name, false);
        auto picture = themes.getThemeImage();
        if (themes.getCurrentThemeName() != name)
            return {};
        return picture;
    }

    PresetFolderInfo::Budget tilesBudget()
    {
        return {PackageBrowserComponent::coverPixelsPerBuild, PackageBrowserComponent::coverBytesPerBuild,
                PackageBrowserComponent::coverChunksPerBuild, PackageBrowserComponent::coverRowBytesPerBuild};
    }

    const juce::Point<int> tileSize{PackageBrowserComponent::tileWidth, PackageBrowserComponent::tileHeight};

    void report(benchmark::State& state, double cpu, int runs, double peakAbove, size_t bytes)
    {
        state.counters["cpuMs"] = runs > 0 ? 1000.0 * cpu / runs : 0.0;
        state.counters["peakAboveMB"] = peakAbove;
        state.counters["fileKB"] = (double) bytes / 1024.0;
    }
}

// Arguments: the size (index in ordinarySizes), translucent (0/1), the door (0 tile, 1 theme).
/** The picture `file` holds, read as a theme (by its name) or as a package tile's cover. */
static juce::Image readThroughDoor(bool theme, const juce::String& name, const juce::File& file)
{
    if (theme)
        return setTheme(name);
    auto budget = tilesBudget();
    return PresetFolderInfo::readCover(file.getParentDirectory(), tileSize, &budget);
}

static void BM_OrdinaryPicture(benchmark::State& state)
{
    const auto size = ordinarySizes[state.range(0)];
    const auto& png = ordinaryPng(size.width, size.height, state.range(1) != 0);
    const bool theme = state.range(2) != 0;
    const auto name = "Ordinary" + juce::String(state.range(0)) + (state.range(1) != 0 ? "a" : "");
    const auto file = theme ? themesFolder().getChildFile(name + ".png")
                            : themesFolder().getSiblingFile("covers").getChildFile(name).getChildFile("cover.png");
    file.getParentDirectory().createDirectory();
    file.replaceWithData(png.getData(), png.getSize());
    double cpu = 0.0, peakAbove = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        const peak_memory::Above memory;
        const auto start = cpu_time::processSeconds();
        const auto picture = readThroughDoor(theme, name, file);
        cpu += cpu_time::processSeconds() - start;
        ++runs;
        peakAbove = juce::jmax(peakAbove, memory.megabytes());
        const auto expected = theme ? juce::Rectangle<int>(size.width, size.height) : picture.getBounds();
        if (!picture.isValid() || picture.getBounds() != expected)
            state.SkipWithError("the picture was not decoded");
        benchmark::DoNotOptimize(picture);
    }
    report(state, cpu, runs, peakAbove, png.getSize());
    file.deleteFile();
}
BENCHMARK(BM_OrdinaryPicture)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0}, {1}})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0}, {0}})
    ->Args({translucentSize, 1, 0})
    ->Args({translucentSize, 1, 1})
    ->Unit(benchmark::kMillisecond);

// The decoder alone, on the bytes in memory. Arguments: the size (index in ordinarySizes),
// translucent (0/1), the size decoded to (0 the tile, 1 its own).
static void BM_OrdinaryPictureDecoded(benchmark::State& state)
{
    const auto size = ordinarySizes[state.range(0)];
    const auto& png = ordinaryPng(size.width, size.height, state.range(1) != 0);
    const bool ownSize = state.range(2) != 0;
    double cpu = 0.0, peakAbove = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        const peak_memory::Above memory;
        const auto start = cpu_time::processSeconds();
        const auto picture = ownSize ? PictureDecoder::decode(png.getData(), png.getSize(), PictureDecoder::ownSize,
                                                              nullptr, PictureDecoder::maxShownPixels)
                                     : PictureDecoder::decode(png.getData(), png.getSize(), tileSize);
        cpu += cpu_time::processSeconds() - start;
        ++runs;
        peakAbove = juce::jmax(peakAbove, memory.megabytes());
        if (!picture.isValid())
            state.SkipWithError("the picture was not decoded");
        benchmark::DoNotOptimize(picture);
    }
    report(state, cpu, runs, peakAbove, png.getSize());
}
BENCHMARK(BM_OrdinaryPictureDecoded)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0}, {1}})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0}, {0}})
    ->Args({translucentSize, 1, 0})
    ->Args({translucentSize, 1, 1})
    ->Unit(benchmark::kMillisecond);

// Arguments: the size (index in ordinarySizes), translucent (0/1).
static void BM_OrdinaryPictureByFramework(benchmark::State& state)
{
    const auto size = ordinarySizes[state.range(0)];
    const auto& png = ordinaryPng(size.width, size.height, state.range(1) != 0);
    double cpu = 0.0, peakAbove = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        const peak_memory::Above memory;
        const auto start = cpu_time::processSeconds();
        const auto picture = juce::ImageFileFormat::loadFrom(png.getData(), png.getSize());
        cpu += cpu_time::processSeconds() - start;
        ++runs;
        peakAbove = juce::jmax(peakAbove, memory.megabytes());
        if (picture.getWidth() != size.width)
            state.SkipWithError("the framework did not decode the picture");
        benchmark::DoNotOptimize(picture);
    }
    report(state, cpu, runs, peakAbove, png.getSize());
}
BENCHMARK(BM_OrdinaryPictureByFramework)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0}})
    ->Args({translucentSize, 1})
    ->Unit(benchmark::kMillisecond);

namespace
{
    const char* const chunkKinds[] = {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "prVt"};

    /** The data of one chunk of the kind, `size` bytes in all: a keyword (a name) as each kind
        begins, then bytes as compressed data or text would be. */
    juce::MemoryBlock chunkData(int kind, size_t size)
    {
        juce::MemoryBlock data(size);
        auto* bytes = static_cast<char*>(data.getData());
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (char) ('a' + i % 23);
        const char keyword[] = "Comment";
        if (kind != 5 && size > sizeof(keyword) + 2)
        {
            std::memcpy(bytes, keyword, sizeof(keyword)); // with its terminating zero
            bytes[sizeof(keyword)] = 0;                   // compression method, flag or depth
        }
        return data;
    }

    constexpr juce::int64 fileBytes = PictureDecoder::maxFileBytes;
}

// Arguments: the kind of chunk, the bound (0 bytes, 1 chunks, 2 pixels), eighths of the bound,
// the door (0 tile, 1 theme).
static void BM_PictureWithLargeChunks(benchmark::State& state)
{
    const int kind = (int) state.range(0);
    const int bound = (int) state.range(1);
    const auto eighths = state.range(2);
    const bool theme = state.range(3) != 0;
    juce::MemoryBlock png;
    if (bound == 0)
    {
        const auto picture = crafted::uniformRgb(8, 8, 40, 50, 60);
        const auto size = (size_t) ((fileBytes - (juce::int64) picture.getSize() - 12) * eighths / 8);
        png = crafted::uniformRgb(8, 8, 40, 50, 60, crafted::chunk(chunkKinds[kind], chunkData(kind, size)));
    }
    else if (bound == 1)
    {
        const auto count = (int) (PictureDecoder::maxChunks * eighths / 8) - 4;
        png = crafted::uniformRgb(8, 8, 40, 50, 60,
                                  crafted::repeatedChunk(chunkKinds[kind], chunkData(kind, 1000), count));
    }
    else
    {
        const auto side = (juce::uint32) 2048;
        const auto height = (juce::uint32)(side * eighths / 8);
        const auto chunk = crafted::chunk(chunkKinds[kind], chunkData(kind, 4 << 20));
        png = crafted::picture(side, height, 8, crafted::rgb, crafted::uniformRows(side, height, 24, 90), chunk);
    }
    const auto name = "Chunks" + juce::String(kind) + "_" + juce::String(bound) + "_" + juce::String(eighths);
    const auto file = theme ? themesFolder().getChildFile(name + ".png")
                            : themesFolder().getSiblingFile("covers").getChildFile(name).getChildFile("cover.png");
    file.getParentDirectory().createDirectory();
    file.replaceWithData(png.getData(), png.getSize());
    if ((juce::int64) png.getSize() > fileBytes)
        state.SkipWithError("the picture is larger than the decoder takes");

    double cpu = 0.0, peakAbove = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        const peak_memory::Above memory;
        const auto start = cpu_time::processSeconds();
        const auto picture = readThroughDoor(theme, name, file);
        cpu += cpu_time::processSeconds() - start;
        ++runs;
        peakAbove = juce::jmax(peakAbove, memory.megabytes());
        if (!picture.isValid())
            state.SkipWithError("the picture was not decoded");
        benchmark::DoNotOptimize(picture);
    }
    report(state, cpu, runs, peakAbove, png.getSize());
    file.deleteFile();
}
BENCHMARK(BM_PictureWithLargeChunks)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5},
                   {0, 1, 2},
                   run_length::once() ? std::vector<std::int64_t>{8} : std::vector<std::int64_t>{1, 2, 4, 8},
                   {0, 1}})
    ->Unit(benchmark::kMillisecond);
