// Decoding speed: tabrake::decode_manifest against RapidJSON, simdjson and
// nlohmann::json on the same texts in one process, with the ratios to each
// peer and each target checked at the end. Inputs come from
// bench/gen_data.py; see bench/README.md.
//
//   decode_bench [--data=DIR] [--scaling=OUT.tsv] [benchmark flags]
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "bench/peers.h"
#include "composer/decode_manifest.h"

// While `g_counting` is set, every operator new of the process is counted,
// so that one untimed call can report how many allocations and how many
// live heap bytes it needs; timed calls pay only for the test of the flag.
// RapidJSON and simdjson allocate with malloc and are not counted.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::int64_t> g_live_bytes{0};
std::atomic<std::int64_t> g_peak_bytes{0};

void* counted(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  if (!g_counting.load(std::memory_order_relaxed)) return p;
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  std::int64_t live =
      g_live_bytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) +
      static_cast<std::int64_t>(malloc_usable_size(p));
  if (live > g_peak_bytes.load(std::memory_order_relaxed)) {
    g_peak_bytes.store(live, std::memory_order_relaxed);
  }
  return p;
}

void uncounted(void* p) {
  if (p == nullptr) return;
  if (g_counting.load(std::memory_order_relaxed)) {
    g_live_bytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  }
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return counted(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a) {
  std::size_t align = static_cast<std::size_t>(a);
  return counted(std::aligned_alloc(align, (n + align - 1) / align * align));
}
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  uncounted(p);
}

namespace tabrake::bench {

namespace {

using Reader = bool (*)(std::string_view);

// The program's call: the record takes the text over and borrows its
// strings from it. Here the copy it takes over is timed with it.
bool tabrake_decode(std::string_view text) {
  return decode_manifest(std::string(text)).has_value();
}

// The same call, timed by run_taking_reader without the copy.
bool tabrake_decode_taken(std::string_view text) {
  return decode_manifest(std::string(text)).has_value();
}

bool tabrake_utf8(std::string_view text) { return is_valid_utf8(text); }

struct Implementation {
  const char* name;
  Reader read;
  bool takes_text = false;  // timed on a fresh copy of the text per call
};

constexpr Implementation kDecoders[] = {
    {"tabrake", tabrake_decode},
    {"tabrake_taken", tabrake_decode_taken, true},
    {"rapidjson_reader", rapidjson_reader},
    {"rapidjson_reader_sse2", rapidjson_reader_sse2},
    {"rapidjson_document", rapidjson_document},
    {"rapidjson_document_sse2", rapidjson_document_sse2},
    {"simdjson", simdjson_dom},
    {"nlohmann", nlohmann_parse},
};

constexpr Implementation kValidators[] = {
    {"tabrake", tabrake_utf8},
    {"simdjson", simdjson_utf8},
};

// The inputs of gen_data.py, with what each one stands for. The real
// manifests are links into the corpus beside the checkout, which may be
// absent: they are then left out with a note.
struct Input {
  const char* name;
  const char* file;
  bool optional = false;
};

constexpr Input kInputs[] = {
    {"typical", "typical.json"},
    {"real_median", "real_median.json", true},
    {"real_largest", "real_largest.json", true},
    {"skipped", "skipped.json"},
    {"require", "require.json"},
    {"strings", "strings.json"},
};

// A target: tabrake's speed on `input` against `peer`, at least `ratio`.
struct Target {
  const char* input;
  const char* peer;
  double ratio;
};

constexpr Target kTargets[] = {
    {"skipped", "rapidjson_reader", 1.0},
    {"strings", "rapidjson_reader_sse2", 1.0},
    {"require", "rapidjson_document", 1.0},
    {"require", "nlohmann", 5.0},
};

// The text of a file followed by kSimdjsonPadding zero bytes, which also
// null-terminate it for RapidJSON's StringStream.
struct Text {
  std::string bytes;
  std::size_t size = 0;
  std::string_view view() const { return {bytes.data(), size}; }
};

bool load(const std::string& path, Text* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text->bytes = std::move(buffer).str();
  text->size = text->bytes.size();
  text->bytes.append(kSimdjsonPadding, '\0');
  return true;
}

// Counts the allocations (operator new) and the peak of live heap bytes of
// one untimed call into the benchmark's counters. Memory freed in a call may
// have been allocated before counting began, so the live count may dip below
// zero; the peak is what the call added. False when the reader rejects the
// text.
bool count_allocations(benchmark::State& state, const Text* text, Reader read) {
  g_allocations.store(0);
  g_live_bytes.store(0);
  g_peak_bytes.store(0);
  g_counting.store(true);
  bool accepted = read(text->view());
  g_counting.store(false);
  if (!accepted) {
    state.SkipWithError("the reader rejects this input");
    return false;
  }
  state.counters["allocs"] = static_cast<double>(g_allocations.load());
  state.counters["heap_KiB"] =
      static_cast<double>(g_peak_bytes.load()) / 1024.0;
  return true;
}

// One timed reader on one text, reported in bytes per second.
void run_reader(benchmark::State& state, const Text* text, Reader read) {
  if (!count_allocations(state, text, read)) return;
  for (auto _ : state) {
    bool ok = read(text->view());
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text->size));
}

// As run_reader, for tabrake_taken: each call gets its own copy of the
// text, made outside the timing, as the program hands over the text it read.
void run_taking_reader(benchmark::State& state, const Text* text, Reader read) {
  if (!count_allocations(state, text, read)) return;
  for (auto _ : state) {
    state.PauseTiming();
    std::string copy(text->view());
    state.ResumeTiming();
    bool ok = decode_manifest(std::move(copy)).has_value();
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text->size));
}

