#pragma once
// MailSender: hands sign-up and reset codes to the operator's mail script. The dedicated
// server's sign-up worker owns one. The script runs as a child process started from a
// fixed argument vector (a fixed interpreter path, no shell), so nothing in an address or
// a name can become a command; the server never waits for it: `reap` (the 2 s timer)
// collects finished children, logs a non-zero exit, and kills a child that outlived the
// time limit.
//
// `--dev-mail` prints the codes on the console instead, and only while the script is
// missing: it is a development switch that the server announces loudly at start, never a
// silent fallback. It also appends each code as an "ADDRESS CODE ACCOUNT KIND" line to the
// dev codes file (DEV_CODES_FILE in the user folder, readable by its owner only), which a
// bot's --code-from= reads. Codes never reach the log. Server only, main thread.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::game {

class MailSender {
public:
    static constexpr const char* INTERPRETER = "/usr/bin/python3";
    static constexpr int64_t TIME_LIMIT_MS = 30'000;
    // Children running at once; past this a send fails (a flood must not fill the process table).
    static constexpr size_t MAX_RUNNING = 32;
    static constexpr const char* DEV_CODES_FILE = "dev_mail_codes.txt";

    MailSender(std::filesystem::path script, bool dev_mail, std::string interpreter = INTERPRETER);
    ~MailSender();
    MailSender(const MailSender&) = delete;
    MailSender& operator=(const MailSender&) = delete;

    // The script beside the game's own folder: "<folder holding the executable>/../send_mail.py".
    static std::filesystem::path default_script();

    // Where --dev-mail appends its codes (none by default: the console only).
    void set_dev_codes_file(std::filesystem::path file) { _dev_codes_file = std::move(file); }

    // Logs what mailing will do (the loud --dev-mail notice included). Called at start.
    void announce() const;
    // True when the code is on its way (the child started, or --dev-mail printed it).
    bool send(const std::string& email, const std::string& code, const std::string& username, const std::string& kind,
              int64_t now_ms);
    // Collects finished children and ends those past the time limit. Never blocks.
    void reap(int64_t now_ms);
    size_t running() const { return _children.size(); }
    bool script_present() const;
    bool dev_mail_active() const { return _dev_mail && !script_present(); }
    const std::filesystem::path& script() const { return _script; }

private:
    struct Child {
        pid_t pid = 0;
        int64_t started_ms = 0;
        bool killed = false;
    };
    // Appends the line to the dev codes file (created with mode 0600); false when it failed.
    bool append_dev_code(const std::string& line) const;

    std::filesystem::path _script;
    std::filesystem::path _dev_codes_file;
    bool _dev_mail = false;
    std::string _interpreter;
    std::vector<Child> _children;
};

}  // namespace velmora::game
