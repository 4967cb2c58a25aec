#include "engine/net/frame_codec.hpp"

#include <cmath>
#include <cstdint>

#include "engine/core/files.hpp"

namespace velmora::engine {

namespace {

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

    explicit GuardedReader(json& result) : _dom(result, false) {}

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
        if (_why.empty()) _why = reason;
        return false;
    }
    bool count() {
        if (++_values > FrameCodec::MAX_VALUES) return fail("trop de valeurs");
        return true;
    }
    bool open(size_t len) {
        if (!count()) return false;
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

std::string FrameCodec::encode(std::string_view path, std::string_view method, const Variant& args) {
    std::string out;
    out.reserve(path.size() + method.size() + 16);
    out.push_back(static_cast<char>(0x93));  // array of three
    write_str_header(out, path.size());
    out.append(path);
    write_str_header(out, method.size());
    out.append(method);
    Variant::to_msgpack(args, nlohmann::detail::output_adapter<char, std::string>(out));
    return out;
}

bool FrameCodec::decode(std::string_view bytes, RemoteFrame& out, std::string& why) {
    if (bytes.empty()) {
        why = "trame vide";
        return false;
    }
    // The first byte must open an array of three: anything else is not a frame at all.
    if (static_cast<unsigned char>(bytes.front()) != 0x93) {
        why = "trame qui n'est pas un tableau de trois éléments";
        return false;
    }
    Variant value;
    GuardedReader reader(value);
    bool ok = false;
    try {
        ok = Variant::sax_parse(bytes.begin(), bytes.end(), &reader, nlohmann::detail::input_format_t::msgpack, true);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        why = reader.why().empty() ? "données MessagePack invalides" : reader.why();
        return false;
    }
    if (!value.is_array() || value.size() != 3 || !value[0].is_string() || !value[1].is_string() ||
        !value[2].is_array()) {
        why = "trame de forme inattendue";
        return false;
    }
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
    out.path = std::move(path);
    out.method = std::move(method);
    out.args = std::move(value[2]);
    return true;
}

}  // namespace velmora::engine
