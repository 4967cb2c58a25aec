/*
 * Writes files by replacement and reads them back as text or parsed JSON, reporting failures
 * through return values. read_text and read_json_file share read_whole, but read_json_file keeps
 * the errno to sort a failure into a state; read_json reduces that state to a value or nothing and
 * may log it. parse_json and dump_json are the two ends of the JSON text path. The rest creates
 * and lists folders and checks UTF-8.
 */
#include "engine/core/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "engine/core/log.hpp"

namespace velmora::engine {

namespace fs = std::filesystem;

WriteResult write_text_atomic(const fs::path& path, std::string_view text) {
    WriteResult result;
    // The temporary name sits in the same folder as the target, hence on the same file system,
    // which rename needs to replace a file in one step.
    result.temporary_path = path.string() + ".tmp";
    int fd = ::open(result.temporary_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.ok = false;
        result.failed_step = WriteStep::Open;
        result.error_code = errno;
        return result;
    }
    const char* data = text.data();
    size_t left = text.size();
    bool written = true;
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop moves on by n; empty text skips it
        // and yields an empty file.
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            written = false;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    // The data must be on disk before the rename makes it the file, or a crash could leave
    // an empty file where a complete one stood.
    if (written && ::fsync(fd) != 0) written = false;
    // Kept now because close and unlink can overwrite errno; a failing close replaces it only when
    // no earlier step had failed.
    int write_errno = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        write_errno = errno;
    }
    // A half-written temporary file would only take the space a full disk lacks.
    if (!written) {
        ::unlink(result.temporary_path.c_str());
        result.ok = false;
        result.failed_step = WriteStep::Write;
        result.error_code = write_errno;
        return result;
    }
    if (::rename(result.temporary_path.c_str(), path.c_str()) != 0) {
        result.ok = false;
        result.failed_step = WriteStep::Rename;
        result.error_code = errno;
        return result;
    }
    return result;
}

namespace {

// The whole file, or nothing with the errno of the open or read that failed.
std::optional<std::string> read_whole(const fs::path& path, int& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Taken before close, which may change errno.
            error = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace

std::optional<std::string> read_text(const fs::path& path) {
    int error = 0;
    return read_whole(path, error);
}

JsonFile read_json_file(const fs::path& path) {
    JsonFile file;
    int error = 0;
    std::optional<std::string> text = read_whole(path, error);
    if (!text) {
        // ENOTDIR means a parent in the path is not a folder, so the file cannot exist there
        // either.
        file.state = (error == ENOENT || error == ENOTDIR) ? JsonFileState::Missing : JsonFileState::Unreadable;
        file.error_code = file.state == JsonFileState::Unreadable ? error : 0;
        return file;
    }
    file.value = parse_json(*text);
    file.state = file.value ? JsonFileState::Read : JsonFileState::Malformed;
    return file;
}

std::optional<Variant> parse_json(std::string_view text) {
    // allow_exceptions=false turns every syntax error, truncation or bad UTF-8 into a
    // discarded value instead of a throw.
    Variant v = Variant::parse(text.begin(), text.end(), nullptr, false);
    if (v.is_discarded()) return std::nullopt;
    return v;
}

std::optional<Variant> read_json(const fs::path& path, bool quiet) {
    JsonFile file = read_json_file(path);
    if (!quiet && file.state == JsonFileState::Unreadable)
        log_error(format_text("Lecture impossible : %s", path.string().c_str()));
    if (!quiet && file.state == JsonFileState::Malformed)
        log_error(format_text("Fichier JSON invalide : %s", path.string().c_str()));
    // Only the Read state carries a value, so the other states return nothing here.
    return std::move(file.value);
}

std::string dump_json(const Variant& value, int indent, char indent_char) {
    return value.dump(indent, indent_char, false, nlohmann::ordered_json::error_handler_t::replace);
}

bool ensure_directory(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    fs::create_directories(path, ec);
    // The final check decides, not the error of create_directories, so a folder another process
    // made in the meantime counts as success.
    return fs::is_directory(path, ec);
}

std::vector<fs::path> list_directory(const fs::path& path, std::string_view extension) {
    std::vector<fs::path> out;
    std::error_code ec;
    // A folder that cannot be opened sets ec and ends the loop before its first pass.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (!extension.empty()) {
            if (!it->is_regular_file(ec) || it->path().extension() != extension) continue;
        }
        out.push_back(it->path());
    }
    // Directory order is unspecified, so the sort is what makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

bool is_valid_utf8(std::string_view s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        uint32_t cp;
        // clang-format off
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        // clang-format on
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC starts at 0x2, becomes 0x82, then
            // 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // A code point must use its shortest form: C0 80 decodes to 0 in two bytes and is refused.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

}  // namespace velmora::engine
