# Zsh completion for Composer with tabrake, for a ~/.zshrc that sources this
# file (`source /usr/share/tabrake/tabrake.zsh`).
#
# The completion itself is the function file _composer: tabrake's answers,
# with zsh's own _composer behind them. Where it is
# installed in fpath before zsh's own (the Debian package puts it in
# /usr/share/zsh/vendor-completions, an install under /usr/local in
# /usr/local/share/zsh/site-functions), compinit finds it by itself and this
# file is not needed. Elsewhere this file finds it beside itself and loads
# it for `composer` and `composer.phar` at once (and _php for `php
# composer.phar`), so that a session goes on
# completing if the file is removed later; compinit runs first when that
# has not been done.

if (( ! $+functions[compdef] )); then
  autoload -Uz compinit && compinit
fi
() {
  local file
  for file in $1/{,../zsh/vendor-completions/,../zsh/site-functions/}_composer(N.); do
    # tabrake's file, not zsh's own of the same name.
    [[ "$(<$file)" == *__tabrake_composer_load* ]] || continue
    # A _composer that compinit marked for loading may be zsh's own.
    unfunction _composer 2>/dev/null
    autoload -Uz +X $file && compdef _composer composer composer.phar
    break
  done
  # php composer.phar, the same way (_php beside _composer).
  for file in $1/{,../zsh/vendor-completions/,../zsh/site-functions/}_php(N.); do
    [[ "$(<$file)" == *__tabrake_php_load* ]] || continue
    unfunction _php 2>/dev/null
    autoload -Uz +X $file && compdef _php php
    break
  done
} ${${(%):-%x}:A:h}
