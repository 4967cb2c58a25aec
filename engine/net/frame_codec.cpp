/*
 * Writes and reads remote calls as MessagePack arrays whose first byte tells the shape: 0x93 for
 * path, method and arguments, 0x94 for the same plus a route number, 0x92 for a route and
 * arguments. The encoders write the array and string headers by hand and leave the arguments to
 * the JSON library. decode() checks the first byte, parses through GuardedReader, which stops at
 * the first breach of a limit, then checks the shape before it fills the result.
 */
#include "engine/net/frame_codec.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/core/files.hpp"

namespace velmora::engine {

namespace {

// Picks the shortest MessagePack string header, lengths big-endian: 5 bytes of text give A5, 40
// give D9 28, 300 give DA 01 2C.
void write_str_header(std::string& out, size_t len) {
    if (len < 32) {
        out.push_back(static_cast<char>(0xA0 | len));
    } else if (len < 0x100) {
        out.push_back(static_cast<char>(0xD9));
        out.push_back(static_cast<char>(len));
    } else if (len < 0x10000) {
        out.push_back(static_cast<char>(0xDA));
        out.push_back(static_cast<char>(len >> 8));
        out.push_back(static_cast<char>(len & 0xFF));
    } else {
        out.push_back(static_cast<char>(0xDB));
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((len >> shift) & 0xFF));
    }
}

// Builds the value like the library's own reader, but refuses what a hostile peer could
// use against us before it is built: deep nesting, huge counts, bad text, NaN.
class GuardedReader {
public:
    using json = Variant;
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    // With false the inner builder reports errors by return value instead of throwing.
    explicit GuardedReader(json& result) : _dom(result, false) {}

    // Each handler's false result stops the parse, so the limit is tested before the value reaches
    // _dom.
    bool null() { return count() && _dom.null(); }
    bool boolean(bool v) { return count() && _dom.boolean(v); }
    bool number_integer(number_integer_t v) { return count() && _dom.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return count() && _dom.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) {
        if (!std::isfinite(v)) return fail("nombre non fini");
        return count() && _dom.number_float(v, s);
    }
    bool string(string_t& v) {
        if (!is_valid_utf8(v)) return fail("texte UTF-8 invalide");
        return count() && _dom.string(v);
    }
    bool binary(binary_t& v) { return count() && _dom.binary(v); }
    bool start_object(size_t len) { return open(len) && _dom.start_object(len); }
    // Keys are checked as text but not counted as values.
    bool key(string_t& v) {
        if (!is_valid_utf8(v)) return fail("clé UTF-8 invalide");
        return _dom.key(v);
    }
    bool end_object() {
        --_depth;
        return _dom.end_object();
    }
    bool start_array(size_t len) { return open(len) && _dom.start_array(len); }
    bool end_array() {
        --_depth;
        return _dom.end_array();
    }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) {
        if (_why.empty()) _why = "données MessagePack invalides ou tronquées";
        return false;
    }

    const std::string& why() const { return _why; }

private:
    bool fail(const char* reason) {
        // The first reason is kept, being the one that stopped the parse.
        if (_why.empty()) _why = reason;
        return false;
    }
    bool count() {
        if (++_values > FrameCodec::MAX_VALUES) return fail("trop de valeurs");
        return true;
    }
    bool open(size_t len) {
        if (!count()) return false;
        // The outermost array is depth 1; end_object() and end_array() give the level back.
        if (++_depth > FrameCodec::MAX_DEPTH) return fail("imbrication trop profonde");
        // A declared length beyond what the frame can hold is a lie: stop before reading on.
        if (len != static_cast<size_t>(-1) && len > FrameCodec::MAX_VALUES) return fail("tableau trop grand");
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<json> _dom;
    std::string _why;
    size_t _values = 0;
    int _depth = 0;
};

}  // namespace

namespace {
void write_route(std::string& out, uint32_t route) {
    // Route ids stay below 2^16: a positive fixint or a uint16.
    if (route < 0x80) {
        out.push_back(static_cast<char>(route));
    } else {
        out.push_back(static_cast<char>(0xCD));
        out.push_back(static_cast<char>((route >> 8) & 0xFF));
        out.push_back(static_cast<char>(route & 0xFF));
    }
}

// Writes the array header and its first two elements; the caller must append exactly the elements
// that the header still promises.
void write_frame_head(std::string& out, unsigned char array_header, std::string_view path, std::string_view method) {
    out.push_back(static_cast<char>(array_header));
    write_str_header(out, path.size());
    out.append(path);
    write_str_header(out, method.size());
    out.append(method);
}
}  // namespace

