/*
 * Turns single members of a parsed JSON element into checked C++ values, returning false with a
 * French reason as soon as something does not fit. The static methods keep no state between calls.
 * Property lists send file values through the path resolver and colours through the colour
 * converter, while cell data goes from base64 text to bytes, through inflation when compressed,
 * and then to 32-bit values. Outputs can be partly written when a call fails, so a caller must
 * look at the result before using them.
 */
#include "engine/scene/tiled_reader.hpp"

#include <openssl/evp.h>
#include <zlib.h>

#include <cctype>
#include <cmath>
#include <filesystem>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"

namespace velmora::engine {

namespace {

// Upper bound on the entries of one property list, checked before the loop so that a huge list is
// refused without being walked.
constexpr size_t MAX_PROPERTIES = 4096;
// Counted on base64 text once its whitespace is gone. 64 MiB of text decodes to at most 48 MiB, so
// the lengths handed to OpenSSL as int and to zlib as uInt fit those types.
constexpr size_t MAX_TEXT_BYTES = 64u * 1024u * 1024u;

// Decodes padded base64 into raw bytes. Whitespace is dropped first because line breaks inside the
// text are not accepted by EVP_DecodeBlock and would upset the multiple-of-four test. For example
// "AQAAAA==" has 8 characters, so the buffer and the decoder's count are both 6; the two padding
// marks bring that down to 4 bytes, 01 00 00 00, which is one cell.
bool decode_base64(std::string_view text, std::string& out) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') clean.push_back(c);
    if (clean.size() % 4 != 0 || clean.size() > MAX_TEXT_BYTES) return false;
    out.resize(clean.size() / 4 * 3);
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0) return false;
    // The decoder counts the padding as zero bytes: drop them.
    size_t size = static_cast<size_t>(n);
    if (!clean.empty() && clean.back() == '=') --size;
    if (clean.size() >= 2 && clean[clean.size() - 2] == '=') --size;
    out.resize(size);
    return true;
}

// Inflates zlib or gzip data (told apart by their header) into exactly `expected` bytes;
// anything longer is refused before it is written.
bool inflate_exact(const std::string& in, size_t expected, std::string& out, std::string& error) {
    z_stream zs{};
    // 15 is the largest window zlib supports, and adding 32 turns on automatic detection of a zlib
    // or gzip header. That is why read_cells can send both compressions here without saying which
    // one it has.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) {
        error = "décompression impossible";
        return false;
    }
    // The spare byte is what exposes a stream that is too long. With 16 bytes expected the buffer
    // holds 17: a longer stream reaches the 17th byte, whereas a buffer of 16 could not tell a
    // full result from a cut one. It also bounds the memory by the caller's count, not by what the
    // stream would unpack to.
    out.assign(expected + 1, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    // The whole input and output are present, so one Z_FINISH call is enough and anything but
    // Z_STREAM_END is a failure. Z_BUF_ERROR has two causes, told apart by the amount produced:
    // past the expected size the output ran out, otherwise the input stopped early.
    const int rc = inflate(&zs, Z_FINISH);
    const size_t produced = out.size() - zs.avail_out;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        error = (rc == Z_BUF_ERROR && produced > expected) ? "données décompressées trop longues"
                                                           : "données compressées invalides";
        return false;
    }
    // A stream can end properly and still have the wrong length, either shorter than expected or
    // longer by exactly the spare byte.
    if (produced != expected) {
        error = "taille des données décompressées incorrecte";
        return false;
    }
    out.resize(expected);
    return true;
}

}  // namespace

// A path without a slash gives an empty folder, which resolve takes as the data root.
std::string TiledReader::folder_of(std::string_view packaged_path) {
    const size_t slash = packaged_path.rfind('/');
    return slash == std::string_view::npos ? std::string{} : std::string(packaged_path.substr(0, slash));
}

