// Fuzz target for what a hostile peer controls first: the frame decoder and the typed
// reading of every argument type a remote method can declare. Built with libFuzzer by
// scripts/fuzz-frames (clang) and run over a seed corpus of valid frames of every remote
// method; any crash, sanitizer report or exception escaping the decoder is a failure.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/arg_codec.hpp"
#include "engine/net/frame_codec.hpp"

using namespace velmora::engine;

namespace {

template <class T>
void read_each(const Variant& args) {
    for (const Variant& a : args) {
        T out{};
        ArgCodec<T>::read(a, out);
    }
}

}  // namespace

// The entry point libFuzzer looks up by this exact name.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RemoteFrame frame;
    std::string why;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!FrameCodec::decode(bytes, frame, why)) return 0;
    // Every declared type at every position, as the typed handlers read them.
    read_each<bool>(frame.args);
    read_each<int>(frame.args);
    read_each<int64_t>(frame.args);
    read_each<double>(frame.args);
    read_each<float>(frame.args);
    read_each<std::string>(frame.args);
    read_each<Vec2>(frame.args);
    read_each<std::vector<int>>(frame.args);
    read_each<std::vector<std::string>>(frame.args);
    read_each<std::vector<Variant>>(frame.args);
    // What decodes must encode back and decode to the same frame.
    std::string again;
    if (!frame.route)
        again = FrameCodec::encode(frame.path, frame.method, frame.args);
    else if (frame.path.empty())
        again = FrameCodec::encode_routed(*frame.route, frame.args);
    else
        again = FrameCodec::encode_defining(frame.path, frame.method, frame.args, *frame.route);
    RemoteFrame round;
    if (!FrameCodec::decode(again, round, why) || round.path != frame.path || round.method != frame.method ||
        round.args != frame.args || round.route != frame.route)
        __builtin_trap();
    return 0;
}
