#pragma once
// Whether a folder really takes files: it is created when missing, then a small probe file
// is written, flushed and removed in it, so that a folder that exists but refuses writes
// (permissions, a read-only mount, a full disk) is found before anything is trusted to it.
// Called once at start by the dedicated server for its user folder.
#include <filesystem>
#include <string>

namespace velmora::engine {

// False, with `error` set to the system's reason, when any step fails.
bool probe_writable_directory(const std::filesystem::path& path, std::string& error);

}  // namespace velmora::engine
