#pragma once
// CrashReportStore: the dedicated server's folder of crash reports sent by clients. It
// owns the folder (crash_reports/ of the user folder) and the allowance of each account:
// three reports an hour per account, whatever its reconnections; the folder holds at most
// 500 files or 200 MB, past which reports are dropped with one log line an hour. Each
// report is stored as the text received, in a file created exclusively (a second report of
// the same second and account gets "_2", then "_3"), and summed up in one "[CRASH]" console
// line whose client-chosen fields are cleaned of control characters and cut. A report
// nested deeper than MAX_DEPTH is refused before anything parses it. Called by the network
// manager's crash request; server only, main thread.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/variant.hpp"

namespace velmora::game {

class CrashReportStore {
public:
    static constexpr const char* REPORT_DIR = "crash_reports";
    static constexpr size_t MAX_REPORT_CHARS = 160 * 1024;
    static constexpr int MAX_REPORTS_PER_HOUR = 3;
    static constexpr int64_t ALLOWANCE_WINDOW_S = 3600;
    static constexpr int MAX_FILES = 500;
    static constexpr uintmax_t MAX_FOLDER_BYTES = 200ull * 1024 * 1024;
    static constexpr int MAX_DEPTH = 64;
    static constexpr size_t SUMMARY_FIELD_MAX = 80;
    static constexpr int MAX_SAME_NAME = 100;

    explicit CrashReportStore(std::filesystem::path folder);

    // Stores the report of `account` sent at `unix_now`; the file, or nothing when it was
    // dropped (no account, too long, too deep, over the allowance or the folder's cap, or
    // the file could not be written).
    std::optional<std::filesystem::path> store(const std::string& account, const std::string& text, int64_t unix_now);

    // The console summary of a report text ("?" when it is no JSON object).
    static std::string summary(const std::string& text);
    // A short name of the device of a report's "appareil" record; empty when there is none.
    static std::string device_summary(const engine::Variant& device);
    // The account name with every character a file name may not hold, and every blank, as "_".
    static std::string safe_file_name(std::string_view account);
    // The deepest nesting of arrays and objects in a JSON text, counted without parsing it.
    static int nesting_depth(std::string_view text);
    // A client-chosen text fit for one console line: no control character, at most
    // SUMMARY_FIELD_MAX code points.
    static std::string console_field(std::string_view text);

    const std::filesystem::path& folder() const { return _folder; }

private:
    bool folder_full() const;

    std::filesystem::path _folder;
    std::unordered_map<std::string, std::deque<int64_t>> _sent_by_account;
    int64_t _last_full_warning = -1;
};

}  // namespace velmora::game
