// The file half of SaveManager: JSON files, atomic writes, bank files and colours. These
// are static and need no tree, so the server, tools and tests share them.
#include "game/save/save_manager.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/write_failure_log.hpp"
#include "game/data/item_record.hpp"
#include "game/data/json_value.hpp"

namespace velmora::game {

namespace fs = std::filesystem;
using engine::Variant;

namespace {

const engine::Clock* g_file_clock = nullptr;

// Longest account name that can name a file (accounts allow far fewer characters).
constexpr size_t MAX_FILE_NAME_BYTES = 200;

}  // namespace

Variant SaveManager::serialize_item(const ItemData& item) { return ItemRecord::write(item); }

std::optional<ItemData> SaveManager::deserialize_item(const Variant& entry) { return ItemRecord::read(entry); }

std::optional<Variant> SaveManager::read_json(const fs::path& path) {
    try {
        return engine::read_json(path, true);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool SaveManager::write_text_atomic(const fs::path& path, std::string_view text) {
    engine::WriteResult result = engine::write_text_atomic(path, text);
    engine::WriteFailureLog& failures = engine::WriteFailureLog::shared();
    if (result) {
        failures.succeeded(path);
        return true;
    }
    // Saves are retried on their own schedule; the same failure of a file is told once a minute.
    switch (result.failed_step) {
        case engine::WriteStep::Open:
            failures.failed(path, engine::format_text("Sauvegarde impossible (%s) : erreur %d",
                                                      result.temporary_path.c_str(), result.error_code));
            break;
        case engine::WriteStep::Write:
            failures.failed(path, engine::format_text("Sauvegarde incomplète (%s), le fichier d'origine est conservé",
                                                      result.temporary_path.c_str()));
            break;
        default:
            failures.failed(
                path, engine::format_text("Sauvegarde : renommage %s -> %s impossible (erreur %d)",
                                          result.temporary_path.c_str(), path.string().c_str(), result.error_code));
            break;
    }
    return false;
}

bool SaveManager::write_json(const fs::path& path, const Variant& data, JsonLayout layout) {
    // JSON has no NaN or infinity: written, they would come back as null and silently
    // replace a stat or a purse. The old file is worth more than such data.
    if (!JsonValue::all_finite(data)) {
        engine::log_error(engine::format_text(
            "Sauvegarde refusée (%s) : nombre invalide (NaN ou infini), le fichier d'origine est conservé",
            path.string().c_str()));
        return false;
    }
    return write_text_atomic(path,
                             layout == JsonLayout::Tabs ? engine::dump_json(data, 1, '\t') : engine::dump_json(data));
}

bool SaveManager::is_safe_file_name(std::string_view username) {
    if (username.empty() || username.size() > MAX_FILE_NAME_BYTES) return false;
    for (char c : username) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

fs::path SaveManager::bank_dir() { return engine::user_dir() / BANK_DIR; }

fs::path SaveManager::bank_path(std::string_view username) { return bank_dir() / (std::string(username) + ".json"); }

void SaveManager::set_file_clock(const engine::Clock* clock) { g_file_clock = clock; }

int64_t SaveManager::_file_unix_time() {
    if (g_file_clock) return g_file_clock->unix_time();
    static const engine::SystemClock system_clock;
    return system_clock.unix_time();
}

bool SaveManager::_set_aside_damaged(const fs::path& path) { return set_aside(path, _file_unix_time()); }

bool SaveManager::set_aside(const fs::path& path, int64_t unix_seconds) {
    std::string base = path.string() + ".corrompu_" + std::to_string(unix_seconds);
    std::string target = base;
    std::error_code ec;
    // Never bury an earlier set-aside copy under a later one of the same second.
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n) target = base + "_" + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) {
        engine::log_error(
            engine::format_text("Fichier endommagé %s : mise de côté impossible (erreur %d), il ne sera pas écrasé",
                                path.string().c_str(), ec.value()));
        return false;
    }
    engine::log_error(
        engine::format_text("Fichier endommagé %s : mis de côté sous %s", path.string().c_str(), target.c_str()));
    return true;
}

void SaveManager::_report_unreadable(const fs::path& path, int error_code) {
    engine::log_error(engine::format_text("Lecture impossible de %s (%s) : fichier laissé tel quel",
                                          path.string().c_str(), std::strerror(error_code)));
}

bool SaveManager::_is_bank(const std::optional<Variant>& content) {
    if (!content || !content->is_object()) return false;
    const Variant* items = JsonValue::member(*content, "items");
    if (items && !items->is_array()) return false;
    // A purse read as 0 from "12,5" or "beaucoup" would be written back as 0 at the next
    // deposit: such a file is damage, kept for the operator.
    const Variant* sivres = JsonValue::member(*content, "sivres");
    if (!sivres) return true;
    if (sivres->is_number_integer()) return true;
    if (!sivres->is_number_float()) return false;
    const double value = sivres->get<double>();
    return std::isfinite(value) && value == std::floor(value) && JsonValue::to_int64(*sivres).has_value();
}

namespace {

Variant empty_bank() { return Variant{{"items", Variant::array()}, {"sivres", 0}}; }

}  // namespace

Variant SaveManager::load_bank(std::string_view username) { return read_bank(username).value_or(empty_bank()); }

std::optional<Variant> SaveManager::read_bank(std::string_view username) {
    if (!is_safe_file_name(username)) {
        engine::log_error("Banque : nom de compte refusé pour un fichier");
        return std::nullopt;
    }
    fs::path path = bank_path(username);
    engine::JsonFile file = engine::read_json_file(path);
    if (file.state == engine::JsonFileState::Missing) return empty_bank();
    if (file.state == engine::JsonFileState::Unreadable) {
        _report_unreadable(path, file.error_code);
        return std::nullopt;
    }
    if (!_is_bank(file.value)) {
        // Read as empty, the next deposit would write an empty bank over the player's
        // goods: the damaged file is kept for the operator before anything is written.
        _set_aside_damaged(path);
        return empty_bank();
    }
    const Variant& content = *file.value;
    Variant bank = empty_bank();
    if (const Variant* items = JsonValue::member(content, "items")) {
        size_t dropped = 0;
        for (const Variant& entry : *items) {
            if (entry.is_object())
                bank["items"].push_back(entry);
            else
                ++dropped;
        }
        if (dropped > 0)
            engine::log_warn(engine::format_text("Banque de %.*s : %zu entrée(s) qui ne sont pas des objets ignorée(s)",
                                                 static_cast<int>(username.size()), username.data(), dropped));
    }
    if (const Variant* sivres = JsonValue::member(content, "sivres"))
        bank["sivres"] = JsonValue::to_int64(*sivres).value_or(0);
    return bank;
}

namespace {

// The bank as its file holds it: every item without its uid, the currency a whole number.
std::optional<Variant> normalized_bank(std::string_view username, const Variant& data) {
    Variant bank = empty_bank();
    if (const Variant* items = JsonValue::member(data, "items"); items && items->is_array()) {
        for (const Variant& entry : *items) {
            Variant copy = entry;
            if (copy.is_object()) copy.erase("uid");
            bank["items"].push_back(std::move(copy));
        }
    }
    if (const Variant* sivres = JsonValue::member(data, "sivres")) {
        auto n = JsonValue::to_int64(*sivres);
        if (!n) {
            engine::log_error(engine::format_text("Banque de %.*s : montant de sivres invalide, rien n'est écrit",
                                                  static_cast<int>(username.size()), username.data()));
            return std::nullopt;
        }
        bank["sivres"] = *n;
    }
    return bank;
}

}  // namespace

std::optional<std::string> SaveManager::bank_text(std::string_view username, const Variant& data) {
    if (!is_safe_file_name(username)) return std::nullopt;
    std::optional<Variant> bank = normalized_bank(username, data);
    if (!bank || !JsonValue::all_finite(*bank)) return std::nullopt;
    return engine::dump_json(*bank, 1, '\t');
}

bool SaveManager::save_bank(std::string_view username, const Variant& data) {
    if (!is_safe_file_name(username)) {
        engine::log_error("Banque : nom de compte refusé pour un fichier");
        return false;
    }
    std::optional<Variant> bank = normalized_bank(username, data);
    if (!bank) return false;
    fs::path dir = bank_dir();
    if (!engine::ensure_directory(dir)) {
        engine::log_error(
            engine::format_text("Sauvegarde impossible : le dossier %s ne peut être créé", dir.string().c_str()));
        return false;
    }
    fs::path path = bank_path(username);
    engine::JsonFile existing = engine::read_json_file(path);
    if (existing.state == engine::JsonFileState::Unreadable) {
        // Whatever it holds is still there and may well be a good bank.
        _report_unreadable(path, existing.error_code);
        return false;
    }
    if (existing.state != engine::JsonFileState::Missing && !_is_bank(existing.value) && !_set_aside_damaged(path))
        return false;
    return write_json(path, *bank);
}

Variant SaveManager::color_to_dict(const engine::Color& color) {
    return Variant{{"r", color.r}, {"g", color.g}, {"b", color.b}};
}

engine::Color SaveManager::dict_to_color(const Variant& entry, const engine::Color& fallback) {
    if (!entry.is_object()) return fallback;
    auto channel = [&](std::string_view key, double otherwise) {
        const Variant* v = JsonValue::member(entry, key);
        return v ? JsonValue::to_real(*v).value_or(otherwise) : otherwise;
    };
    return {channel("r", fallback.r), channel("g", fallback.g), channel("b", fallback.b), 1.0};
}

}  // namespace velmora::game
