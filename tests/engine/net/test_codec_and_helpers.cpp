// Frame encoding against the library's own MessagePack, typed argument conversion, URLs,
// query strings, UTF-8 checks and the rate-limited drop log.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/net/arg_codec.hpp"
#include "engine/net/drop_log.hpp"
#include "engine/net/frame_codec.hpp"
#include "engine/net/peer_greeting.hpp"
#include "engine/net/peer_info.hpp"
#include "engine/net/web_socket_url.hpp"

namespace velmora::engine {
namespace {

TEST(FrameCodec, EncodesTheSameBytesAsAPlainMessagePackArrayAndReadsThemBack) {
    const std::string long_path(300, 'p');
    // The 14-character path and the 300-character one need different MessagePack string headers,
    // because the shortest form stops at 31 bytes.
    for (const std::string& path : {std::string("NetworkManager"), long_path}) {
        Variant args = Variant::array({1, -2, 3.5, "texte é", Variant::array({1, 2}), {{"k", true}}, nullptr});
        const std::string bytes = FrameCodec::encode(path, "_do_request_login", args);
        // The reference is the library's own encoding of one array holding path, method and
        // arguments, so equal bytes mean any plain MessagePack reader can read a frame.
        std::string reference;
        Variant::to_msgpack(Variant::array({path, "_do_request_login", args}),
                            nlohmann::detail::output_adapter<char, std::string>(reference));
        EXPECT_EQ(bytes, reference);
        RemoteFrame f;
        std::string why;
        ASSERT_TRUE(FrameCodec::decode(bytes, f, why)) << why;
        EXPECT_EQ(f.path, path);
        EXPECT_EQ(f.method, "_do_request_login");
        EXPECT_EQ(f.args, args);
    }
}

TEST(FrameCodec, RefusesValuesBeyondTheLimits) {
    RemoteFrame f;
    std::string why;
    Variant deep = Variant::array();
    // Starting from an empty array, MAX_DEPTH + 2 wraps give MAX_DEPTH + 3 nested lists, over the
    // limit whether or not the frame's own arrays are counted. encode still writes them; the
    // refusal comes from decode.
    for (int i = 0; i < FrameCodec::MAX_DEPTH + 2; ++i) deep = Variant::array({deep});
    EXPECT_FALSE(FrameCodec::decode(FrameCodec::encode("A", "m", Variant::array({deep})), f, why));
    EXPECT_EQ(why, "imbrication trop profonde");
    Variant many = Variant::array();
    // The <= makes MAX_VALUES + 1 zeros, one too many before any container is counted.
    for (size_t i = 0; i <= FrameCodec::MAX_VALUES; ++i) many.push_back(0);
    EXPECT_FALSE(FrameCodec::decode(FrameCodec::encode("A", "m", Variant::array({many})), f, why));
    EXPECT_FALSE(FrameCodec::decode(FrameCodec::encode(std::string(2000, 'a'), "m", Variant::array()), f, why));
    EXPECT_FALSE(FrameCodec::decode(FrameCodec::encode("A", "", Variant::array()), f, why));
}

TEST(ArgCodec, ReadsOnlyValuesOfTheDeclaredTypeAndRange) {
    int i = 0;
    EXPECT_TRUE(ArgCodec<int>::read(Variant(42), i));
    EXPECT_EQ(i, 42);
    // The library stores signed and unsigned integers as different types; both pass when the value
    // fits.
    EXPECT_TRUE(ArgCodec<int>::read(Variant(uint64_t{7}), i));
    EXPECT_FALSE(ArgCodec<int>::read(Variant(int64_t{1} << 33), i));
    // 2^63 has to be judged as unsigned: cast to int64_t it would turn negative, and cut to 32
    // bits it would become 0, which is in range.
    EXPECT_FALSE(ArgCodec<int>::read(Variant(uint64_t{1} << 63), i));
    EXPECT_FALSE(ArgCodec<int>::read(Variant(2.0), i));
    EXPECT_FALSE(ArgCodec<int>::read(Variant(true), i));
    EXPECT_FALSE(ArgCodec<int>::read(Variant("3"), i));
    int64_t big = 0;
    EXPECT_TRUE(ArgCodec<int64_t>::read(Variant(int64_t{3'613'285'860}), big));
    EXPECT_EQ(big, 3'613'285'860);
    double d = 0;
    // An integer may widen to a double, while 2.0 above is refused for an int although it is
    // whole.
    EXPECT_TRUE(ArgCodec<double>::read(Variant(3), d));
    EXPECT_FALSE(ArgCodec<double>::read(Variant(std::numeric_limits<double>::infinity()), d));
    float fl = 0;
    // 1e300 is finite as a double but far past float's largest value, about 3.4e38, so a test for
    // finiteness alone would let it through.
    EXPECT_FALSE(ArgCodec<float>::read(Variant(1e300), fl));
    bool b = false;
    EXPECT_FALSE(ArgCodec<bool>::read(Variant(1), b));
    Vec2 v;
    EXPECT_TRUE(ArgCodec<Vec2>::read(Variant::array({1, 2.5}), v));
    EXPECT_EQ(v, Vec2(1, 2.5));
    EXPECT_FALSE(ArgCodec<Vec2>::read(Variant::array({1}), v));
    EXPECT_FALSE(ArgCodec<Vec2>::read(Variant{{"x", 1}, {"y", 2}}, v));
    std::vector<std::string> list;
    EXPECT_TRUE(ArgCodec<std::vector<std::string>>::read(Variant::array({"a", "b"}), list));
    EXPECT_EQ(list.size(), 2u);
    // One element of the wrong type refuses the whole list.
    EXPECT_FALSE(ArgCodec<std::vector<std::string>>::read(Variant::array({"a", 2}), list));
}

TEST(WebSocketUrl, ReadsSchemesHostsPortsAndTargets) {
    struct Case {
        const char* url;
        bool ok;
        bool secure;
        const char* host;
        int port;
        const char* target;
    };
    // The accepted rows fix the defaults: no port gives 80 for ws and 443 for wss, no path gives
    // "/", and a query right after the host gets a "/" put before it. In a refused row the fields
    // after ok are fillers that are not compared.
    const Case cases[] = {
        {"ws://example.org", true, false, "example.org", 80, "/"},
        {"wss://example.org/ws", true, true, "example.org", 443, "/ws"},
        {"ws://127.0.0.1:7777", true, false, "127.0.0.1", 7777, "/"},
        {"ws://[::1]:9000/ws?ip=1.2.3.4", true, false, "::1", 9000, "/ws?ip=1.2.3.4"},
        {"ws://host?x=1", true, false, "host", 80, "/?x=1"},
        {"http://example.org", false, false, "", 0, ""},
        {"example.org:7777", false, false, "", 0, ""},
        {"ws://", false, false, "", 0, ""},
        {"ws://host:0", false, false, "", 0, ""},
        {"ws://host:70000", false, false, "", 0, ""},
        {"ws://host:", false, false, "", 0, ""},
        {"ws://host:12ab", false, false, "", 0, ""},
        {"ws://user@host", false, false, "", 0, ""},
        {"ws://ho st", false, false, "", 0, ""},
    };
    for (const auto& c : cases) {
        auto u = WebSocketUrl::parse(c.url);
        // A fatal check, so that an unexpected refusal ends the test before u is dereferenced.
        ASSERT_EQ(u.has_value(), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_EQ(u->secure, c.secure) << c.url;
        EXPECT_EQ(u->host, c.host) << c.url;
        EXPECT_EQ(u->port, c.port) << c.url;
        EXPECT_EQ(u->target, c.target) << c.url;
    }
    // The host is kept without brackets, and the header puts them back: in "::1:9000" the port
    // could not be told from the address.
    EXPECT_EQ(WebSocketUrl::parse("ws://[::1]:9000")->host_header(), "[::1]:9000");
}

TEST(PeerInfo, SplitsTheTargetAndDecodesQueryValues) {
    // "%3A" is a colon and "+" a space. "%C3%28" decodes to a lead byte without its continuation
    // byte, which is not UTF-8, so the value reads as empty.
    PeerInfo info = PeerInfo::from_target("1.2.3.4:5", "/ws?ip=2001%3Adb8%3A%3A1&name=caf%C3%A9+noir&bad=%C3%28&ip=9");
    EXPECT_EQ(info.path, "/ws");
    EXPECT_EQ(info.query_value("ip"), "2001:db8::1");  // the first one counts
    EXPECT_EQ(info.query_value("name"), "café noir");
    EXPECT_EQ(info.query_value("bad"), "");
    EXPECT_EQ(PeerInfo::from_target("", "/ws").query, "");
    // A key without "=" also reads as empty, so the returned text alone does not tell a bare flag
    // from a refused value.
    EXPECT_EQ(PeerInfo::from_target("", "/?flag").query_value("flag"), "");
}

TEST(Utf8, AcceptsWellFormedTextOnly) {
    EXPECT_TRUE(is_valid_utf8("abc é ü € 𝄞"));
    EXPECT_TRUE(is_valid_utf8(""));
    // On failure the first byte is printed as a number. It goes through unsigned char because
    // plain char may be signed: 0xC3 shows as 195, not -61.
    for (const char* bad :
         {"\xc3", "\xc3\x28", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff", "\x80"})
        EXPECT_FALSE(is_valid_utf8(bad)) << static_cast<int>(static_cast<unsigned char>(bad[0]));
}

TEST(PeerGreeting, CarriesOnlyClientIds) {
    EXPECT_EQ(PeerGreeting::decode(PeerGreeting::encode(123456)), 123456);
    // Id 1 belongs to the server, so encode can write it but decode refuses it as a client id.
    EXPECT_FALSE(PeerGreeting::decode(PeerGreeting::encode(1)));
    EXPECT_FALSE(PeerGreeting::decode("VLMH"));
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end.
    EXPECT_FALSE(PeerGreeting::decode(std::string("XXXX\0\0\0\5", 8)));
}

TEST(DropLog, WritesAFewLinesPerWindowThenCountsTheRest) {
    set_log_console(false);
    // Time stands still until advance_msec, so the 50 drops of the loop fall in one window.
    ManualClock clock;
    DropLog drops(clock);
    LogCapture log;
    for (int i = 0; i < 50; ++i) drops.drop("Réseau : ligne");
    EXPECT_EQ(log.count(LogLevel::Warning), DropLog::LINES_PER_WINDOW);
    clock.advance_msec(DropLog::WINDOW_MSEC);
    drops.drop("Réseau : ligne");
    // The first drop of the next window brings the summary. 30 is 50 minus the 20 lines already
    // written, so this text depends on LINES_PER_WINDOW.
    EXPECT_TRUE(log.contains("30 autres messages refusés"));
    EXPECT_EQ(drops.total(), 51u);
    set_log_console(true);
}

}  // namespace
}  // namespace velmora::engine
