// Loading 30000-line keyed recordings (about 1 MB each) from a warm page
// cache, against merely reading the same bytes into memory; and a 16 GiB
// sparse file (two points, then NULs), which the line bound cuts at once.
// Targets: one load within 3 ms; five loads within 3x the plain reads; the
// sparse file refused or cut well under a second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "graphs/graph_store.h"
#include "recordings.h"
#include "tests/common/recordings.h"

namespace {

using namespace lumvex;

// Five recordings written once per run into a private temporary folder.
class Recordings {
public:
    Recordings()
    {
        dir_ = std::filesystem::temp_directory_path() / ("lumvex-reader-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        const auto bytes = samples::KeyedBenchRecording(kMaxPoints);
        size_ = bytes.size();
        for (int k = 0; k < kSlotCount; ++k) {
            paths_.push_back(dir_ / ("bench-" + std::to_string(k + 1) + ".raz"));
            std::ofstream(paths_.back(), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // Warm the page cache.
        std::vector<uint8_t> buffer(size_);
        for (const auto& p : paths_) {
            FileSource f(p);
            f.ReadAt(0, buffer.data(), buffer.size());
        }
    }
    ~Recordings() { std::filesystem::remove_all(dir_); }

    const std::vector<std::filesystem::path>& Paths() const { return paths_; }
    size_t Size() const { return size_; }

private:
    std::filesystem::path dir_;
    std::vector<std::filesystem::path> paths_;
    size_t size_ = 0;
};

const Recordings& Files()
{
    static const Recordings files;
    return files;
}

void BM_LoadOneRecording(benchmark::State& state)
{
    const auto& path = Files().Paths()[0];
    auto slot = std::make_unique<GraphRecord>();
    for (auto _ : state) {
        FileSource source(path);
        const LoadResult r = ReadRecording(source, *slot);
        if (r.pointCount != kMaxPoints)
            state.SkipWithError("the recording did not load whole");
        benchmark::DoNotOptimize(slot->values.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Files().Size()));
}
BENCHMARK(BM_LoadOneRecording)->Unit(benchmark::kMillisecond);

void BM_AddFiveRecordings(benchmark::State& state)
{
    auto store = std::make_unique<GraphStore>();
    for (auto _ : state) {
        store->RemoveAll();
        for (const auto& p : Files().Paths())
            store->AddFile(p);
        if (!store->Full())
            state.SkipWithError("not all five recordings loaded");
        benchmark::DoNotOptimize(store->Shown().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Files().Size() * kSlotCount));
}
BENCHMARK(BM_AddFiveRecordings)->Unit(benchmark::kMillisecond);

// The floor: open each file, read all its bytes into memory, close it.
void BM_ReadFiveFilesIntoMemory(benchmark::State& state)
{
    std::vector<uint8_t> buffer(Files().Size());
    for (auto _ : state) {
        for (const auto& p : Files().Paths()) {
            FileSource source(p);
            uint64_t at = 0;
            while (at < source.Length()) {
                const int64_t got = source.ReadAt(at, buffer.data() + at, buffer.size() - at);
                if (got <= 0)
                    break;
                at += static_cast<uint64_t>(got);
            }
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Files().Size() * kSlotCount));
}
BENCHMARK(BM_ReadFiveFilesIntoMemory)->Unit(benchmark::kMillisecond);

void BM_CutSixteenGiBSparseFile(benchmark::State& state)
{
    const auto path = std::filesystem::temp_directory_path() / ("lumvex-sparse-bench-" + std::to_string(::getpid()));
    lumvex::testing::WriteRecording(path, u"U_0=4,1\r\nU_60=4,0\r\n");
    std::error_code ec;
    std::filesystem::resize_file(path, uint64_t{16} << 30, ec);
    if (ec)
        state.SkipWithError("no sparse file here");
    auto store = std::make_unique<GraphStore>();
    for (auto _ : state) {
        store->RemoveAll();
        if (store->AddFile(path).status != LoadStatus::LineTooLong)
            state.SkipWithError("the sparse file was not cut at its long line");
        benchmark::DoNotOptimize(store->Shown().data());
    }
    std::filesystem::remove(path, ec);
}
BENCHMARK(BM_CutSixteenGiBSparseFile)->Unit(benchmark::kMillisecond);

}  // namespace
