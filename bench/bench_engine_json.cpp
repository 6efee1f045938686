// Parsing a 1 MB engine answer and reading every field of its items with the project's
// readers (Boost.JSON), against QJsonDocument doing the same. Prints the ratio.
#include "kit/format/json_readers.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace json = boost::json;
using namespace tsy::kit;

namespace {

// CPU time per iteration, in the benchmarks' unit (ms): the median of the repetitions
// when they are asked (the runs interleaved in this one process), else the one run.
double readersMs = 0, qtMs = 0;

// {"items": [...], "total": n}: search results as the engine sends them, about 1 MB.
QByteArray engineAnswer()
{
    // Every value derives from the index alone, so the bytes are the same in each run and for both
    // parsers. The accented titles make the texts more than plain ASCII.
    json::array items;
    std::size_t size = 0;
    // Items are added until their own serialized sizes reach 1,048,576 bytes; the commas and the
    // outer object come on top, so the answer ends slightly above that.
    for (int i = 0; size < 1024 * 1024; ++i) {
        // "remote" alternates between the number 1 and the boolean false, so the parsers' users
        // must take both forms of a flag: item 0 has 1, item 1 has false.
        json::object item{
            {"id", "opp-" + std::to_string(i)},
            {"title", "Développeur C++ senior — équipe moteur n°" + std::to_string(i)},
            {"company", "Entreprise " + std::to_string(i % 97)},
            {"score", 0.5 + (i % 50) / 100.0},
            {"salary_min", 38000 + i},
            {"is_saved", i % 3 == 0},
            {"remote", i % 2 == 0 ? json::value(1) : json::value(false)},
            {"tags", json::array{"cpp", "qt", "linux", std::to_string(i % 10)}},
            {"location", {{"city", "Lyon"}, {"country", "FR"}, {"postcode", std::to_string(69000 + i % 9)}}},
            {"published_at", "2026-01-02T03:04:05Z"},
            {"description", std::string(120, 'x')}};
        // Measured before the move below, which leaves the item without its content.
        size += json::serialize(item).size();
        items.push_back(std::move(item));
    }
    const std::string text = json::serialize(json::object{{"items", std::move(items)}, {"total", 0}});
    // This constructor copies the bytes, so the result does not depend on the local string.
    return QByteArray(text.data(), qsizetype(text.size()));
}

const QByteArray &answer()
{
    // Built on the first call and kept. main makes that call before any benchmark runs, so
    // generating the answer is never part of a measured time.
    static const QByteArray bytes = engineAnswer();
    return bytes;
}

void projectReaders(benchmark::State &state)
{
    const QByteArray &bytes = answer();
    // Texts that are only measured are read as views; the list is moved out of the parsed
    // answer, as the screens' readers take it.
    auto size = [](const json::object &item, std::string_view key) {
        // An absent value counts as length 0. The length is in UTF-8 bytes, while QString counts
        // UTF-16 units, so the accented titles make this benchmark's sum differ from the Qt one:
        // the two sums are not meant to be compared.
        return readStringView(item, key).value_or(std::string_view{}).size();
    };
    for (auto _ : state) {
        // The parse belongs to the timed work, and it also gives each iteration a fresh root,
        // which the loop below can empty without harm to the next one.
        json::value root = json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        std::size_t sum = 0;
        for (const json::object &item : readItems(std::move(root.as_object()))) {
            sum += size(item, "id") + size(item, "title") + size(item, "company");
            sum += std::size_t(readDouble(item, "score").value_or(0) * 100);
            sum += std::size_t(readInt(item, "salary_min").value_or(0));
            // Each flag adds 0 or 1 to the sum.
            sum += readBool(item, "is_saved") + readBool(item, "remote");
            sum += std::size_t(readStringList(item, "tags").size());
            const json::object &location = readMapView(item, "location");
            sum += size(location, "city") + size(location, "country") + size(location, "postcode");
            sum += size(item, "published_at") + size(item, "description");
        }
        // The sum has no other use; without this the compiler could drop the reads that lead to
        // it.
        benchmark::DoNotOptimize(sum);
    }
    // Lets the library print a throughput beside the time: iterations times the size of the
    // answer.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

void qJsonDocument(benchmark::State &state)
{
    const QByteArray &bytes = answer();
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        std::size_t sum = 0;
        // The array is returned by value and lives for the whole loop; it shares the document's
        // data, so the temporaries that led to it may go.
        for (const QJsonValue &entry : doc.object().value(QLatin1String("items")).toArray()) {
            const QJsonObject item = entry.toObject();
            sum += std::size_t(item.value(QLatin1String("id")).toString().size() + item.value(QLatin1String("title")).toString().size()
                               + item.value(QLatin1String("company")).toString().size());
            sum += std::size_t(item.value(QLatin1String("score")).toDouble() * 100);
            sum += std::size_t(item.value(QLatin1String("salary_min")).toInteger());
            const QJsonValue saved = item.value(QLatin1String("is_saved"));
            const QJsonValue remote = item.value(QLatin1String("remote"));
            // toBool() gives false for a number, hence the second test against 1. Item 0 (true and
            // 1) adds 2, item 2 (false and 1) adds 1, item 1 (false and false) adds 0.
            sum += (saved.toBool() || saved.toDouble() == 1) + (remote.toBool() || remote.toDouble() == 1);
            // The tags are turned into real strings in a list, although only the list's length, 4
            // for each item, enters the sum.
            QStringList tags;
            for (const QJsonValue &t : item.value(QLatin1String("tags")).toArray())
                tags << t.toString();
            sum += std::size_t(tags.size());
            const QJsonObject location = item.value(QLatin1String("location")).toObject();
            sum += std::size_t(location.value(QLatin1String("city")).toString().size()
                               + location.value(QLatin1String("country")).toString().size()
                               + location.value(QLatin1String("postcode")).toString().size());
            sum += std::size_t(item.value(QLatin1String("published_at")).toString().size()
                               + item.value(QLatin1String("description")).toString().size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

// Keeps the time per iteration of each benchmark for the ratio: with repetitions, only
// the median row counts (never the mean, the standard deviation or a single repetition).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The library calls this with batches of rows: single runs, and aggregates when there are
    // repetitions. The figures are picked out on the way, then the rows go on to the console.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const auto &run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // With five repetitions, the five single rows carry repetitions = 5 and are passed
            // over, and the median row is taken instead. Without repetitions there is no median,
            // and the one run counts.
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single)
                continue;
            const std::string name = run.run_name.function_name;
            // Given in the unit the benchmark was registered with, so both must stay in
            // milliseconds for the printed text to hold.
            const double ms = run.GetAdjustedCPUTime();
            if (name == "projectReaders")
                readersMs = ms;
            else if (name == "qJsonDocument")
                qtMs = ms;
        }
        // Without this call the usual table would no longer be printed.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(projectReaders)->Unit(benchmark::kMillisecond);
BENCHMARK(qJsonDocument)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    std::printf("engine answer: %lld bytes\n", static_cast<long long>(answer().size()));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Both stay 0 until their benchmark has reported, so a filtered or failed one prints no ratio.
    // A ratio below 1 means that the project's readers used less CPU time than Qt.
    if (readersMs > 0 && qtMs > 0)
        std::printf("Boost.JSON + readers / QJsonDocument (CPU): %.3f ms / %.3f ms = ratio %.3f\n", readersMs, qtMs,
                    readersMs / qtMs);
    return 0;
}
