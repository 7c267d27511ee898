"""The argument vector a Linux file manager starts for one of its entries, on NUL-ended lines,
built as that file manager builds it, with GLib's own key-file reader and shell-style splitter
(python3-gi) where the file manager uses them:

  file_manager_argv.py nemo ACTION_FILE PARENT [PATH]...
      Nemo: the action's Exec (GKeyFile), each token replaced in the line as nemo-action.c
      does (%F: every path, or PARENT when none is given; %P: PARENT; %%: "%"; the paths
      between the Quote= quotes, with the escapes Nemo adds for that kind of quote), then split
      by g_shell_parse_argv, as g_spawn_command_line_async does.
  file_manager_argv.py desktop ENTRY_FILE GROUP [PATH]...
      A Desktop Entry's Exec of GROUP, as the Desktop Entry format's launchers expand it (GIO's
      and KIO's alike): the key file's escapes undone, %F replaced by every path quoted for the
      shell, %% by "%", then split with the format's quoting rules (g_shell_parse_argv).

  file_manager_argv.py gnome-files SCRIPT [NAME]...
      Starts a GNOME Files script as GNOME Files does, and ends with its exit status: one
      command line of the script's path and the names, each shell-quoted (g_shell_quote), made
      into an application by g_app_info_create_from_commandline and launched, so that GLib
      expands its field codes and splits it; the working folder and the environment
      (NAUTILUS_SCRIPT_SELECTED_FILE_PATHS among it) are this process's. When GLib refuses the
      line, nothing starts: the status is NOT_STARTED and GLib's message goes to standard error.

A PATH that is an address with a scheme other than "file" ("sftp://host/x") is an item of a
remote location: Nemo offers an action for it only when the action's UriScheme allows it,
Dolphin a service menu only when X-KDE-Protocols does (without those keys, for every scheme);
where the entry is not offered the status is NOT_OFFERED and nothing is printed.

Any other field code, or a token Nemo would stop at, fails: the entries use none.
"""
import os
import sys

import gi

gi.require_version("GLib", "2.0")
from gi.repository import GLib  # noqa: E402

NOT_STARTED = 125
NOT_OFFERED = 124

# The tokens nemo-action.c knows; it stops at the first "%" that begins none of them.
NEMO_TOKENS = ("%U", "%F", "%P", "%f", "%p", "%D", "%N", "%e", "%%", "%X")


def exec_of(path, group):
    key_file = GLib.KeyFile()
    key_file.load_from_file(path, GLib.KeyFileFlags.NONE)
    return key_file.get_string(group, "Exec")


def nemo_quoted(path, quote):
    if quote == "double":
        return '"' + path.replace("\\", "\\\\").replace('"', '\\"') + '"'
    if quote == "single":
        return "'" + path.replace("'", "'\\''") + "'"
    raise SystemExit("nemo: an action without Quote=double or single leaves paths unquoted")


def scheme_of(path):
    at = path.find("://")
    return path[:at].lower() if at > 0 and path[:at].isalnum() else "file"


def optional_key(path, group, key):
    key_file = GLib.KeyFile()
    key_file.load_from_file(path, GLib.KeyFileFlags.NONE)
    try:
        return key_file.get_string(group, key)
    except GLib.Error:
        return None


def offered(items, allowed):
    """Whether an entry whose schemes are `allowed` (None: any) is offered for `items`."""
    return allowed is None or all(scheme_of(item) in allowed for item in items)


def nemo_argv(action_file, parent, paths):
    uri_scheme = optional_key(action_file, "Nemo Action", "UriScheme")
    if not offered(paths or [parent], None if uri_scheme is None else [uri_scheme.lower()]):
        sys.exit(NOT_OFFERED)
    exec_line = exec_of(action_file, "Nemo Action")
    if exec_line.startswith("<"):
        raise SystemExit("nemo: Exec names a program beside the action")
    key_file = GLib.KeyFile()
    key_file.load_from_file(action_file, GLib.KeyFileFlags.NONE)
    quote = key_file.get_string("Nemo Action", "Quote")
    start = 0
    while True:
        at = exec_line.find("%", start)
        if at < 0:
            break
        token = exec_line[at : at + 2]
        if token not in NEMO_TOKENS:
            break
        if token == "%F":
            insertion = " ".join(nemo_quoted(p, quote) for p in paths) if paths else nemo_quoted(parent, quote)
        elif token == "%P":
            insertion = nemo_quoted(parent, quote)
        elif token == "%%":
            insertion = "%"
        else:
            raise SystemExit("nemo: token " + token + " not modelled")
        exec_line = exec_line[:at] + insertion + exec_line[at + 2 :]
        start = at + len(insertion)
    ok, argv = GLib.shell_parse_argv(exec_line)
    return argv


def desktop_argv(entry_file, group, paths):
    protocols = optional_key(entry_file, "Desktop Entry", "X-KDE-Protocols")
    allowed = None if protocols is None else [p.strip().lower() for p in protocols.split(",")]
    if not offered(paths, allowed):
        sys.exit(NOT_OFFERED)
    exec_line = exec_of(entry_file, group)
    expanded = []
    i = 0
    while i < len(exec_line):
        c = exec_line[i]
        if c != "%":
            expanded.append(c)
            i += 1
            continue
        code = exec_line[i + 1 : i + 2]
        if code == "F":
            expanded.append(" ".join(GLib.shell_quote(p) for p in paths))
        elif code == "%":
            expanded.append("%")
        else:
            raise SystemExit("desktop: field code %" + code + " not modelled")
        i += 2
    ok, argv = GLib.shell_parse_argv("".join(expanded))
    return argv


def gnome_files_run(script, names):
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio

    command = " ".join(GLib.shell_quote(arg) for arg in [script, *names])
    app = Gio.AppInfo.create_from_commandline(command, None, Gio.AppInfoCreateFlags.NONE)
    pids = []
    try:
        app.launch_uris_as_manager(
            [],
            None,
            GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD,
            None,
            None,
            lambda _app, pid, *_: pids.append(pid),
            None,
        )
    except GLib.Error as error:
        sys.stderr.write("GLib: " + error.message + "\n")
        sys.exit(NOT_STARTED)
    _, status = os.waitpid(pids[0], 0)
    sys.exit(os.waitstatus_to_exitcode(status))


def main():
    if sys.argv[1] == "gnome-files":
        gnome_files_run(sys.argv[2], sys.argv[3:])
    kind, entry, context, *paths = sys.argv[1:]
    argv = nemo_argv(entry, context, paths) if kind == "nemo" else desktop_argv(entry, context, paths)
    sys.stdout.write("".join(arg + "\0" for arg in argv))


main()
