// The noise-reduction chain per block: every stage together and each stage alone, at
// 48 kHz (blocks of 1408) and 44.1 kHz (1280), as the median time of one block, its share
// of the block period, and the ratio to the numpy reference chain, which is run in the
// same session on the same kind of signal (noise, mains hum with a harmonic, a steady
// carrier and sparse clicks).
//
// Usage: tidewell_dsp_bench [--blocks N] [--warmup N] [--reference PATH] [--python PATH]
//                           [--no-reference]
// A plain program rather than Google Benchmark: the figures are medians over per-block
// times, the statistic the reference reports, so the two sides compare like for like.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/noise_reduction_chain.h"
#include "dsp/stream_rules.h"

namespace {

using tidewell::DspSettings;
using tidewell::NoiseReductionChain;
using Stage = std::atomic<bool> DspSettings::*;

// Defaults that the command line may override. At 48 kHz, 300 blocks of 1408 samples are 8.8 s of
// signal, so the timed part covers many clicks.
struct Options {
    int blocks = 300;
    int warmup = 20;
    std::string reference = TIDEWELL_DSP_REFERENCE;
    std::string python = "/usr/bin/python3";
    bool run_reference = true;
};

// One row of the table. Only the listed stages are switched on, so an empty list measures the
// chain with all five flags off. The reference label must equal the first cell of a reference row
// exactly; otherwise that row shows "-" for the comparison.
struct Config {
    const char* label;
    int rate;
    std::vector<Stage> stages;
    bool wide_notch;
    const char* reference_label;  // the row of the reference it is compared with
};

// All in microseconds. The period is how long one block lasts at its sample rate: 1408 samples at
// 48 kHz give about 29333.
struct Timing {
    double median_us, p90_us, period_us;
};

// Computes the whole signal from the sample index and a seeded generator, so the tones run on
// unbroken across block borders and equal arguments give equal samples within a build.
std::vector<float> bench_signal(std::size_t samples, int rate, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0.0, 0.05);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<float> x(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double w = 2.0 * std::numbers::pi * t;
        double v = normal(rng) + 0.08 * std::sin(60 * w) + 0.03 * std::sin(180 * w + 0.4) +
                   0.15 * std::sin(1000 * w);
        // At 48 kHz this chance gives about five clicks a second. The second draw picks the sign
        // and happens only when a click occurs.
        if (uniform(rng) < 1e-4) v += uniform(rng) < 0.5 ? -0.8 : 0.8;
        // A click on top of the tones can pass full scale: 0.8 + 0.08 + 0.03 + 0.15 is 1.06 even
        // before the noise.
        x[i] = static_cast<float>(std::clamp(v, -1.0, 1.0));
    }
    return x;
}

// Generates all input first, then feeds it block by block through a chain of its own, so neither
// signal generation nor state from another row enters the figures.
Timing time_config(const Config& config, const Options& options) {
    const std::size_t block = tidewell::stream_block_size(config.rate);
    const std::size_t total = static_cast<std::size_t>(options.warmup + options.blocks) * block;
    // The fixed seed gives rows of the same rate identical input, so their differences come from
    // the configuration.
    const std::vector<float> input = bench_signal(total, config.rate, 7);
    std::vector<float> out(block);

    NoiseReductionChain chain;
    chain.start(config.rate, block);
    chain.use_wide_notch_kernel(config.wide_notch);
    DspSettings& s = chain.settings();
    // Clears all five flags first, so the row does not depend on the defaults in DspSettings.
    for (const Stage stage : {&DspSettings::nb, &DspSettings::hum, &DspSettings::dnr,
                              &DspSettings::notch, &DspSettings::tone}) {
        (s.*stage).store(false);
    }
    for (const Stage stage : config.stages) (s.*stage).store(true);

    std::vector<double> times;
    std::string line;
    for (int b = 0; b < options.warmup + options.blocks; ++b) {
        const float* in = input.data() + static_cast<std::size_t>(b) * block;
        const auto start = std::chrono::steady_clock::now();
        chain.process(in, out.data(), block);
        const auto end = std::chrono::steady_clock::now();
        // Warm-up blocks pass through the same chain but leave no sample; the timed blocks
        // continue the signal where they ended.
        if (b >= options.warmup) {
            times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
        // Empties the chain's log after the clock has stopped, so messages neither pile up nor
        // count towards the block time.
        while (chain.log().pop(line)) {
        }
    }
    std::sort(times.begin(), times.end());
    // With 300 samples these are indices 150 and 270. The minimum of 10 blocks set in main keeps
    // both in range.
    return {times[times.size() / 2], times[times.size() * 9 / 10],
            1e6 * static_cast<double>(block) / config.rate};
}

// Runs the reference's benchmark and reads its table: label -> median microseconds.
std::map<std::string, double> run_reference(const Options& options) {
    // Stays empty if the reference cannot start or prints no usable row; the table is then still
    // printed, without comparisons.
    std::map<std::string, double> medians;
    // The reference gets at least 200 timed blocks even when fewer were asked for here. Its error
    // output joins the pipe, where lines not starting with "|" are skipped.
    const std::string command = options.python + " " + options.reference + " --bench --blocks " +
                                std::to_string(std::max(options.blocks, 200)) + " --warmup " +
                                std::to_string(options.warmup) + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        std::printf("could not start the reference: %s\n", command.c_str());
        return medians;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string row(buffer);
        // "| label | median | p90 | % of period | RT factor |"
        if (row.size() < 3 || row[0] != '|' || row.find("---") != std::string::npos) continue;
        // Dropping the leading bar makes the label cell 0 and the median cell 1. The newline after
        // the last bar becomes one more cell, trimmed to empty.
        std::vector<std::string> cells;
        std::stringstream stream(row.substr(1));
        std::string cell;
        while (std::getline(stream, cell, '|')) {
            const auto first = cell.find_first_not_of(' ');
            const auto last = cell.find_last_not_of(" \n");
            // A blank cell has no first non-space character, so it is stored as an empty string
            // instead of being passed to substr.
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        }
        if (cells.size() < 2) continue;
        char* end = nullptr;
        const double median = std::strtod(cells[1].c_str(), &end);
        // Accepts the cell only if all of it is a number: "812.5" is stored, while a heading such
        // as "median" is dropped. A repeated label keeps its last figure.
        if (end != cells[1].c_str() && *end == '\0') medians[cells[0]] = median;
    }
    // Waits for the child to end; the value is the raw wait status, not the plain exit code.
    const int status = pclose(pipe);
    if (medians.empty()) std::printf("the reference printed no figures (status %d)\n", status);
    return medians;
}

