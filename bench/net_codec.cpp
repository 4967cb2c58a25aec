// Cost of one remote call with 20 arguments of mixed types: building and encoding the
// frame, decoding it, and the whole delivery (decode, node look-up, typed conversion,
// handler).
#include <benchmark/benchmark.h>

#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/frame_codec.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/remote_callable.hpp"

using namespace velmora::engine;

namespace {

// Target of the delivery benchmark: as a Node it is found by its path, and as a RemoteCallable it
// supplies the table that maps "wide" to the handler.
class Receiver : public Node, public RemoteCallable {
public:
    Receiver() : Node("Receiver") {}
    const RemoteMethodTable& remote_methods() const override {
        // Built on the first call and then reused, so repeated deliveries do not pay for building
        // the table.
        static const RemoteMethodTable table = RemoteMethodTable::build<Receiver>().add("wide", &Receiver::wide);
        return table;
    }
    // The parameters must keep the order and types of twenty_args: each Vec2 is sent as an array
    // of two numbers, list as an array of integers and extra as an object.
    void wide(int a1, int a2, int a3, int a4, int a5, double d1, double d2, double d3, double d4, double d5,
              const std::string& s1, const std::string& s2, const std::string& s3, const std::string& s4, bool b1,
              bool b2, Vec2 v1, Vec2 v2, const std::vector<int>& list, const Variant& extra) {
        // Reads something from each argument so that none goes unused. The doubles add up to
        // 104.125 and count as 104, v1.x + v2.y gives 520, and true adds 1.
        sum += a1 + a2 + a3 + a4 + a5 + static_cast<long>(d1 + d2 + d3 + d4 + d5) + s1.size() + s2.size() + s3.size() +
               s4.size() + b1 + b2 + static_cast<long>(v1.x + v2.y) + list.size() + extra.size();
    }
    long sum = 0;
};

// Ready-made arguments in encoded form, for the decoding and delivery benchmarks and the byte
// count. A change here must be repeated in wide and in the write_arg calls of BM_EncodeCall20.
Variant twenty_args() {
    // clang-format off
    return Variant::array({1, 22, 333, 4444, 55555, 0.5, 1.25, -3.75, 100.125, 6.0, "Player_123456789",
                           "Zones/zone_foret", "Spells/Class/Brask/Frappe", "Bonjour à tous !", true, false,
                           Variant::array({512.5, 384.25}), Variant::array({-12.0, 7.5}),
                           Variant::array({1, 2, 3, 4, 5, 6, 7, 8}), Variant{{"hp", 120}, {"mp", 40}}});
    // clang-format on
}

void BM_EncodeCall20(benchmark::State& state) {
    for (auto _ : state) {
        // The list is rebuilt in each iteration, so converting the arguments, including the
        // temporary strings and the vector, is part of the measured cost.
        Variant args = Variant::array();
        args.push_back(write_arg(1));
        args.push_back(write_arg(22));
        args.push_back(write_arg(333));
        args.push_back(write_arg(4444));
        args.push_back(write_arg(55555));
        args.push_back(write_arg(0.5));
        args.push_back(write_arg(1.25));
        args.push_back(write_arg(-3.75));
        args.push_back(write_arg(100.125));
        args.push_back(write_arg(6.0));
        args.push_back(write_arg(std::string("Player_123456789")));
        args.push_back(write_arg(std::string("Zones/zone_foret")));
        args.push_back(write_arg(std::string("Spells/Class/Brask/Frappe")));
        args.push_back(write_arg(std::string("Bonjour à tous !")));
        args.push_back(write_arg(true));
        args.push_back(write_arg(false));
        args.push_back(write_arg(Vec2(512.5, 384.25)));
        args.push_back(write_arg(Vec2(-12.0, 7.5)));
        args.push_back(write_arg(std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        args.push_back(write_arg(Variant{{"hp", 120}, {"mp", 40}}));
        std::string frame = FrameCodec::encode("NetworkManager/Players/Player_123456789", "wide", args);
        benchmark::DoNotOptimize(frame);
    }
    // Computed after the loop, when the timer has stopped, so this extra encoding does not weigh
    // on the result.
    state.counters["bytes"] = static_cast<double>(
        FrameCodec::encode("NetworkManager/Players/Player_123456789", "wide", twenty_args()).size());
}
BENCHMARK(BM_EncodeCall20);

void BM_DecodeCall20(benchmark::State& state) {
    const std::string frame = FrameCodec::encode("NetworkManager/Players/Player_123456789", "wide", twenty_args());
    for (auto _ : state) {
        // A fresh frame each time, so no iteration gains from memory left over by the one before.
        RemoteFrame f;
        std::string why;
        bool ok = FrameCodec::decode(frame, f, why);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_DecodeCall20);

void BM_DeliverCall20(benchmark::State& state) {
    ManualClock clock;
    NodeTree tree(clock);
    MultiplayerSession session(tree);
    Node* players =
        tree.root()->add_child(std::make_unique<Node>("NetworkManager"))->add_child(std::make_unique<Node>("Players"));
    // The receiver is added after 250 siblings, so its name has to be found among 251 children.
    for (int i = 0; i < 250; ++i) players->add_child(std::make_unique<Node>("Player_" + std::to_string(i)));
    auto* r = players->add_child(std::make_unique<Receiver>());
    // The path starts below the root and must match the node names created above, or the frame
    // would not reach the receiver.
    const std::string frame = FrameCodec::encode("NetworkManager/Players/Receiver", "wide", twenty_args());
    for (auto _ : state) session.deliver_packet(5, frame);
    // One check after the loop covers the whole run: a refused frame skips the handler, so its
    // time would stand for less work than a real delivery.
    if (session.dropped_frames() != 0) state.SkipWithError("frame refused");
    benchmark::DoNotOptimize(r->sum);
}
BENCHMARK(BM_DeliverCall20);

}  // namespace

VELMORA_BENCH_MAIN()
