// The benchmarks' main: the runs as Google Benchmark prints them, then a
// summary of the frame's goals, each figure as a ratio to a memset or memcpy
// of the same bytes timed in the same run (the figure that does not move with
// the machine), beside the goal, with the machine's load average at the start
// and the end of the run. --pell2_shares=FILE adds the processor shares that
// scripts/processor-shares.sh measured (lines "what<TAB>percent<TAB>goal");
// --pell2_plain runs the pixel loops' plain paths instead of the vector ones.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_vector.h"

namespace {

// What a goal row reads from a run.
enum class Figure {
    kTickPercent, // counter "tick_%": the share of a 70 Hz tick
    kRatio,       // counter "x_ref": the step over its memset or memcpy
    kCpuMs,       // the processor time of an iteration, in ms
};

struct Goal {
    const char* what;
    const char* benchmark; // the run's name
    Figure figure;
    double most;           // the goal: at most this
};

// The frame, the parts the issue of its cost names, and the object pass.
const Goal kGoals[] = {
    {"16-bit frame + conversion, 1 view", "BM_FullFrame/depth:16/views:1/window:0/manual_time", Figure::kTickPercent, 7},
    {"16-bit frame + conversion, 4 views", "BM_FullFrame/depth:16/views:4/window:0/manual_time", Figure::kTickPercent, 8},
    {"8-bit frame + conversion, 1 view", "BM_FullFrame/depth:8/views:1/window:0/manual_time", Figure::kTickPercent, 7},
    {"8-bit frame + conversion, 4 views", "BM_FullFrame/depth:8/views:4/window:0/manual_time", Figure::kTickPercent, 8},
    {"dusk lighting Demo2, 8-bit", "BM_LevelLighting/level:2/depth:8/manual_time", Figure::kRatio, 8},
    {"dusk lighting Demo2, 16-bit", "BM_LevelLighting/level:2/depth:16/manual_time", Figure::kRatio, 8},
    {"dusk lighting Demo4, 8-bit", "BM_LevelLighting/level:4/depth:8/manual_time", Figure::kRatio, 8},
    {"dusk lighting Demo4, 16-bit", "BM_LevelLighting/level:4/depth:16/manual_time", Figure::kRatio, 8},
    {"dusk lighting Demo5, 8-bit", "BM_LevelLighting/level:5/depth:8/manual_time", Figure::kRatio, 8},
    {"dusk lighting Demo5, 16-bit", "BM_LevelLighting/level:5/depth:16/manual_time", Figure::kRatio, 8},
    {"Demo4 tile layers, 8-bit", "BM_LevelTileLayers/level:4/depth:8/manual_time", Figure::kRatio, 4},
    {"Demo4 tile layers, 16-bit", "BM_LevelTileLayers/level:4/depth:16/manual_time", Figure::kRatio, 4},
    {"conversion from 8 bits", "BM_FullFramePart/depth:8/part:5/manual_time", Figure::kRatio, 1.5},
    {"conversion from 16 bits", "BM_FullFramePart/depth:16/part:5/manual_time", Figure::kRatio, 1.5},
    {"scaled present 640x480 to 1920x1080", "BM_PresentScaled/linear:0/manual_time", Figure::kRatio, 3},
    {"scaled present, linear", "BM_PresentScaled/linear:1/manual_time", Figure::kRatio, 3},
    {"object pass, works, players spread", "BM_ObjectTick/mix:0/objects:2559/shots:64/grid:1", Figure::kCpuMs, 0.5},
    {"object pass, woods, players spread", "BM_ObjectTick/mix:1/objects:2559/shots:64/grid:1", Figure::kCpuMs, 0.5},
};

const char* Unit(Figure f) {
    switch (f) {
    case Figure::kTickPercent: return "% of a tick";
    case Figure::kRatio: return "x memset/cpy";
    case Figure::kCpuMs: return "ms (CPU)";
    }
    return "";
}

double TimeInMs(double t, benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kNanosecond: return t / 1e6;
    case benchmark::kMicrosecond: return t / 1e3;
    case benchmark::kMillisecond: return t;
    case benchmark::kSecond: return t * 1e3;
    }
    return t;
}

