# shellcheck shell=bash
# Sourced by the scripts that change the system (packages, apt's sources). as_root runs
# a command as root: directly when the script runs as root, else through sudo. apt_get
# runs apt-get so, asking nothing and waiting for another apt-get's lock rather than
# failing on it; the setting goes on the command line, since sudo clears the environment.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@"
}
