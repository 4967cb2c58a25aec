/*
 * Proves a folder writable by creating, flushing and deleting one small file in it, and puts the
 * first failing step's reason in error.
 */
#include "engine/core/folder_probe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace velmora::engine {

namespace fs = std::filesystem;

bool probe_writable_directory(const fs::path& path, std::string& error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path, ec)) {
        error = ec ? ec.message() : std::string("ce n'est pas un dossier");
        return false;
    }
    // The process id keeps two processes probing the same folder from sharing a file.
    const fs::path probe = path / (".velmora-probe-" + std::to_string(::getpid()));
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const char byte = '\n';
    const bool written = ::write(fd, &byte, 1) == 1 && ::fsync(fd) == 0;
    const int write_errno = errno;
    ::close(fd);
    const bool removed = ::unlink(probe.c_str()) == 0;
    if (!written || !removed) {
        // After a good write errno still holds unlink's failure; otherwise the value saved before
        // close and unlink applies.
        error = std::strerror(written ? errno : write_errno);
        return false;
    }
    return true;
}

}  // namespace velmora::engine
