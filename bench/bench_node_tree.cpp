// Costs of the node tree's hot paths: one frame over 10,000 nodes with per-frame
// callbacks, the same tree idle, a frame that also adds and frees nodes, and the
// emission of a signal with 100 handlers.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/node.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/signal.hpp"

using namespace velmora::engine;

namespace {

class Ticker : public Node {
public:
    Ticker(std::string name, bool active) : Node(std::move(name)) { set_update_enabled(active); }
    double total = 0.0;

protected:
    void update(double delta) override { total += delta; }
};

// 100 zones of 100 nodes each, as a server's entity roots look.
void build(NodeTree& tree, bool active) {
    for (int z = 0; z < 100; ++z) {
        auto zone = std::make_unique<Node>("Zone_" + std::to_string(z));
        for (int i = 0; i < 100; ++i) zone->add_child(std::make_unique<Ticker>("Unit_" + std::to_string(i), active));
        tree.root()->add_child(std::move(zone));
    }
}

void BM_Frame10kUpdating(benchmark::State& state) {
    ManualClock clock;
    NodeTree tree(clock);
    build(tree, true);
    tree.process_frame(0.016);  // first frame builds the callback list
    for (auto _ : state) tree.process_frame(0.016);
    state.counters["nodes"] = tree.node_count();
}
BENCHMARK(BM_Frame10kUpdating)->Unit(benchmark::kMicrosecond);

void BM_Frame10kIdle(benchmark::State& state) {
    ManualClock clock;
    NodeTree tree(clock);
    build(tree, false);
    for (auto _ : state) tree.process_frame(0.016);
}
BENCHMARK(BM_Frame10kIdle)->Unit(benchmark::kMicrosecond);

// Each frame one projectile-like node arrives and one leaves: the callback list is rebuilt.
void BM_Frame10kUpdatingWithChurn(benchmark::State& state) {
    ManualClock clock;
    NodeTree tree(clock);
    build(tree, true);
    Node* zone = tree.root()->child(0);
    for (auto _ : state) {
        zone->add_child(std::make_unique<Ticker>("Shot", true));
        zone->child(0)->delete_later();
        tree.process_frame(0.016);
    }
}
BENCHMARK(BM_Frame10kUpdatingWithChurn)->Unit(benchmark::kMicrosecond);

void BM_SignalEmit100Handlers(benchmark::State& state) {
    Signal<int> sig;
    long long sum = 0;
    for (int i = 0; i < 100; ++i) sig.connect([&sum, i](int v) { sum += v + i; });
    for (auto _ : state) sig.emit(1);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SignalEmit100Handlers);

void BM_SignalEmit100OwnedHandlers(benchmark::State& state) {
    ManualClock clock;
    NodeTree tree(clock);
    Signal<int> sig;
    long long sum = 0;
    for (int i = 0; i < 100; ++i) {
        Node* n = tree.root()->add_child(std::make_unique<Node>("Listener"));
        sig.connect(n, [&sum](int v) { sum += v; });
    }
    for (auto _ : state) sig.emit(1);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SignalEmit100OwnedHandlers);

}  // namespace

VELMORA_BENCH_MAIN()