// The figure of each goal's run: of the only run, or of the median of its
// repetitions.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median") continue;
            const std::string name = run.run_name.str();
            for (const Goal& goal : kGoals) {
                if (name != goal.benchmark) continue;
                // A median, once there is one, stands for the repetitions.
                if (!aggregate && medians_.count(goal.benchmark)) continue;
                double value = NAN;
                if (goal.figure == Figure::kCpuMs) {
                    value = TimeInMs(run.GetAdjustedCPUTime(), run.time_unit);
                } else {
                    const char* counter = goal.figure == Figure::kRatio ? "x_ref" : "tick_%";
                    auto it = run.counters.find(counter);
                    if (it != run.counters.end()) value = it->second.value;
                }
                if (std::isnan(value)) continue;
                figures_[goal.benchmark] = value;
                if (aggregate) medians_[goal.benchmark] = true;
            }
        }
        benchmark::ConsoleReporter::ReportRuns(runs);
    }

    bool Empty() const { return figures_.empty(); }
    bool Has(const char* benchmark) const { return figures_.count(benchmark) != 0; }
    double Value(const char* benchmark) const { return figures_.at(benchmark); }

private:
    std::map<std::string, double> figures_;
    std::map<std::string, bool> medians_;
};

struct ShareRow {
    std::string what;
    double percent, most;
};

// Lines "what<TAB>percent<TAB>goal"; others are passed over.
std::vector<ShareRow> ReadShares(const std::string& path) {
    std::vector<ShareRow> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ShareRow row;
        std::string percent, most;
        if (!std::getline(fields, row.what, '\t') || !std::getline(fields, percent, '\t') ||
            !std::getline(fields, most, '\t'))
            continue;
        char* end = nullptr;
        row.percent = std::strtod(percent.c_str(), &end);
        if (end == percent.c_str()) continue;
        row.most = std::strtod(most.c_str(), &end);
        if (end == most.c_str()) continue;
        rows.push_back(row);
    }
    return rows;
}

double LoadAverage() {
    double load[1] = {NAN};
    return getloadavg(load, 1) == 1 ? load[0] : NAN;
}

void PrintRow(const std::string& what, const char* unit, double value, double most) {
    printf("%-38s %-13s %9.2f  %6s %-5g  %s\n", what.c_str(), unit, value, "<=", most, value <= most ? "met" : "MISSED");
}

void PrintSummary(const SummaryReporter& reporter, const std::vector<ShareRow>& shares, double load_start,
                  double load_end) {
    printf("\nSummary: load average %.1f at the start, %.1f at the end; ratios to a memset or memcpy of the same "
           "bytes in the same run\n",
           load_start, load_end);
    printf("%-38s %-13s %9s  %-12s  %s\n", "figure", "unit", "measured", "goal", "");
    for (const Goal& goal : kGoals)
        if (reporter.Has(goal.benchmark)) PrintRow(goal.what, Unit(goal.figure), reporter.Value(goal.benchmark), goal.most);
    for (const ShareRow& row : shares) PrintRow(row.what, "% of a core", row.percent, row.most);
}

} // namespace

int main(int argc, char** argv) {
    // Our own switch first: Google Benchmark refuses what it does not know.
    std::string shares_file;
    bool console = true;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--pell2_shares=", 15) == 0) {
            shares_file = a + 15;
            continue;
        }
        if (std::strcmp(a, "--pell2_plain") == 0) {
            HostSetPixelVectorLevel(HostVectorLevel::kPlain);
            continue;
        }
        if (std::strncmp(a, "--benchmark_format=", 19) == 0 && std::strcmp(a + 19, "console") != 0) console = false;
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!console) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    // Read before the run: the benchmarks move the working folder, so a
    // relative path would not be found after it.
    const std::vector<ShareRow> shares = shares_file.empty() ? std::vector<ShareRow>{} : ReadShares(shares_file);
    const double load_start = LoadAverage();
    SummaryReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                   : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!reporter.Empty() || !shares.empty()) PrintSummary(reporter, shares, load_start, LoadAverage());
    benchmark::Shutdown();
    return 0;
}