// Keeps the best time of each benchmark (over repetitions) and its counters
// for the summary, and prints the usual console table as it goes.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  struct Result {
    double seconds = 0;  // per call, the best seen
    double allocs = 0;
    double heap_kib = 0;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      double seconds =
          run.real_accumulated_time / static_cast<double>(run.iterations);
      Result& result = results_[run.run_name.function_name];
      if (result.seconds == 0 || seconds < result.seconds) {
        result.seconds = seconds;
        auto counter = [&](const char* name) {
          auto it = run.counters.find(name);
          return it == run.counters.end() ? 0.0 : it->second.value;
        };
        result.allocs = counter("allocs");
        result.heap_kib = counter("heap_KiB");
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const Result* find(const std::string& name) const {
    auto it = results_.find(name);
    return it == results_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Result> results_;
};

std::string decode_name(const char* input, const char* reader) {
  return std::string("decode/") + input + "/" + reader;
}

// Prints, for each input, every reader's MB/s and tabrake's ratio to it,
// then each target with its measured ratio.
void print_summary(const SummaryReporter& reporter,
                   const std::map<std::string, std::size_t>& sizes) {
  std::printf("\n%-12s %-24s %10s %10s %9s %10s\n", "input", "reader", "MB/s",
              "tabrake/x", "allocs", "heap KiB");
  for (const Input& input : kInputs) {
    auto size = sizes.find(input.name);
    const auto* mine = reporter.find(decode_name(input.name, "tabrake"));
    if (size == sizes.end()) continue;
    for (const Implementation& peer : kDecoders) {
      const auto* theirs = reporter.find(decode_name(input.name, peer.name));
      if (theirs == nullptr) continue;
      double mbps = static_cast<double>(size->second) / theirs->seconds / 1e6;
      if (mine != nullptr) {
        std::printf("%-12s %-24s %10.1f %9.2fx %9.0f %10.0f\n", input.name,
                    peer.name, mbps, theirs->seconds / mine->seconds,
                    theirs->allocs, theirs->heap_kib);
      } else {
        std::printf("%-12s %-24s %10.1f %10s %9.0f %10.0f\n", input.name,
                    peer.name, mbps, "-", theirs->allocs, theirs->heap_kib);
      }
    }
  }
  std::printf("\n");
  for (const Target& target : kTargets) {
    const auto* mine = reporter.find(decode_name(target.input, "tabrake"));
    const auto* theirs = reporter.find(decode_name(target.input, target.peer));
    if (mine == nullptr || theirs == nullptr) {
      std::printf("target %-8s tabrake >= %.2fx %-22s not measured\n",
                  target.input, target.ratio, target.peer);
      continue;
    }
    double ratio = theirs->seconds / mine->seconds;
    std::printf("target %-8s tabrake >= %.2fx %-22s %6.2fx  %s\n", target.input,
                target.ratio, target.peer, ratio,
                ratio >= target.ratio ? "met" : "MISSED");
  }
  if (const auto* skipped = reporter.find(decode_name("skipped", "tabrake"))) {
    // A call copies the text and the record holds the copy: two allocations
    // before anything is read.
    const double beyond_text = skipped->allocs - 2;
    std::printf(
        "target skipped  no allocation for skipped values  "
        "%6.0f allocs/call  %s\n",
        beyond_text, beyond_text == 0 ? "met" : "MISSED");
  }
}

// Writes "bytes seconds MB/s" per scaling manifest, one kind per block.
void write_scaling(const SummaryReporter& reporter,
                   const std::vector<std::pair<std::string, std::size_t>>& runs,
                   const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    std::perror(path.c_str());
    return;
  }
  std::fprintf(out, "# name bytes seconds MB/s\n");
  for (const auto& [name, size] : runs) {
    const auto* result = reporter.find(name);
    if (result == nullptr) continue;
    std::fprintf(out, "%s %zu %.9f %.1f\n", name.c_str(), size, result->seconds,
                 static_cast<double>(size) / result->seconds / 1e6);
  }
  std::fclose(out);
  std::printf("scaling table written to %s\n", path.c_str());
}