// Reads the first three fields, the 1, 5 and 15 minute averages. If the file cannot be read, the
// result is only the two separating spaces.
std::string load_average() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances the loop's own index, so the value is not parsed as an option afterwards. A
        // missing value ends the program with status 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--blocks") {
            // Text that is not a number becomes 0 in atoi and is raised to 10, so the list of
            // times is never empty.
            options.blocks = std::max(10, std::atoi(value().c_str()));
        } else if (arg == "--warmup") {
            options.warmup = std::max(0, std::atoi(value().c_str()));
        } else if (arg == "--reference") {
            options.reference = value();
        } else if (arg == "--python") {
            options.python = value();
        } else if (arg == "--no-reference") {
            options.run_reference = false;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--blocks N] [--warmup N] [--reference PATH] [--python PATH] "
                         "[--no-reference]\n",
                         argv[0]);
            return 2;
        }
    }

    const std::vector<Stage> all = {&DspSettings::nb, &DspSettings::hum, &DspSettings::dnr,
                                    &DspSettings::notch, &DspSettings::tone};
    // This chain processes nothing; its answer only names the kernel in the heading. Each row
    // makes its own request in time_config.
    NoiseReductionChain probe;
    const bool wide = probe.use_wide_notch_kernel(true);
    // The 4-lane rows name the same reference row as their wide counterparts, so both kernels are
    // compared with one numpy figure.
    const std::vector<Config> configs = {
        {"all stages", 48000, all, true, "all stages (env=cumulative, lms=numpy)"},
        {"all stages, 4-lane notch kernel", 48000, all, false,
         "all stages (env=cumulative, lms=numpy)"},
        {"1 noise blanker only", 48000, {&DspSettings::nb}, true, "1 noise blanker only"},
        {"2 hum comb only", 48000, {&DspSettings::hum}, true, "2 hum comb only"},
        {"3 broadband NR only",
         48000,
         {&DspSettings::dnr},
         true,
         "3 broadband NR only (env=cumulative)"},
        {"4 auto notch only", 48000, {&DspSettings::notch}, true, "4 auto notch only (lms=numpy)"},
        {"4 auto notch only, 4-lane kernel",
         48000,
         {&DspSettings::notch},
         false,
         "4 auto notch only (lms=numpy)"},
        {"5 tone suppressor only", 48000, {&DspSettings::tone}, true, "5 tone suppressor only"},
        {"6 output only (all flags off)", 48000, {}, true, "6 output only (all flags off)"},
        {"all stages @44.1 kHz, n=1280", 44100, all, true, "all stages @44.1 kHz, n=1280"},
    };

    std::printf("C++ chain: %d warm-up and %d timed blocks per row; notch kernel %s; load %s\n",
                options.warmup, options.blocks, wide ? "8-lane (AVX2)" : "4-lane",
                load_average().c_str());
    std::vector<Timing> timings;
    // All rows are timed before the reference starts, so the two never compete for the processor.
    for (const Config& config : configs) timings.push_back(time_config(config, options));

    std::map<std::string, double> reference;
    if (options.run_reference) {
        std::printf("running the numpy reference (%s) ...\n", options.reference.c_str());
        // Shows the message before the long wait even when stdout is buffered, as in a pipe.
        std::fflush(stdout);
        reference = run_reference(options);
    }

    std::printf("\n| %-34s | %9s | %8s | %11s | %12s | %8s |\n", "stage (config)", "median us",
                "p90 us", "% of period", "numpy med us", "speed-up");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(11, '-').c_str(),
                std::string(10, '-').c_str(), std::string(13, '-').c_str(),
                std::string(14, '-').c_str(), std::string(10, '-').c_str());
    for (std::size_t i = 0; i < configs.size(); ++i) {
        const Timing& t = timings[i];
        const auto found = reference.find(configs[i].reference_label);
        // The dashes remain when the reference was not run or has no row of that label.
        char numpy[32] = "-", ratio[32] = "-";
        if (found != reference.end()) {
            std::snprintf(numpy, sizeof numpy, "%.1f", found->second);
            // Reference median over this chain's median: 5000 us against 50 us prints "100x".
            std::snprintf(ratio, sizeof ratio, "%.0fx", found->second / t.median_us);
        }
        // The share is the median over the block period: 29.3 us of 29333 us prints as 0.100%.
        std::printf("| %-34s | %9.2f | %8.2f | %10.3f%% | %12s | %8s |\n", configs[i].label,
                    t.median_us, t.p90_us, 100.0 * t.median_us / t.period_us, numpy, ratio);
    }
    std::printf(
        "\nGoals: every stage on <= 0.2%% of the block period, >= 50x the numpy reference.\n");
    // Printed again so that a reader can tell whether other work loaded the machine during the
    // run.
    std::printf("Load after the run: %s\n", load_average().c_str());
    return 0;
}
