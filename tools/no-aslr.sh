# Sourced first by every script that starts Wine for the tests: runs the
# script again with the kernel's address-space randomisation off, unless it
# is off already. The Wine processes the script starts, the prefix's server
# among them, and every process they start inherit that.
#
# Why: Wine maps the shared user data page at a fixed address (0x7ffe0000) in
# each new process; with randomisation on, Wine 8 finds that address taken in
# about one start in 4,000, and the process ends before its own code runs
# ("failed to map the shared user data"), so a test would fail by chance.
# ADDR_NO_RANDOMIZE is bit 0x0040000 of the personality.
if (( (0x$(cat /proc/self/personality) & 0x0040000) == 0 )); then
  if [[ -n ${KORVANE_NO_ASLR_TRIED:-} ]]; then
    echo "$0: address-space randomisation is still on after setarch -R" >&2
    exit 1
  fi
  export KORVANE_NO_ASLR_TRIED=1
  exec setarch "$(uname -m)" -R /bin/bash "$0" "$@"
fi
unset KORVANE_NO_ASLR_TRIED
