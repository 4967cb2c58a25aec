/*
 * Delivers account codes by starting a mail script as a child process, or by printing them when
 * the script is missing and development mode is on. send picks the route afresh on each call,
 * starts the child and notes it in _children without waiting for its result. reap must then be
 * called regularly, since it is what collects finished children, reports their failures and stops
 * those that run too long. A true from send therefore means the script was started, not that the
 * mail was delivered.
 */
#include "game/account/mail_sender.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/core/log.hpp"

// POSIX leaves this declaration to the program; send passes it on so that the script inherits the
// server's environment.
extern char** environ;

namespace velmora::game {

namespace fs = std::filesystem;
using engine::format_text;

MailSender::MailSender(fs::path script, bool dev_mail, std::string interpreter)
    : _script(std::move(script)), _dev_mail(dev_mail), _interpreter(std::move(interpreter)) {}

// A time of 0 switches off the time limit in reap, so this last pass collects finished children
// without killing the others.
MailSender::~MailSender() {
    // Mails still being sent finish on their own; init collects what we no longer can.
    reap(0);
}

fs::path MailSender::default_script() {
    std::error_code ec;
    // The link gives the executable's real location whatever the working directory is, which
    // serves only as the fallback. An executable /opt/game/bin/server gives
    // /opt/game/send_mail.py; the ".." is resolved as text, so the file need not exist.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path folder = ec ? fs::current_path(ec) : exe.parent_path();
    return (folder / ".." / "send_mail.py").lexically_normal();
}

bool MailSender::script_present() const {
    std::error_code ec;
    // With the error code overload, a path that cannot be examined counts as missing instead of
    // throwing.
    return fs::is_regular_file(_script, ec);
}

bool MailSender::append_dev_code(const std::string& line) const {
    // O_NOFOLLOW makes the open fail when the file itself is a symbolic link, so codes are not
    // written through it. The 0600 mode applies only when the file is created.
    int fd = ::open(_dev_codes_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // A file made earlier with a wider mode is narrowed: it holds live codes.
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // close may overwrite errno, which send reads to report why the append failed.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

void MailSender::announce() const {
    if (script_present()) {
        engine::log_info(format_text("Email : codes envoyés par le script %s.", _script.string().c_str()));
    } else if (_dev_mail) {
        const std::string file =
            _dev_codes_file.empty() ? std::string() : " et s'ajoutent à " + _dev_codes_file.string();
        engine::log_warn(format_text(
            "ATTENTION : --dev-mail actif, script d'envoi introuvable (%s) : les codes d'inscription et de mot de "
            "passe s'affichent dans la console du serveur%s. Réservé au développement.",
            _script.string().c_str(), file.c_str()));
    } else {
        engine::log_warn(format_text("Email : script d'envoi introuvable (%s) ; aucune inscription ne pourra aboutir.",
                                     _script.string().c_str()));
    }
}

bool MailSender::send(const std::string& email, const std::string& code, const std::string& username,
                      const std::string& kind, int64_t now_ms) {
    if (!script_present()) {
        if (_dev_mail) {
            std::printf("[dev-mail] Code (%s) pour %s (%s) : %s\n", kind.c_str(), email.c_str(), username.c_str(),
                        code.c_str());
            // stdout may be buffered when it is not a terminal; flushing makes the code visible at
            // once.
            std::fflush(stdout);
            // The console line already reached the developer, so a file that fails is told, not fatal.
            if (!_dev_codes_file.empty() && !append_dev_code(email + " " + code + " " + username + " " + kind + "\n"))
                engine::log_error(format_text("Email : codes de développement non écrits dans %s (%s).",
                                              _dev_codes_file.string().c_str(), std::strerror(errno)));
            return true;
        }
        engine::log_error(format_text("Email : script d'envoi introuvable (%s).", _script.string().c_str()));
        return false;
    }
    // Collecting first frees the slots of children that have already finished, so they do not
    // count against MAX_RUNNING.
    reap(now_ms);
    if (_children.size() >= MAX_RUNNING) {
        engine::log_error("Email : trop d'envois en cours, envoi refusé.");
        return false;
    }
    std::error_code ec;
    const std::string script = fs::absolute(_script, ec).lexically_normal().string();
    std::vector<std::string> args = {_interpreter, script, email, code, username, kind};
    std::vector<char*> argv;
    // argv holds pointers into the strings of args, so args must stay unchanged until posix_spawn
    // returns. The list has to end with a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The script reads nothing from us.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, and it takes the interpreter
    // as a path without searching PATH.
    int error = posix_spawn(&pid, _interpreter.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        engine::log_error(format_text("Email : lancement du script impossible (%s).", std::strerror(error)));
        return false;
    }
    _children.push_back(Child{pid, now_ms, false});
    return true;
}

void MailSender::reap(int64_t now_ms) {
    for (size_t i = 0; i < _children.size();) {
        Child& child = _children[i];
        int status = 0;
        pid_t done = waitpid(child.pid, &status, WNOHANG);
        // waitpid returns 0 while the child still runs. ECHILD means there is no such child left
        // to wait for, so the entry is dropped without a known exit status; otherwise it would
        // hold a slot forever.
        if (done == child.pid || (done < 0 && errno == ECHILD)) {
            if (done == child.pid) {
                // A child killed for exceeding the limit was already reported then, so its signal
                // is not logged again.
                if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
                    engine::log_error(
                        format_text("Email : le script d'envoi a échoué (code %d).", WEXITSTATUS(status)));
                else if (WIFSIGNALED(status) && !child.killed)
                    engine::log_error(
                        format_text("Email : le script d'envoi a été interrompu (signal %d).", WTERMSIG(status)));
            }
            _children.erase(_children.begin() + static_cast<std::ptrdiff_t>(i));
            // Erasing moves the next child into index i, so i must not advance here.
            continue;
        }
        if (now_ms > 0 && !child.killed && now_ms - child.started_ms > TIME_LIMIT_MS) {
            engine::log_error(
                format_text("Email : le script d'envoi dépasse %d s, arrêté.", static_cast<int>(TIME_LIMIT_MS / 1000)));
            // The child has not been waited for yet, so its pid cannot have passed to another
            // process. The entry stays until a later reap collects it, and killed prevents a
            // second signal and log line.
            kill(child.pid, SIGKILL);
            child.killed = true;
        }
        ++i;
    }
}

}  // namespace velmora::game
