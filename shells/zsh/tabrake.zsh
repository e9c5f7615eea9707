# Zsh completion for Composer with tabrake, for a ~/.zshrc that sources this
# file (`source /usr/share/tabrake/tabrake.zsh`).
#
# The completion itself is the function _tabrake_composer: zsh's own
# _composer, with the package names of the project answered by tabrake.
# Where it is installed in fpath (the Debian package puts it in
# /usr/share/zsh/vendor-completions, an install under /usr/local in
# /usr/local/share/zsh/site-functions), compinit finds it by itself and this
# file is not needed. Elsewhere this file finds it beside itself and
# registers it for `composer` and `composer.phar`, running compinit first
# when that has not been done.

if (( ! $+functions[compdef] )); then
  autoload -Uz compinit && compinit
fi
() {
  local -a found
  found=( ${^fpath}/_tabrake_composer(N.)
          $1/{,../zsh/vendor-completions/,../zsh/site-functions/}_tabrake_composer(N.) )
  if (( $#found )); then
    autoload -Uz $found[1]
    compdef _tabrake_composer composer composer.phar
  fi
} ${${(%):-%x}:A:h}
