# Shared by scripts/server (prosody) and scripts/ejabberd-server: the options
# and their checks, the message of the day as plain lines, the server's own
# user when started as root, and the lock that keeps a second copy off a data
# folder in use. Sourced after the script has set `name`, `server_user` and
# `default_data`; fail and usage are the script's. A script with options of
# its own redefines own_option: it takes "$@" at an option the others do not
# know, and sets own_option_args to the words it used (0: not its option).

port=4444
data=
domain=localhost
interface=127.0.0.1
public=0
cert=
key=
motd='Welcome to the Meldora game server.\nBe kind to your opponents, and have fun!'
keepalive=60
logfile=0
register=()
own_option_args=0
own_option() { own_option_args=0; }

parse_server_options() {
  while [ $# -gt 0 ]; do
    case "$1" in
      --port) port="${2:?}"; shift 2 ;;
      --data) data="${2:?}"; shift 2 ;;
      --domain) domain="${2:?}"; shift 2 ;;
      --interface) interface="${2:?}"; shift 2 ;;
      --public) public=1; shift ;;
      --cert) cert="${2:?}"; shift 2 ;;
      --key) key="${2:?}"; shift 2 ;;
      --motd) motd="${2?}"; shift 2 ;;
      --keepalive) keepalive="${2:?}"; shift 2 ;;
      --logfile) logfile=1; shift ;;
      --register) register=("${2:?}" "${3:?}"); shift 3 ;;
      -h|--help) usage 0 ;;
      *)
        own_option "$@"
        [ "$own_option_args" -gt 0 ] || { echo "$name: unknown argument: $1" >&2; usage 2; }
        shift "$own_option_args" ;;
    esac
  done
  [[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || fail "not a port: $port"
  [[ "$domain" =~ ^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$ ]] || fail "not a domain name: $domain"
  [[ "$interface" =~ ^[0-9A-Fa-f.:]+$ ]] || fail "not an address: $interface"
  [[ "$keepalive" =~ ^[0-9]+$ ]] && [ "$keepalive" -ge 1 ] || fail "not a number of seconds: $keepalive"
  if [ -n "$cert$key" ]; then
    [ -r "$cert" ] && [ -r "$key" ] || fail "--cert and --key need two readable files"
  fi
  if [ "$(id -u)" -eq 0 ]; then
    getent passwd "$server_user" >/dev/null || fail "started as root, but there is no user $server_user to run the server as"
    server_user_command=(setpriv --reuid="$server_user" --regid="$server_user" --init-groups
                         env HOME="$(getent passwd "$server_user" | cut -d: -f6)")
    # root's own home is closed to the server's user.
    data="${data:-/var/lib/meldora/$default_data}"
  else
    data="${data:-${XDG_DATA_HOME:-$HOME/.local/share}/meldora/$default_data}"
  fi
}

# Runs the command line as the server's own user in place of root.
server_user_command=()
as_server_user() { "${server_user_command[@]}" "$@"; }

# ejabberdctl for the ejabberd whose data folder is $1, with the rest of the
# command line. As root, ejabberdctl would start the node through su, in a
# process group of its own that a stop of the script's group would miss: the
# server's user runs it in this very process group instead.
ejabberdctl_in() {
  local folder="$1"
  shift
  as_server_user ejabberdctl --config-dir "$folder" --ctl-config "$folder/ejabberdctl.cfg" --spool "$folder/spool" \
    --logs "$folder/logs" "$@"
}

# Makes the data folder and takes it: only one server per data folder. The
# lock is held by this process and, after exec, by the server itself, and
# goes with it however it ends. As root the folder then becomes the server
# user's, once it is known to be a server's folder (new, empty, or used by a
# server before).
take_data_folder() {
  mkdir -p "$data"
  data="$(realpath "$data")"
  if [ "$(id -u)" -eq 0 ] && [ -n "$(ls -A "$data")" ] &&
     ! [ -e "$data/server.lock" ] && ! [ -e "$data/prosody.cfg.lua" ] && ! [ -e "$data/ejabberd.yml" ]; then
    fail "the data folder $data holds files that are not a game server's; give an empty or new folder"
  fi
  exec 9>>"$data/server.lock"
  flock -n 9 || fail "a game server already runs with the data folder $data; stop it first, or give another --data"
  [ "$(id -u)" -eq 0 ] || return 0
  chown -R "$server_user:" "$data"
  as_server_user test -w "$data" -a -x "$data" ||
    fail "the user $server_user cannot reach $data (a folder above it is closed to others); give another --data"
}

# The message of the day as lines: "\n" and line ends of any kind separate
# them; other control characters go (XML cannot carry them).
motd_lines() {
  local text="${motd//\\n/$'\n'}"
  text="${text//$'\r\n'/$'\n'}"
  text="${text//$'\r'/$'\n'}"
  printf '%s' "$text" | LC_ALL=C tr -d '\000-\010\013-\037\177'
}

is_loopback() { [[ "$interface" =~ ^127\. ]] || [ "$interface" = "::1" ]; }