std::string FrameCodec::encode(std::string_view path, std::string_view method, const Variant& args) {
    std::string out;
    out.reserve(path.size() + method.size() + 16);
    write_frame_head(out, 0x93, path, method);  // array of three
    Variant::to_msgpack(args, nlohmann::detail::output_adapter<char, std::string>(out));
    return out;
}

std::string FrameCodec::encode_defining(std::string_view path, std::string_view method, const Variant& args,
                                        uint32_t route) {
    std::string out;
    out.reserve(path.size() + method.size() + 20);
    write_frame_head(out, 0x94, path, method);  // array of four
    Variant::to_msgpack(args, nlohmann::detail::output_adapter<char, std::string>(out));
    // The route goes last, so path, method and arguments keep the same positions as in a
    // three-element frame.
    write_route(out, route);
    return out;
}

std::string FrameCodec::encode_routed(uint32_t route, const Variant& args) {
    std::string out;
    out.reserve(24);
    out.push_back(static_cast<char>(0x92));  // array of two
    write_route(out, route);
    Variant::to_msgpack(args, nlohmann::detail::output_adapter<char, std::string>(out));
    return out;
}

bool FrameCodec::decode(std::string_view bytes, RemoteFrame& out, std::string& why) {
    if (bytes.empty()) {
        why = "trame vide";
        return false;
    }
    // The first byte must open an array of the three shapes: anything else is not a frame.
    const auto head = static_cast<unsigned char>(bytes.front());
    // The longer MessagePack array headers are refused too, even when they announce two to four
    // elements.
    if (head != 0x93 && head != 0x94 && head != 0x92) {
        why = "trame qui n'est pas un tableau de deux, trois ou quatre éléments";
        return false;
    }
    Variant value;
    GuardedReader reader(value);
    bool ok = false;
    try {
        // The final true asks for strict parsing: bytes left after the array make the frame
        // invalid.
        ok = Variant::sax_parse(bytes.begin(), bytes.end(), &reader, nlohmann::detail::input_format_t::msgpack, true);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        // The reader has no reason to give when an exception cut the parse short.
        why = reader.why().empty() ? "données MessagePack invalides" : reader.why();
        return false;
    }
    const auto route_at = [&value](size_t i) -> std::optional<uint32_t> {
        // A negative number, or one sent in a signed format, does not count as a route.
        if (!value[i].is_number_unsigned()) return std::nullopt;
        const auto id = value[i].get<uint64_t>();
        // Compared at 64 bits before narrowing: 4294967301 would otherwise become route 5.
        if (id >= MAX_ROUTES) return std::nullopt;
        return static_cast<uint32_t>(id);
    };
    if (head == 0x92) {
        std::optional<uint32_t> route;
        // The order matters: the array type and size are tested before any element is read.
        if (!value.is_array() || value.size() != 2 || !(route = route_at(0)) || !value[1].is_array()) {
            why = "trame courte de forme inattendue";
            return false;
        }
        // A routed frame names its target by number alone, so text left in a reused RemoteFrame
        // must go.
        out.path.clear();
        out.method.clear();
        out.args = std::move(value[1]);
        out.route = route;
        return true;
    }
    const size_t size = head == 0x94 ? 4 : 3;
    if (!value.is_array() || value.size() != size || !value[0].is_string() || !value[1].is_string() ||
        !value[2].is_array()) {
        why = "trame de forme inattendue";
        return false;
    }
    std::optional<uint32_t> route;
    // Three-element frames skip this and leave route empty, which also clears an old one in the
    // result.
    if (size == 4 && !(route = route_at(3))) {
        why = "numéro de route invalide";
        return false;
    }
    // References let the strings be moved out below without a copy. The length limits count bytes,
    // not letters.
    auto& path = value[0].get_ref<std::string&>();
    auto& method = value[1].get_ref<std::string&>();
    if (path.empty() || path.size() > MAX_PATH_LENGTH) {
        why = "chemin de nœud invalide";
        return false;
    }
    if (method.empty() || method.size() > MAX_METHOD_LENGTH) {
        why = "nom de méthode invalide";
        return false;
    }
    // The result is written after the last check, so a refused frame leaves it unchanged.
    out.path = std::move(path);
    out.method = std::move(method);
    out.args = std::move(value[2]);
    out.route = route;
    return true;
}

}  // namespace velmora::engine