// Works on the text alone and never looks at the disk, so a resolved path may name a file that
// does not exist. From "Scenes/zone", "../tiles/a.tsj" becomes "Scenes/tiles/a.tsj", while
// "../../../a.tsj" becomes "../a.tsj" and is refused.
std::optional<std::string> TiledReader::resolve(std::string_view folder, std::string_view reference) {
    if (reference.empty() || reference.size() > 4096 || reference.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string ref(reference);
    // Tested before joining, because an absolute right-hand side replaces the folder in
    // std::filesystem's operator/. Refusing colons and backslashes keeps drive prefixes and
    // Windows separators out, so a reference gets the same answer on each platform.
    if (ref.front() == '/' || ref.find(':') != std::string::npos || ref.find('\\') != std::string::npos)
        return std::nullopt;
    std::filesystem::path joined =
        folder.empty() ? std::filesystem::path(ref) : std::filesystem::path(std::string(folder)) / ref;
    const std::string normal = joined.lexically_normal().generic_string();
    // After normalization, any ".." that could not be cancelled stands at the front, so testing
    // the prefix is enough. This also refuses a first name that merely begins with two dots.
    if (normal.empty() || normal == "." || normal.rfind("..", 0) == 0) return std::nullopt;
    // The packaged path check refuses what could still leave the data root.
    if (!normalize_packaged_path(normal)) return std::nullopt;
    return normal;
}

// Moves the alpha pair from the front to the back: "#80FF0000" becomes "#FF000080". Six digits
// stay six, with no alpha added, and letter case is kept. The leading "#" is optional, and an
// empty text is refused by the length tests.
std::optional<std::string> TiledReader::colour_text(std::string_view c) {
    auto hex = [](std::string_view s) {
        for (char ch : s)
            if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
        return true;
    };
    if (!c.empty() && c.front() == '#') c.remove_prefix(1);
    if (!hex(c)) return std::nullopt;
    if (c.size() == 6) return "#" + std::string(c);
    if (c.size() == 8) return "#" + std::string(c.substr(2)) + std::string(c.substr(0, 2));
    return std::nullopt;
}

// Starts from a fresh object, then checks and converts the entries one by one. The first bad entry
// stops the read, leaving the earlier ones in the output. When two entries share a name, the later
// one wins.
bool TiledReader::read_properties(const Variant& element, std::string_view folder, Variant& out, std::string& error) {
    out = Variant::object();
    if (!element.contains("properties")) return true;
    const Variant& list = element["properties"];
    if (!list.is_array() || list.size() > MAX_PROPERTIES) {
        error = "« properties » doit être une liste";
        return false;
    }
    for (const Variant& p : list) {
        if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("value")) {
            error = "propriété sans nom ou sans valeur";
            return false;
        }
        const std::string name = p["name"].get<std::string>();
        const std::string type = variant_string(p, "type", "string");
        const Variant& value = p["value"];
        Variant v = value;
        if (type == "file") {
            if (!value.is_string()) {
                error = format_text("propriété « %s » : chemin attendu", name.c_str());
                return false;
            }
            // An empty path means no file is set. It needs its own case because resolve refuses
            // empty references, which would make the whole list fail.
            if (value.get_ref<const std::string&>().empty()) {
                v = "";
            } else {
                auto path = resolve(folder, value.get<std::string>());
                if (!path) {
                    error = format_text("propriété « %s » : chemin refusé « %s »", name.c_str(),
                                        value.get<std::string>().c_str());
                    return false;
                }
                v = *path;
            }
        } else if (type == "color") {
            if (!value.is_string()) {
                error = format_text("propriété « %s » : couleur attendue", name.c_str());
                return false;
            }
            if (value.get_ref<const std::string&>().empty()) {
                // An unset colour becomes null, so it stays distinct from every real colour text;
                // colour_text would refuse the empty string.
                v = nullptr;
            } else {
                auto colour = colour_text(value.get<std::string>());
                if (!colour) {
                    error = format_text("propriété « %s » : couleur invalide", name.c_str());
                    return false;
                }
                v = *colour;
            }
        } else if (type == "int" || type == "object") {
            // Both types must hold a number stored as an integer. This is stricter than read_int,
            // which also takes a float with no fractional part.
            if (!value.is_number_integer()) {
                error = format_text("propriété « %s » : entier attendu", name.c_str());
                return false;
            }
        } else if (type == "float") {
            if (!value.is_number()) {
                error = format_text("propriété « %s » : nombre attendu", name.c_str());
                return false;
            }
        } else if (type == "bool") {
            if (!value.is_boolean()) {
                error = format_text("propriété « %s » : booléen attendu", name.c_str());
                return false;
            }
        } else if (type == "class") {
            if (!value.is_object()) {
                error = format_text("propriété « %s » : objet attendu", name.c_str());
                return false;
            }
        } else if (type != "string") {
            error = format_text("propriété « %s » : type inconnu « %s »", name.c_str(), type.c_str());
            return false;
        }
        out[name] = std::move(v);
    }
    return true;
}