int run(int argc, char** argv) {
  std::string data = TABRAKE_BENCH_DATA_DIR;
  std::string scaling;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--data=")) {
      data = arg.substr(7);
    } else if (arg.starts_with("--scaling=")) {
      scaling = arg.substr(10);
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  // Texts live until the process ends: the benchmarks borrow them.
  static std::map<std::string, Text> texts;
  std::map<std::string, std::size_t> sizes;
  std::vector<std::pair<std::string, std::size_t>> scaling_runs;
  if (scaling.empty()) {
    for (const Input& input : kInputs) {
      Text& text = texts[input.name];
      if (!load(data + "/" + input.file, &text)) {
        if (input.optional) {
          std::fprintf(stderr,
                       "note: %s/%s is missing (../shared/realworld absent, "
                       "or bench/gen_data.py not run since): not measured\n",
                       data.c_str(), input.file);
          texts.erase(input.name);
          continue;
        }
        std::fprintf(stderr, "%s/%s is missing: run bench/gen_data.py\n",
                     data.c_str(), input.file);
        return 2;
      }
      sizes[input.name] = text.size;
      auto unit = text.size < 100000 ? benchmark::kMicrosecond
                                     : benchmark::kMillisecond;
      for (const Implementation& reader : kDecoders) {
        // Pausing the clock for each copy would swamp a call of a few
        // microseconds; the typical manifest is measured the copying way.
        if (reader.takes_text && text.size < 100000) continue;
        benchmark::RegisterBenchmark(
            decode_name(input.name, reader.name).c_str(),
            reader.takes_text ? run_taking_reader : run_reader, &text,
            reader.read)
            ->Unit(unit);
      }
      for (const Implementation& reader : kValidators) {
        benchmark::RegisterBenchmark(
            (std::string("utf8/") + input.name + "/" + reader.name).c_str(),
            run_reader, &text, reader.read)
            ->Unit(unit);
      }
    }
  } else {
    for (const char* kind : {"skipped", "require"}) {
      for (const char* label : {"10K", "100K", "1M", "10M", "100M"}) {
        std::string file = data + "/scale_" + kind + "_" + label + ".json";
        Text& text = texts[file];
        if (!load(file, &text)) continue;
        for (const Implementation& reader : kDecoders) {
          std::string_view name = reader.name;
          if (name != "tabrake" && name != "rapidjson_reader") continue;
          std::string bench_name =
              std::string("scale/") + kind + "/" + label + "/" + reader.name;
          benchmark::RegisterBenchmark(bench_name.c_str(), run_reader, &text,
                                       reader.read)
              ->Unit(benchmark::kMillisecond);
          scaling_runs.emplace_back(bench_name, text.size);
        }
      }
    }
  }

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (scaling.empty()) {
    print_summary(reporter, sizes);
  } else {
    write_scaling(reporter, scaling_runs, scaling);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace

}  // namespace tabrake::bench

int main(int argc, char** argv) { return tabrake::bench::run(argc, argv); }
