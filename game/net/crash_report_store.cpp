/*
 * Takes a crash report sent by an account, decides whether it may be kept, writes it to its own
 * file and logs one line about it. The checks in store run from cheap to costly: size, nesting,
 * the account's allowance, then the state of the folder. The nesting check must precede the
 * summary, which parses the text. The allowance and the time of the last warning live in memory
 * and start afresh with a new store, while the folder's fill is measured on disk for each report
 * that gets that far.
 */
#include "game/net/crash_report_store.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "engine/core/log.hpp"
#include "engine/ui/utf8_text.hpp"

namespace velmora::game {

using engine::Variant;

namespace {

// A missing key, a value of another type and an empty string all read as "?", so the summary keeps
// its shape whatever the client sent.
std::string field_or_unknown(const Variant& report, const char* key) {
    auto it = report.find(key);
    if (it == report.end() || !it->is_string() || it->get<std::string>().empty()) return "?";
    return CrashReportStore::console_field(it->get<std::string>());
}

std::string local_stamp(int64_t unix_now) {
    const std::time_t t = static_cast<std::time_t>(unix_now);
    std::tm local{};
    localtime_r(&t, &local);
    char out[32];
    std::strftime(out, sizeof out, "%Y%m%dT%H%M%S", &local);
    return out;
}

}  // namespace

CrashReportStore::CrashReportStore(std::filesystem::path folder) : _folder(std::move(folder)) {}

std::string CrashReportStore::safe_file_name(std::string_view account) {
    std::string out;
    for (char c : account) {
        const bool forbidden = std::string_view(":/\\?*\"|%<>").find(c) != std::string_view::npos;
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        // "a/b c" becomes "a_b_c". The cast matters where char is signed: bytes of accented UTF-8
        // letters would be negative there and pass for control characters. Two accounts can end
        // with the same name, which the numbered suffix in store sorts out.
        out += forbidden || blank || static_cast<unsigned char>(c) < 0x20 ? '_' : c;
    }
    return out;
}

// Brackets inside strings do not count: {"a":[1]} gives 2, and {"a":"[["} gives 1. The scan uses a
// loop and two counters, so its own stack does not grow with the text.
int CrashReportStore::nesting_depth(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // The character after a backslash is skipped, or an escaped quote would seem to end
            // the string and the brackets after it would be counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

std::string CrashReportStore::console_field(std::string_view text) {
    // Cut by code points after the cleaning, so the limit applies to what is really printed and no
    // character is split.
    return engine::Utf8Text::slice(engine::Utf8Text::clean(text, false), 0, static_cast<int>(SUMMARY_FIELD_MAX));
}

std::string CrashReportStore::device_summary(const Variant& device) {
    if (!device.is_object()) return {};
    // An absent or empty web record falls through to the model and graphics card at the end.
    if (auto web = device.find("web"); web != device.end() && web->is_object() && !web->empty()) {
        const std::string ua = engine::variant_string(*web, "ua");
        auto has = [&](const char* part) { return ua.find(part) != std::string::npos; };
        // Chrome's user agent also names Safari, so Safari is concluded only when neither Chrome
        // nor CriOS appears.
        const char* browser = has("Safari") && !has("Chrome") && !has("CriOS") ? "Safari"
                              : has("Firefox") || has("FxiOS")                 ? "Firefox"
                              : has("Chrome") || has("CriOS")                  ? "Chrome"
                                                                               : "?";
        const char* system = engine::variant_bool(*web, "ios") ? "iOS" : has("Android") ? "Android" : "PC";
        return std::string(system) + " " + browser +
               (engine::variant_bool(*web, "appli") ? ", appli écran d'accueil" : "");
    }
    return field_or_unknown(device, "modele") + ", " + field_or_unknown(device, "carte_graphique");
}

std::string CrashReportStore::summary(const std::string& text) {
    // Parsed only to be read: the file keeps the text as it came.
    const Variant report = Variant::parse(text, nullptr, false);
    // Parsing is told not to throw, so malformed text arrives here as a value that is no object.
    if (!report.is_object()) return "?";
    size_t lines = 0;
    if (auto it = report.find("lignes"); it != report.end() && (it->is_array() || it->is_object())) lines = it->size();
    std::string out = field_or_unknown(report, "plateforme") + " " + field_or_unknown(report, "version") +
                      ", session du " + field_or_unknown(report, "debut") + ", dernière trace " +
                      field_or_unknown(report, "maj") + ", " + std::to_string(lines) + " lignes";
    if (!engine::variant_string(report, "log_vorn").empty()) out += ", log Vorn joint";
    if (auto it = report.find("appareil"); it != report.end())
        if (std::string device = device_summary(*it); !device.empty()) out += ", " + console_field(device);
    if (std::string diagnosis = engine::variant_string(report, "diagnostic"); !diagnosis.empty())
        out += ", " + console_field(diagnosis);
    if (std::string zone = engine::variant_string(report, "zone"); !zone.empty()) {
        // Keeps what stands between the first "] " and the next: "[3] Forest] x" gives "Forest".
        // Without such a mark the zone is kept whole.
        if (const size_t open = zone.find("] "); open != std::string::npos) zone = zone.substr(open + 2);
        zone = zone.substr(0, zone.find("] "));
        if (!zone.empty()) out += ", " + console_field(zone);
    }
    return out;
}

bool CrashReportStore::folder_full() const {
    int files = 0;
    uintmax_t bytes = 0;
    std::error_code ec;
    // The error code forms keep a vanished or unreadable folder from throwing; the loop then ends,
    // and the limits are judged on what was counted so far.
    for (auto it = std::filesystem::directory_iterator(_folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        std::error_code size_error;
        if (!it->is_regular_file(size_error)) continue;
        ++files;
        const uintmax_t size = it->file_size(size_error);
        // A file whose size cannot be read still counts as a file but adds no bytes.
        if (!size_error) bytes += size;
        if (files >= MAX_FILES || bytes >= MAX_FOLDER_BYTES) return true;
    }
    return false;
}

std::optional<std::filesystem::path> CrashReportStore::store(const std::string& account, const std::string& text,
                                                             int64_t unix_now) {
    // A UTF-8 code point takes at most four bytes, so more than 655360 bytes must exceed the
    // 163840 characters allowed, and the text need not be walked to know it.
    if (account.empty() || text.size() > MAX_REPORT_CHARS * 4) return std::nullopt;
    if (static_cast<size_t>(engine::Utf8Text::length(text)) > MAX_REPORT_CHARS) return std::nullopt;
    // Deep nesting would make the summary's parse recurse for as long as the sender likes.
    if (nesting_depth(text) > MAX_DEPTH) return std::nullopt;

    // The allowance belongs to the account: a reconnection does not renew it.
    std::deque<int64_t>& sent = _sent_by_account[account];
    while (!sent.empty() && sent.front() <= unix_now - ALLOWANCE_WINDOW_S) sent.pop_front();
    // With reports at seconds 0, 10 and 20, a fourth is refused at 3599 and taken at 3600, when
    // the first has just left the window.
    if (static_cast<int>(sent.size()) >= MAX_REPORTS_PER_HOUR) return std::nullopt;
    // Charged before the folder is looked at, so a report dropped for a full folder or a failed
    // write uses up the allowance too.
    sent.push_back(unix_now);

    std::error_code ec;
    // A failure here is not handled on the spot; it shows when the file cannot be created below.
    std::filesystem::create_directories(_folder, ec);
    if (folder_full()) {
        // A negative time means no warning was given yet. The allowance window also serves as the
        // pause between two warnings.
        if (_last_full_warning < 0 || unix_now - _last_full_warning >= ALLOWANCE_WINDOW_S) {
            _last_full_warning = unix_now;
            engine::log_warn(engine::format_text(
                "[CRASH] dossier %s plein (%d fichiers ou %llu Mo au plus) : les rapports suivants sont ignorés.",
                _folder.string().c_str(), MAX_FILES, static_cast<unsigned long long>(MAX_FOLDER_BYTES >> 20)));
        }
        return std::nullopt;
    }

    const std::string base = local_stamp(unix_now) + "_" + safe_file_name(account);
    for (int n = 1; n <= MAX_SAME_NAME; ++n) {
        const std::filesystem::path path =
            std::filesystem::absolute(_folder / (base + (n == 1 ? "" : "_" + std::to_string(n)) + ".json"), ec);
        // "x": created here or not at all, never over another report.
        std::FILE* file = std::fopen(path.c_str(), "wx");
        if (!file) {
            // The name is taken, so the next suffix is tried; another error would be the same for
            // each name and ends the attempt.
            if (errno == EEXIST) continue;
            engine::log_error("[CRASH] rapport de \"" + console_field(account) +
                              "\" impossible à créer : " + path.string() + " (" + std::strerror(errno) + ").");
            return std::nullopt;
        }
        const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // Closing is checked as well, since buffered bytes may reach the disk only then and a full
        // disk can show up this late.
        const bool closed = std::fclose(file) == 0;
        if (!written || !closed) {
            // A half-written report is removed, so it neither passes for a whole one nor fills the
            // folder.
            std::filesystem::remove(path, ec);
            engine::log_error("[CRASH] rapport de \"" + console_field(account) + "\" non enregistré : écriture de " +
                              path.string() + " impossible.");
            return std::nullopt;
        }
        engine::log_info("[CRASH] rapport de \"" + console_field(account) + "\" (" + summary(text) + ") -> " +
                         path.string());
        return path;
    }
    return std::nullopt;
}

}  // namespace velmora::game
