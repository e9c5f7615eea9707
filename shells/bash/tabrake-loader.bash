# Loads tabrake's Composer completion for bash (share/tabrake/tabrake.bash).
#
# bash-completion reads this file at start-up from /etc/bash_completion.d/
# (the Debian package, and installs into /usr), or, installed under another
# prefix as share/bash-completion/completions/composer and composer.phar,
# on the first Tab after either command. It finds tabrake.bash under the
# share/ it is installed in, else under the share/ beside the first tabrake
# on PATH; with neither (the package removed, this file kept) it does
# nothing. The PATH walk is the shell's own, so that no process is started.
_tabrake_file=${BASH_SOURCE[0]%/*}/../../tabrake/tabrake.bash
if [[ ! -r $_tabrake_file ]]; then
  IFS=: read -ra _tabrake_dirs <<<"$PATH"
  for _tabrake_dir in "${_tabrake_dirs[@]}"; do
    _tabrake_file=${_tabrake_dir%/bin}/share/tabrake/tabrake.bash
    [[ -x $_tabrake_dir/tabrake && ! -d $_tabrake_dir/tabrake ]] && break
    _tabrake_file=
  done
fi
# shellcheck source=tabrake.bash
[[ -n $_tabrake_file && -r $_tabrake_file ]] && . "$_tabrake_file"
unset _tabrake_file _tabrake_dir _tabrake_dirs
