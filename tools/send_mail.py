#!/usr/bin/env python3
"""Velmora's mail script: sends one sign-up or password-reset code by e-mail.

The dedicated server starts it as
    /usr/bin/python3 send_mail.py ADDRESS CODE ACCOUNT KIND
with KIND "signup" or "reset", without a shell, and never reads its output. It delivers
through an SMTP relay configured by environment variables (standard library only):

    VELMORA_SMTP_HOST      relay host (required)
    VELMORA_SMTP_PORT      port (default 587)
    VELMORA_SMTP_USER      login (optional)
    VELMORA_SMTP_PASSWORD  password (optional; never printed)
    VELMORA_SMTP_SECURITY  "starttls" (default), "ssl" or "none"
    VELMORA_MAIL_FROM      sender address (default: VELMORA_SMTP_USER)
    VELMORA_SMTP_TIMEOUT   seconds (default 20)

Exit status: 0 sent, 1 bad arguments, 2 configuration missing, 3 delivery failed.
"""
import os
import smtplib
import ssl
import sys
from email.message import EmailMessage

SUBJECTS = {
    "signup": "Velmora : ton code d'inscription",
    "reset": "Velmora : ton code de nouveau mot de passe",
}
BODIES = {
    "signup": "Bonjour {account},\n\nVoici ton code pour créer ton compte Velmora : {code}\n"
    "Il reste valable 15 minutes.\n\nSi tu n'as rien demandé, ignore ce message.\n",
    "reset": "Bonjour {account},\n\nVoici ton code pour choisir un nouveau mot de passe : {code}\n"
    "Il reste valable 15 minutes.\n\nSi tu n'as rien demandé, ignore ce message.\n",
}


def fail(status, text):
    sys.stderr.write("send_mail.py : " + text + "\n")
    sys.exit(status)


def main(argv):
    if len(argv) != 5:
        fail(1, "usage : send_mail.py ADRESSE CODE COMPTE signup|reset")
    _, address, code, account, kind = argv
    if kind not in SUBJECTS:
        fail(1, "type inconnu : " + kind)
    if not (len(code) == 6 and code.isdigit()):
        fail(1, "code invalide")
    if any(c in address for c in "\r\n") or "@" not in address or address.startswith("-"):
        fail(1, "adresse invalide")

    host = os.environ.get("VELMORA_SMTP_HOST", "")
    if not host:
        fail(2, "VELMORA_SMTP_HOST n'est pas défini")
    port = int(os.environ.get("VELMORA_SMTP_PORT", "587"))
    user = os.environ.get("VELMORA_SMTP_USER", "")
    password = os.environ.get("VELMORA_SMTP_PASSWORD", "")
    security = os.environ.get("VELMORA_SMTP_SECURITY", "starttls")
    sender = os.environ.get("VELMORA_MAIL_FROM", user)
    timeout = float(os.environ.get("VELMORA_SMTP_TIMEOUT", "20"))
    if not sender:
        fail(2, "VELMORA_MAIL_FROM n'est pas défini")

    message = EmailMessage()
    message["From"] = sender
    message["To"] = address
    message["Subject"] = SUBJECTS[kind]
    message.set_content(BODIES[kind].format(account=account, code=code))

    try:
        context = ssl.create_default_context()
        if security == "ssl":
            smtp = smtplib.SMTP_SSL(host, port, timeout=timeout, context=context)
        else:
            smtp = smtplib.SMTP(host, port, timeout=timeout)
        with smtp:
            if security == "starttls":
                smtp.starttls(context=context)
            if user:
                smtp.login(user, password)
            smtp.send_message(message)
    except (OSError, smtplib.SMTPException) as error:
        fail(3, "envoi impossible : " + type(error).__name__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
