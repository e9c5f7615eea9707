# Zsh completion of Composer package names by tabrake, through zsh's bash
# completion emulation.
#
# Source it from ~/.zshrc after compinit, for example:
#
#   autoload -Uz compinit && compinit
#   source /usr/share/tabrake/tabrake.zsh
#
# bashcompinit defines `complete` on top of compinit's compdef, so compinit
# must have run first; when it has not, this file runs it. It replaces any
# other completion for `composer` and `composer.phar`.

if (( ! $+functions[compdef] )); then
  autoload -Uz compinit && compinit
fi
autoload -Uz bashcompinit && bashcompinit
source "${${(%):-%x}:A:h}/tabrake.bash"
