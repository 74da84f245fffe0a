// A crash-report-shaped record (200 log lines, 32 threads of 64 frames)
// written by JsonTransferWriter, against RapidJSON's own Writer emitting the
// same text in the same run.  Prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Modules/JSONSerialize/JsonTransferWriter.h"

namespace
{
// Builds a fixed report in memory and turns it into JSON in two ways. The Transfer methods
// describe the nested structs to JsonTransferWriter, while WithRapidJsonWriter spells out the same
// keys by hand. Key order and number format must agree between the two, because main compares both
// texts before it times anything. A new field therefore has to be added to a Transfer method and
// to the handwritten writer at the same place.
struct BenchFrame
{
    core::string method;
    core::string file;
    uint32_t line;
    uint64_t address;
    void Transfer(JsonTransferWriter& w)
    {
        w.Transfer(method, "method");
        w.Transfer(file, "file");
        w.Transfer(line, "line");
        // The flag makes the address a string of 16 hex digits, which Hex64 reproduces for the
        // other writer.
        w.Transfer(address, "address", JsonTransferWriter::kHex64);
    }
};

struct BenchThread
{
    core::string name;
    bool crashed;
    std::vector<BenchFrame> frames;
    void Transfer(JsonTransferWriter& w)
    {
        w.Transfer(name, "name");
        w.Transfer(crashed, "crashed");
        // Passing the vector lets the writer visit each frame's own Transfer, and the report does
        // the same with its threads.
        w.Transfer(frames, "frames");
    }
};

struct BenchReport
{
    core::string title;
    int32_t errorCount;
    std::vector<core::string> log;
    std::vector<BenchThread> threads;
    void Transfer(JsonTransferWriter& w)
    {
        w.Transfer(title, "title");
        w.Transfer(errorCount, "errorCount");
        w.Transfer(log, "log");
        w.Transfer(threads, "threads");
    }
};

// No random input, so each call returns equal content and the benchmarks and main's check work on
// the same text.
BenchReport MakeReport()
{
    BenchReport r;
    r.title = "NullReferenceException: Object reference not set to an instance of an object";
    r.errorCount = 3;
    for (int i = 0; i < 200; ++i)
        r.log.push_back(("[" + std::to_string(i) + "] frame update took longer than expected \"quoted\"").c_str());
    for (int t = 0; t < 32; ++t)
    {
        BenchThread thread{("Worker " + std::to_string(t)).c_str(), t == 0, {}};
        for (int f = 0; f < 64; ++f)
            thread.frames.push_back({("Namespace.Class::Method" + std::to_string(f)).c_str(), "Assets/Scripts/Game.cs",
                                     static_cast<uint32_t>(f * 7), 0x7f0000001000ull + static_cast<uint64_t>(f) * 64});
        r.threads.push_back(std::move(thread));
    }
    return r;
}

// Prints the lowest byte first, with the high digit first inside each byte: 0x7f0000001000 becomes
// "00100000007f0000". Leading zero bytes are kept, so the length is always 16.
std::string Hex64(uint64_t v)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 0; i < 8; ++i)
    {
        const unsigned byte = static_cast<unsigned>((v >> (8 * i)) & 0xff);
        s[static_cast<size_t>(2 * i)] = kDigits[byte >> 4];
        s[static_cast<size_t>(2 * i + 1)] = kDigits[byte & 15];
    }
    return s;
}

// Takes the report by non-const reference because Transfer is not a const method. The time covers
// building the writer's content, the output string and the copy into std::string.
std::string WithTransferWriter(BenchReport& r)
{
    JsonTransferWriter w;
    r.Transfer(w);
    core::string out;
    w.OutputToString(out);
    return std::string(out.c_str(), out.size());
}

std::string WithRapidJsonWriter(const BenchReport& r)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    // Each Start call needs its matching End, and inside an object each Key is followed by exactly
    // one value. The output is compact, without spaces or line breaks.
    w.StartObject();
    w.Key("title");
    w.String(r.title.c_str());
    w.Key("errorCount");
    w.Int(r.errorCount);
    w.Key("log");
    w.StartArray();
    for (const core::string& line : r.log)
        w.String(line.c_str());
    w.EndArray();
    w.Key("threads");
    w.StartArray();
    for (const BenchThread& t : r.threads)
    {
        w.StartObject();
        w.Key("name");
        w.String(t.name.c_str());
        w.Key("crashed");
        w.Bool(t.crashed);
        w.Key("frames");
        w.StartArray();
        for (const BenchFrame& f : t.frames)
        {
            w.StartObject();
            w.Key("method");
            w.String(f.method.c_str());
            w.Key("file");
            w.String(f.file.c_str());
            w.Key("line");
            w.Uint(f.line);
            w.Key("address");
            // Held in a named string so that the pointer passed to String stays valid during the
            // call.
            const std::string hex = Hex64(f.address);
            w.String(hex.c_str());
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

void BM_RapidJsonWriter(benchmark::State& state)
{
    // The report is made before the loop, so only the writing is timed.
    const BenchReport report = MakeReport();
    for (auto _ : state)
        benchmark::DoNotOptimize(WithRapidJsonWriter(report));
}

void BM_JsonTransferWriter(benchmark::State& state)
{
    BenchReport report = MakeReport();
    for (auto _ : state)
        benchmark::DoNotOptimize(WithTransferWriter(report));
}

BENCHMARK(BM_RapidJsonWriter);
BENCHMARK(BM_JsonTransferWriter);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> perIteration;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Stores CPU time per iteration. Aggregate rows come under names of their own, which lets
        // main look for the _median entry first.
        for (const Run& r : runs)
            perIteration[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};
}  // namespace

int main(int argc, char** argv)
{
    BenchReport report = MakeReport();
    // A byte-for-byte comparison; if the texts differ, the program returns 1 and no timing is
    // printed.
    if (WithTransferWriter(report) != WithRapidJsonWriter(report))
    {
        std::fprintf(stderr, "the two writers disagree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto figure = [&](const std::string& name) {
        auto median = reporter.perIteration.find(name + "_median");
        return median != reporter.perIteration.end() ? median->second : reporter.perIteration[name];
    };
    const double peer = figure("BM_RapidJsonWriter");
    const double ours = figure("BM_JsonTransferWriter");
    // Either figure is 0 when its benchmark did not run, which also avoids a division by zero.
    if (peer > 0 && ours > 0)
        std::printf("JsonTransferWriter / RapidJSON Writer: %.2fx\n", ours / peer);
    benchmark::Shutdown();
    return 0;
}