// Produces exactly `count` values or fails. Number arrays are copied after a range check, with
// "compression" ignored; base64 text is decoded, inflated if needed, and reassembled four bytes at
// a time.
bool TiledReader::read_cells(const Variant& element, size_t count, std::vector<uint32_t>& out, std::string& error) {
    if (!element.contains("data")) {
        error = "données de calque manquantes";
        return false;
    }
    const Variant& data = element["data"];
    const std::string encoding = variant_string(element, "encoding", "csv");
    const std::string compression = variant_string(element, "compression", "");
    out.clear();
    if (encoding == "csv") {
        if (!data.is_array() || data.size() != count) {
            error = format_text("%zu cellules attendues", count);
            return false;
        }
        out.reserve(count);
        for (const Variant& v : data) {
            // The unsigned test comes first so that a large unsigned value is never read as a
            // signed one. Cells need the full 32 bits because the flip flags sit at the top: tile
            // 1 with FLIP_H is 0x80000001, or 2147483649, which a signed 32-bit integer cannot
            // hold.
            const bool ok = v.is_number_integer() && (v.is_number_unsigned() || v.get<long long>() >= 0) &&
                            v.get<unsigned long long>() <= 0xffffffffULL;
            if (!ok) {
                error = "cellule invalide";
                return false;
            }
            out.push_back(static_cast<uint32_t>(v.get<unsigned long long>()));
        }
        return true;
    }
    if (encoding != "base64") {
        error = format_text("encodage inconnu « %s »", encoding.c_str());
        return false;
    }
    if (!data.is_string()) {
        error = "données base64 attendues";
        return false;
    }
    std::string bytes;
    if (!decode_base64(data.get_ref<const std::string&>(), bytes)) {
        error = "base64 invalide";
        return false;
    }
    const size_t expected = count * 4;
    if (compression == "zlib" || compression == "gzip") {
        std::string raw;
        if (!inflate_exact(bytes, expected, raw, error)) return false;
        bytes = std::move(raw);
    } else if (!compression.empty()) {
        error = format_text("compression non prise en charge « %s »", compression.c_str());
        return false;
    }
    // Inflated data already has this size; the test matters for uncompressed base64, and it keeps
    // the loop below from reading past the end of the bytes.
    if (bytes.size() != expected) {
        error = format_text("%zu cellules attendues", count);
        return false;
    }
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + i * 4);
        // Cells are stored low byte first, and building them with shifts gives the same value
        // whatever the byte order of the machine. Bytes 01 00 00 80 give 0x80000001.
        out[i] = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    return true;
}

// Only an absent key uses the fallback; a member that is present but null is an error. The
// fallback is not compared with lo and hi, so the caller must pass one that suits it.
bool TiledReader::read_int(const Variant& element, const char* key, long long lo, long long hi,
                           std::optional<long long> fallback, long long& out, std::string& error) {
    auto it = element.find(key);
    if (it == element.end()) {
        if (!fallback) {
            error = format_text("champ « %s » manquant", key);
            return false;
        }
        out = *fallback;
        return true;
    }
    double d = 0;
    // Unsigned values above 2^62 are turned away before the conversion to long long, where the
    // largest ones would not fit. They are not floats either, so they end in the error branch.
    if (it->is_number_integer() && !(it->is_number_unsigned() && it->get<unsigned long long>() > 1ULL << 62)) {
        out = it->get<long long>();
    } else if (it->is_number_float() && std::isfinite(d = it->get<double>()) && d == std::floor(d) &&
               std::abs(d) < 1e15) {
        out = static_cast<long long>(d);
    } else {
        error = format_text("champ « %s » : entier attendu", key);
        return false;
    }
    if (out < lo || out > hi) {
        error = format_text("champ « %s » hors limites (%lld)", key, out);
        return false;
    }
    return true;
}

bool TiledReader::read_number(const Variant& element, const char* key, double fallback, double& out,
                              std::string& error) {
    auto it = element.find(key);
    if (it == element.end()) {
        out = fallback;
        return true;
    }
    // Beyond being finite, the magnitude may not exceed 1e9. All three refusals report the same
    // message.
    if (!it->is_number() || !std::isfinite(it->get<double>()) || std::abs(it->get<double>()) > 1e9) {
        error = format_text("champ « %s » : nombre attendu", key);
        return false;
    }
    out = it->get<double>();
    return true;
}

bool TiledReader::read_text(const Variant& element, const char* key, std::string_view fallback, std::string& out,
                            std::string& error) {
    auto it = element.find(key);
    if (it == element.end()) {
        out = std::string(fallback);
        return true;
    }
    // Numbers are not turned into text: a member holding 5 is an error, not "5".
    if (!it->is_string()) {
        error = format_text("champ « %s » : texte attendu", key);
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace velmora::engine
